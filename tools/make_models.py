#!/usr/bin/env python3
"""Writes fernway's own glTF 2.0 models into content/models/: a lakeside bench, a jetty post with
a rope and a lantern whose glass glows above white and whose flame flickers.

Run from the repository's root: python3 tools/make_models.py. Every vertex, texture and key is
computed here from fixed seeds, so a run writes the same files again."""

import json
import math
import random
import struct
import zlib
from pathlib import Path

OUT = Path(__file__).resolve().parent.parent / "content" / "models"


# --- images -----------------------------------------------------------------------------------

def png(width, height, pixel):
    """A PNG of RGBA pixels from pixel(x, y) -> (r, g, b, a) in 0-255."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(max(0, min(255, int(c))) for c in pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")


def height_to_normal(size, height, strength):
    """A tangent-space normal map (RGB) from a height function over a tiling square."""
    def pixel(x, y):
        dx = (height((x + 1) % size, y) - height((x - 1) % size, y)) * strength
        dy = (height(x, (y + 1) % size) - height(x, (y - 1) % size)) * strength
        n = (-dx, -dy, 1.0)
        length = math.sqrt(sum(c * c for c in n))
        return tuple(128 + 127 * c / length for c in n) + (255,)
    return png(size, size, pixel)


def value_noise(seed, size, cells):
    rng = random.Random(seed)
    grid = [[rng.random() for _ in range(cells)] for _ in range(cells)]

    def at(x, y):
        fx, fy = x * cells / size, y * cells / size
        x0, y0 = int(fx) % cells, int(fy) % cells
        x1, y1 = (x0 + 1) % cells, (y0 + 1) % cells
        tx, ty = fx - int(fx), fy - int(fy)
        tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
        top = grid[y0][x0] * (1 - tx) + grid[y0][x1] * tx
        bottom = grid[y1][x0] * (1 - tx) + grid[y1][x1] * tx
        return top * (1 - ty) + bottom * ty
    return at


# --- meshes -----------------------------------------------------------------------------------

class Part:
    """One primitive's vertices (glTF's right-handed axes, +Y up) and triangles."""

    def __init__(self):
        self.positions, self.normals, self.uvs, self.tangents, self.colors, self.indices = [], [], [], [], [], []

    def vertex(self, p, n, uv, t, color=(1, 1, 1, 1)):
        self.positions.append(p)
        self.normals.append(n)
        self.uvs.append(uv)
        self.tangents.append(t)
        self.colors.append(color)
        return len(self.positions) - 1

    def quad(self, corner, u, v, normal, uv_scale=(1, 1), color=(1, 1, 1, 1)):
        """A rectangle from `corner` along edges u and v, facing `normal` (counter-clockwise seen from it)."""
        length = math.sqrt(sum(c * c for c in u))
        tangent = tuple(c / length for c in u) + (1.0,)
        base = len(self.positions)
        for (a, b) in ((0, 0), (1, 0), (1, 1), (0, 1)):
            p = tuple(corner[i] + u[i] * a + v[i] * b for i in range(3))
            self.vertex(p, normal, (a * uv_scale[0], b * uv_scale[1]), tangent, color)
        # u x v points along the normal for these faces.
        self.indices += [base, base + 1, base + 2, base, base + 2, base + 3]

    def box(self, centre, size, uv_per_metre=1.0, color=(1, 1, 1, 1)):
        hx, hy, hz = (s / 2 for s in size)
        cx, cy, cz = centre
        faces = [  # normal, corner, u, v
            ((0, 0, 1), (cx - hx, cy - hy, cz + hz), (2 * hx, 0, 0), (0, 2 * hy, 0)),
            ((0, 0, -1), (cx + hx, cy - hy, cz - hz), (-2 * hx, 0, 0), (0, 2 * hy, 0)),
            ((1, 0, 0), (cx + hx, cy - hy, cz + hz), (0, 0, -2 * hz), (0, 2 * hy, 0)),
            ((-1, 0, 0), (cx - hx, cy - hy, cz - hz), (0, 0, 2 * hz), (0, 2 * hy, 0)),
            ((0, 1, 0), (cx - hx, cy + hy, cz + hz), (2 * hx, 0, 0), (0, 0, -2 * hz)),
            ((0, -1, 0), (cx - hx, cy - hy, cz - hz), (2 * hx, 0, 0), (0, 0, 2 * hz)),
        ]
        for normal, corner, u, v in faces:
            lu = math.sqrt(sum(c * c for c in u))
            lv = math.sqrt(sum(c * c for c in v))
            self.quad(corner, u, v, normal, (lu * uv_per_metre, lv * uv_per_metre), color)

    def cylinder(self, centre, radius, height, segments=16, uv_per_metre=1.0, caps=True, color=(1, 1, 1, 1)):
        cx, cy, cz = centre
        base = len(self.positions)
        around = 2 * math.pi * radius * uv_per_metre
        for i in range(segments + 1):
            a = 2 * math.pi * i / segments
            s, c = math.sin(a), math.cos(a)
            for j, y in enumerate((cy - height / 2, cy + height / 2)):
                self.vertex((cx + radius * s, y, cz + radius * c), (s, 0, c), (around * i / segments, j * height * uv_per_metre),
                            (c, 0, -s, 1.0), color)
        for i in range(segments):
            a, b, c, d = base + 2 * i, base + 2 * i + 1, base + 2 * i + 2, base + 2 * i + 3
            self.indices += [a, c, d, a, d, b]
        if not caps:
            return
        for y, ny in ((cy + height / 2, 1), (cy - height / 2, -1)):
            centre_index = self.vertex((cx, y, cz), (0, ny, 0), (0.5, 0.5), (1, 0, 0, 1.0), color)
            ring = []
            for i in range(segments + 1):
                a = 2 * math.pi * i / segments
                ring.append(self.vertex((cx + radius * math.sin(a), y, cz + radius * math.cos(a)), (0, ny, 0),
                                        (0.5 + 0.5 * math.sin(a), 0.5 + 0.5 * math.cos(a)), (1, 0, 0, 1.0), color))
            for i in range(segments):
                self.indices += [centre_index, ring[i], ring[i + 1]] if ny > 0 else [centre_index, ring[i + 1], ring[i]]

    def sphere(self, centre, radius, rings=10, segments=16, color=(1, 1, 1, 1)):
        cx, cy, cz = centre
        base = len(self.positions)
        for r in range(rings + 1):
            phi = math.pi * r / rings
            for i in range(segments + 1):
                a = 2 * math.pi * i / segments
                n = (math.sin(phi) * math.sin(a), math.cos(phi), math.sin(phi) * math.cos(a))
                self.vertex((cx + radius * n[0], cy + radius * n[1], cz + radius * n[2]), n, (i / segments, r / rings),
                            (math.cos(a), 0, -math.sin(a), 1.0), color)
        for r in range(rings):
            for i in range(segments):
                a = base + r * (segments + 1) + i
                b = a + segments + 1
                self.indices += [a, b, b + 1, a, b + 1, a + 1]

    def torus(self, centre, radius, tube, segments=24, sides=8, color=(1, 1, 1, 1)):
        cx, cy, cz = centre
        base = len(self.positions)
        for i in range(segments + 1):
            a = 2 * math.pi * i / segments
            for j in range(sides + 1):
                b = 2 * math.pi * j / sides
                n = (math.cos(b) * math.sin(a), math.sin(b), math.cos(b) * math.cos(a))
                p = (cx + (radius + tube * math.cos(b)) * math.sin(a), cy + tube * math.sin(b),
                     cz + (radius + tube * math.cos(b)) * math.cos(a))
                self.vertex(p, n, (i / segments * 6, j / sides), (math.cos(a), 0, -math.sin(a), 1.0), color)
        for i in range(segments):
            for j in range(sides):
                a = base + i * (sides + 1) + j
                b = a + sides + 1
                self.indices += [a, a + 1, b + 1, a, b + 1, b]


# --- files ------------------------------------------------------------------------------------

class Model:
    """Gathers a model's parts into one buffer and writes .gltf + .bin + PNGs, or one .glb."""

    def __init__(self, name):
        self.name = name
        self.doc = {"asset": {"version": "2.0", "generator": "fernway tools/make_models.py"},
                    "scene": 0, "scenes": [{"nodes": []}], "nodes": [], "meshes": [], "materials": [],
                    "accessors": [], "bufferViews": [], "buffers": [], "images": [], "textures": [], "samplers": [
                        {"magFilter": 9729, "minFilter": 9987, "wrapS": 10497, "wrapT": 10497}]}
        self.blob = bytearray()
        self.image_files = []

    def _view(self, data, target=None):
        while len(self.blob) % 4:
            self.blob.append(0)
        view = {"buffer": 0, "byteOffset": len(self.blob), "byteLength": len(data)}
        if target:
            view["target"] = target
        self.blob.extend(data)
        self.doc["bufferViews"].append(view)
        return len(self.doc["bufferViews"]) - 1

    def _accessor(self, rows, kind, component=5126, target=34962, with_bounds=False):
        rows = [r if isinstance(r, (tuple, list)) else (r,) for r in rows]
        width = len(rows[0])
        flat = [c for r in rows for c in r]
        fmt = {5126: "f", 5125: "I"}[component]
        view = self._view(struct.pack("<%d%s" % (len(flat), fmt), *flat), target)
        accessor = {"bufferView": view, "componentType": component, "count": len(rows), "type": kind}
        if with_bounds:
            accessor["min"] = [min(r[i] for r in rows) for i in range(width)]
            accessor["max"] = [max(r[i] for r in rows) for i in range(width)]
        self.doc["accessors"].append(accessor)
        return len(self.doc["accessors"]) - 1

    def image(self, name, data):
        self.image_files.append((name + ".png", data))
        self.doc["images"].append({"name": name, "uri": name + ".png"})
        self.doc["textures"].append({"sampler": 0, "source": len(self.doc["images"]) - 1})
        return len(self.doc["textures"]) - 1

    def material(self, name, **fields):
        self.doc["materials"].append(dict(name=name, **fields))
        return len(self.doc["materials"]) - 1

    def mesh(self, name, part, material, colors=False):
        attributes = {
            "POSITION": self._accessor(part.positions, "VEC3", with_bounds=True),
            "NORMAL": self._accessor(part.normals, "VEC3"),
            "TEXCOORD_0": self._accessor(part.uvs, "VEC2"),
            "TANGENT": self._accessor(part.tangents, "VEC4"),
        }
        if colors:
            attributes["COLOR_0"] = self._accessor(part.colors, "VEC4")
        indices = self._accessor(part.indices, "SCALAR", component=5125, target=34963)
        self.doc["meshes"].append({"name": name, "primitives": [
            {"attributes": attributes, "indices": indices, "material": material}]})
        return len(self.doc["meshes"]) - 1

    def node(self, name, mesh=None, parent=None, translation=None, children=()):
        node = {"name": name}
        if mesh is not None:
            node["mesh"] = mesh
        if translation:
            node["translation"] = list(translation)
        self.doc["nodes"].append(node)
        index = len(self.doc["nodes"]) - 1
        if parent is None:
            self.doc["scenes"][0]["nodes"].append(index)
        else:
            self.doc["nodes"][parent].setdefault("children", []).append(index)
        return index

    def animation(self, name, node, path, times, values):
        kind = "VEC4" if path == "rotation" else "VEC3"
        sampler = {"input": self._accessor([(t,) for t in times], "SCALAR", target=None, with_bounds=True),
                   "output": self._accessor(values, kind, target=None), "interpolation": "LINEAR"}
        self.doc.setdefault("animations", []).append(
            {"name": name, "samplers": [sampler], "channels": [{"sampler": 0, "target": {"node": node, "path": path}}]})

    def write_gltf(self):
        OUT.mkdir(parents=True, exist_ok=True)
        doc = json.loads(json.dumps(self.doc))
        bin_name = self.name + ".bin"
        doc["buffers"] = [{"uri": bin_name, "byteLength": len(self.blob)}]
        (OUT / bin_name).write_bytes(bytes(self.blob))
        for name, data in self.image_files:
            (OUT / name).write_bytes(data)
        (OUT / (self.name + ".gltf")).write_text(json.dumps(doc, indent=1) + "\n")

    def write_glb(self):
        OUT.mkdir(parents=True, exist_ok=True)
        doc = json.loads(json.dumps(self.doc))
        for image, (_, data) in zip(doc["images"], self.image_files):
            image.pop("uri")
            image["bufferView"] = self._view(data)
            image["mimeType"] = "image/png"
        doc["bufferViews"] = self.doc["bufferViews"]
        doc["buffers"] = [{"byteLength": len(self.blob)}]
        text = json.dumps(doc, separators=(",", ":")).encode()
        text += b" " * (-len(text) % 4)
        blob = bytes(self.blob) + b"\0" * (-len(self.blob) % 4)
        total = 12 + 8 + len(text) + 8 + len(blob)
        data = struct.pack("<4sII", b"glTF", 2, total) + struct.pack("<I4s", len(text), b"JSON") + text
        data += struct.pack("<I4s", len(blob), b"BIN\0") + blob
        (OUT / (self.name + ".glb")).write_bytes(data)


def wood_textures(model, seed):
    grain = value_noise(seed, 128, 8)
    fine = value_noise(seed + 1, 128, 32)

    def height(x, y):
        return 0.5 * math.sin((x / 128 * 24 + grain(x, y) * 2.5) * math.pi) + 0.3 * fine(x, y)

    def colour(x, y):
        h = height(x, y)
        return (120 + 40 * h, 82 + 28 * h, 52 + 16 * h, 255)

    def rough(x, y):
        return (255, 190 + 40 * fine(x, y), 0, 255)  # roughness in green, no metal in blue

    return (model.image(model.name + "Wood", png(128, 128, colour)),
            model.image(model.name + "WoodNormal", height_to_normal(128, height, 1.2)),
            model.image(model.name + "WoodRough", png(64, 64, lambda x, y: rough(x * 2, y * 2))))


def bench():
    """A slatted bench, 1.6 m long, seat at 0.45 m, facing +Z (its front); .gltf with its files."""
    m = Model("Bench")
    colour, normal, rough = wood_textures(m, 7)
    wood = m.material("Wood", pbrMetallicRoughness={"baseColorTexture": {"index": colour}, "metallicFactor": 0.0,
                                                    "roughnessFactor": 1.0, "metallicRoughnessTexture": {"index": rough}},
                      normalTexture={"index": normal, "scale": 1.0})
    iron = m.material("Iron", pbrMetallicRoughness={"baseColorFactor": [0.16, 0.16, 0.17, 1.0], "metallicFactor": 0.9,
                                                    "roughnessFactor": 0.45})
    slats = Part()
    rng = random.Random(3)
    for i in range(4):  # seat slats, each a little different in tone (vertex colours)
        tone = 0.9 + 0.2 * rng.random()
        slats.box((0, 0.45, -0.18 + i * 0.12), (1.6, 0.035, 0.1), 2.0, (tone, tone, tone * 0.97, 1))
    for i in range(2):  # back rest
        tone = 0.9 + 0.2 * rng.random()
        slats.box((0, 0.68 + i * 0.14, -0.27 - i * 0.03), (1.6, 0.1, 0.03), 2.0, (tone, tone, tone * 0.97, 1))
    frame = Part()
    for x in (-0.7, 0.7):
        frame.box((x, 0.22, 0.12), (0.05, 0.44, 0.05))
        frame.box((x, 0.45, 0.0), (0.05, 0.9 * 0.05, 0.46))
        frame.box((x, 0.45, -0.3), (0.05, 0.9, 0.05))
        frame.box((x, 0.22, -0.2), (0.05, 0.44, 0.05))
    root = m.node("Bench")
    m.node("Slats", m.mesh("Slats", slats, wood, colors=True), root)
    m.node("Frame", m.mesh("Frame", frame, iron), root)
    m.write_gltf()


def jetty_post():
    """A weathered post 1.4 m tall with a rope wound round its top; one .glb."""
    m = Model("JettyPost")
    colour, normal, rough = wood_textures(m, 19)
    wood = m.material("PostWood", pbrMetallicRoughness={"baseColorTexture": {"index": colour},
                                                        "baseColorFactor": [0.8, 0.78, 0.72, 1.0], "metallicFactor": 0.0,
                                                        "roughnessFactor": 1.0, "metallicRoughnessTexture": {"index": rough}},
                      normalTexture={"index": normal, "scale": 1.5})
    rope = m.material("Rope", pbrMetallicRoughness={"baseColorFactor": [0.62, 0.52, 0.36, 1.0], "metallicFactor": 0.0,
                                                    "roughnessFactor": 0.95})
    post = Part()
    post.cylinder((0, 0.7, 0), 0.11, 1.4, 14, 2.0)
    coil = Part()
    for k in range(3):
        coil.torus((0, 1.12 + k * 0.045, 0), 0.12, 0.022)
    root = m.node("JettyPost", m.mesh("Post", post, wood))
    m.node("Rope", m.mesh("Rope", coil, rope), root)
    m.write_glb()


def lantern():
    """A standing iron lantern 0.5 m tall (to set on a bench or a table) whose glass glows (emissive strength above 1) and whose
    flame flickers (a looping scale animation); one .glb."""
    m = Model("TableLantern")
    iron = m.material("LanternIron", pbrMetallicRoughness={"baseColorFactor": [0.12, 0.11, 0.1, 1.0],
                                                           "metallicFactor": 0.85, "roughnessFactor": 0.5})
    glass = m.material("LanternGlass", pbrMetallicRoughness={"baseColorFactor": [1.0, 0.85, 0.6, 1.0],
                                                             "metallicFactor": 0.0, "roughnessFactor": 0.2},
                       emissiveFactor=[1.0, 0.62, 0.28], extensions={"KHR_materials_emissive_strength": {"emissiveStrength": 1.6}})
    flame = m.material("LanternFlame", pbrMetallicRoughness={"baseColorFactor": [1.0, 0.8, 0.4, 1.0], "metallicFactor": 0.0},
                       emissiveFactor=[1.0, 0.75, 0.35], extensions={"KHR_materials_emissive_strength": {"emissiveStrength": 6.0}})
    m.doc["extensionsUsed"] = ["KHR_materials_emissive_strength"]
    body = Part()
    body.cylinder((0, 0.02, 0), 0.12, 0.04, 16)
    body.cylinder((0, 0.36, 0), 0.13, 0.03, 16)
    body.cylinder((0, 0.40, 0), 0.06, 0.05, 12)
    body.torus((0, 0.47, 0), 0.05, 0.008, 16, 6)
    for i in range(4):
        a = math.pi / 4 + i * math.pi / 2
        body.box((0.105 * math.sin(a), 0.19, 0.105 * math.cos(a)), (0.015, 0.32, 0.015))
    panes = Part()
    panes.cylinder((0, 0.19, 0), 0.095, 0.3, 12, caps=False)
    wick = Part()
    wick.sphere((0, 0, 0), 0.025, 6, 10)
    root = m.node("TableLantern", m.mesh("Body", body, iron))
    m.node("Glass", m.mesh("Glass", panes, glass), root)
    flame_node = m.node("Flame", m.mesh("Flame", wick, flame), root, translation=(0, 0.16, 0))
    rng = random.Random(5)
    times = [i * 0.15 for i in range(21)]
    scales = [(0.9 + 0.2 * rng.random(), 1.0 + 0.5 * rng.random(), 0.9 + 0.2 * rng.random()) for _ in times]
    scales[-1] = scales[0]
    m.animation("Flicker", flame_node, "scale", times, scales)
    m.write_glb()


if __name__ == "__main__":
    bench()
    jetty_post()
    lantern()
