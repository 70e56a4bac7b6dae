/*
 * Turns a glTF 2.0 model, text or binary, into the engine's textures, materials, meshes, skins,
 * objects and animation clips. Both entry points end in finish, which gives tinygltf its file and
 * image callbacks, parses the bytes and lets a ModelReader walk the result in a fixed order, as
 * later steps look up by index what earlier ones stored. The callbacks and finish share one
 * FileAccess, which decides what may be opened and keeps the reason for a refusal. Trouble in the
 * reader is thrown as Failed and leaves as a Failure. Positions, rotations, windings and bind
 * matrices are mirrored on X together and must stay in step.
 */
#include "content/gltf_model.hpp"

#include <stb_image.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/anim/clip_player.hpp"
#include "platform/anim/skinned_mesh.hpp"
#include "platform/core/files.hpp"
#include "platform/render/renderers.hpp"

namespace fernway {

namespace fs = std::filesystem;

namespace {

// What the file callbacks may open: files under the model's folder, inside the content folder.
// Without a folder (a model read from bytes) no file may be opened at all.
struct FileAccess {
  fs::path modelDir;
  std::string contentDir;
  // The limit readWholeFile holds each file to, the model file itself included.
  std::size_t maxBytes = 0;
  std::string refusal;  // why the last file asked for was refused

  // Judges the text of the path first and asks checkInsideFolder last. Every refusal but the
  // silent one below leaves its reason in refusal, where readWholeFile and finish pick it up for
  // their messages.
  bool allowed(const std::string& path) {
    if (modelDir.empty()) {
      refusal = "it names a file, and only embedded data is read here";
      return false;
    }
    // The parser also tries a URI on its own, outside the model's folder: that try is only
    // turned down, while a refusal of the URI joined to the folder is said.
    const std::string base = modelDir.string() + "/";
    if (!path.starts_with(base)) return false;
    const std::string uri = path.substr(base.size());
    // Stands before the colon test further down, which would catch a network address too, so that
    // such an address gets the message that fits it.
    if (uri.find("://") != std::string::npos) {
      refusal = fmt::format("'{}' is a network address (only relative paths are read)", uri);
      return false;
    }
    // With the folder "content/barn", the URI "../a.png" arrives as "content/barn/../a.png", folds
    // to "content/a.png" and is "../a.png" relative to the folder, so its first part is "..". The
    // URI "tex/../a.png" folds to "a.png" inside the folder and passes this test. An empty result
    // means that no relative path exists.
    const fs::path relative = fs::path(path).lexically_normal().lexically_relative(modelDir);
    if (relative.empty() || *relative.begin() == "..") {
      refusal = fmt::format("'{}' leads outside the model's folder", uri);
      return false;
    }
    // A scheme ("file:") or a drive: nothing but a plain relative path is opened.
    if (uri.find(':') != std::string::npos) {
      refusal = fmt::format("'{}' is not a file in the model's folder (only relative paths are read)", uri);
      return false;
    }
    if (auto inside = checkInsideFolder(contentDir, path, relative.generic_string()); !inside) {
      refusal = inside.error();
      return false;
    }
    return true;
  }
};

// The permission is asked first, so is_regular_file is not reached for a refused path. The
// overload with an error code turns a failed lookup into false where the plain one would throw.
bool fileExists(const std::string& path, void* user) {
  auto& access = *static_cast<FileAccess*>(user);
  std::error_code ec;
  return access.allowed(path) && fs::is_regular_file(path, ec);
}

// Hands the path back as it came, so "~" or a variable in a URI stays plain text and the path that
// allowed() judges is the one that gets opened.
std::string expandPath(const std::string& path, void*) { return path; }

// Serves as the parser's callback and also reads the model file itself for loadGltfModel, so both
// go through the same folder rules and size limit. Reasons are appended to err, each ending in a
// newline, which firstLines later turns into separators.
bool readWholeFile(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  auto& access = *static_cast<FileAccess*>(user);
  if (!access.allowed(path)) {
    if (err) *err += access.refusal + "\n";
    return false;
  }
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) {
    if (err) *err += fmt::format("'{}' could not be read: {}\n", fs::path(path).filename().string(), ec.message());
    return false;
  }
  // Compared before the buffer is resized, so an oversized file costs no memory. The shift by 20
  // turns bytes into whole MiB for the message: 67108864 becomes 64.
  if (size > access.maxBytes) {
    if (err)
      *err += fmt::format("'{}' is larger than {} MiB\n", fs::path(path).filename().string(), access.maxBytes >> 20);
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  out->resize(size);
  // An empty file skips the read and counts as success with an empty buffer. A file that ends
  // early, for instance because it shrank after its size was taken, fails the read and is refused.
  if (size > 0 && !in.read(reinterpret_cast<char*>(out->data()), static_cast<std::streamsize>(size))) {
    if (err) *err += fmt::format("'{}' could not be read\n", fs::path(path).filename().string());
    return false;
  }
  return true;
}

// The parser's callback set has a slot for writing. Reading a model writes nothing, so this one
// refuses whatever it is asked.
bool writeWholeFile(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }

// Decodes an image to RGBA8, refusing one larger than the limit before it is decoded.
bool loadImage(tinygltf::Image* image, const int index, std::string* err, std::string*, int, int,
               const unsigned char* bytes, int size, void* user) {
  // The user pointer is the address of maxSide in finish, registered there with SetImageLoader.
  const int maxSide = *static_cast<const int*>(user);
  int width = 0, height = 0, channels = 0;
  if (!bytes || size <= 0 || !stbi_info_from_memory(bytes, size, &width, &height, &channels)) {
    if (err) *err += fmt::format("image {} is not a PNG or JPEG that can be read\n", index);
    return false;
  }
  if (width > maxSide || height > maxSide) {
    if (err) *err += fmt::format("image {} is {}x{}, larger than {} pixels a side\n", index, width, height, maxSide);
    return false;
  }
  // The 4 asks for four channels whatever the file holds, while channels still reports the file's
  // own count. That is why component is set to 4 below and not to channels: a grey 64x64 image
  // reports 1 but yields 64 * 64 * 4 = 16384 bytes.
  unsigned char* pixels = stbi_load_from_memory(bytes, size, &width, &height, &channels, 4);
  if (!pixels) {
    if (err) *err += fmt::format("image {} could not be decoded: {}\n", index, stbi_failure_reason());
    return false;
  }
  image->width = width, image->height = height, image->component = 4, image->bits = 8;
  image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
  // Widened before multiplying, so the product is not computed in int. The pixels belong to
  // stb_image and must be copied out before stbi_image_free gives them back.
  image->image.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  stbi_image_free(pixels);
  return true;
}

// glTF's axes are right-handed with +X to the model's left; ours are left-handed with +X right.
// Mirroring X maps one onto the other.
Vec3 mirrored(const Vec3& v) { return {-v.x, v.y, v.z}; }
// A rotation axis mirrors the other way round from a position: its X part stays and Y and Z turn
// over. A quarter turn about Y, (w 0.707, y 0.707), becomes (w 0.707, y -0.707), a quarter turn
// the opposite way, while a turn about X is unchanged.
Quat mirrored(const Quat& q) { return {q.w, q.x, -q.y, -q.z}; }

// Carries a message from any depth of ModelReader up to finish, which catches it by this type and
// puts the model's shown name in front.
struct Failed {
  std::string message;
};

// Reads the model's parts, throwing Failed with a message for the first thing that is wrong.
class ModelReader {
 public:
  // The engine, the parsed model and the limits are kept by reference, so they must outlive the
  // reader.
  ModelReader(Engine& engine, const tinygltf::Model& gltf, std::string name, const GltfLimits& limits)
      : engine_(engine), gltf_(gltf), name_(std::move(name)), limits_(limits) {}

  // The order matters: materials look up images_, meshes look up out_.materials, nodes look up
  // meshParts_, and animations look up objects_. The result is moved out at the end, so a reader
  // is good for one call.
  GltfModel read() {
    out_.model = std::make_shared<Template>(engine_, name_);
    readTextures();
    readMaterials();
    readMeshes();
    readNodes();
    readAnimations();
    return std::move(out_);
  }

 private:
  template <std::size_t N>
  using Row = std::array<float, N>;

  // Bounds the recursion in addNode, so a very long chain of nested nodes ends in a message and
  // not in an exhausted stack.
  static constexpr int kMaxDepth = 128;

  // One glTF primitive, ready to be drawn by a node. After readSkinAttributes, bones and weights
  // are either both empty or both hold one entry per vertex of the mesh.
  struct Part {
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;
    // Which bones (of the node's skin) move each vertex, and how much; empty when none do.
    std::vector<std::array<std::uint16_t, 4>> bones;
    std::vector<Vec4> weights;
  };

  // A node's part that a skin bends, made once every node is an object.
  struct PendingSkin {
    SceneObject* object;
    // Points into meshParts_, which is complete before the first node is made. Adding meshes after
    // that could move the parts and leave this pointer dangling.
    const Part* part;
    int skin;
  };

  // Being noreturn, it lets the checks below go straight on with the checked value, with no return
  // after a failure.
  [[noreturn]] static void fail(std::string message) { throw Failed{std::move(message)}; }

  // "<model>.<part>", numbered " (2)", " (3)"... where parts of two kinds share a name.
  std::string partName(std::string_view kind, int index, const std::string& given) {
    // In a model "barn", an unnamed image 0 becomes "barn.Image 0". A second part called "wood"
    // becomes "barn.wood (2)", because partNames_ is shared by all the kinds that are named here.
    // Slashes are replaced before the lookup, so "a/b" and "a_b" count as the same name and get
    // numbered.
    std::string part = given.empty() ? fmt::format("{} {}", kind, index) : given;
    std::replace(part.begin(), part.end(), '/', '_');
    const std::string base = fmt::format("{}.{}", name_, part);
    std::string name = base;
    for (int k = 2; partNames_.contains(name); ++k) name = fmt::format("{} ({})", base, k);
    partNames_.insert(name);
    return name;
  }

  // The bytes an accessor covers, checked against its view and buffer: where element i starts
  // is at(i).
  struct View {
    // Borrowed from the parsed model's buffer, not copied, so a View is valid only as long as that
    // model is.
    const unsigned char* data = nullptr;
    // The stride is the distance in bytes from the start of one element to the start of the next,
    // which in interleaved data is more than the element's own width.
    std::size_t stride = 0, count = 0;
    int componentType = 0, components = 0;
    bool normalized = false;
    const unsigned char* at(std::size_t i) const { return data + i * stride; }
  };

  // 0 marks a type that is not read. view() turns such accessors away, so code that holds a View
  // can count on 1, 2 or 4.
  static int componentBytes(int type) {
    switch (type) {
      case TINYGLTF_COMPONENT_TYPE_BYTE:
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
      case TINYGLTF_COMPONENT_TYPE_SHORT:
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
      case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
      default: return 0;
    }
  }

  // Follows the accessor to its buffer view and on to its buffer, checking each index and range
  // before it is used. Callers can then read any element below count without bounds checks of
  // their own. The text in what says which role the accessor plays and appears in the messages.
  View view(int index, const std::string& what) const {
    if (index < 0 || static_cast<std::size_t>(index) >= gltf_.accessors.size())
      fail(fmt::format("{} names accessor {}, which does not exist", what, index));
    const tinygltf::Accessor& a = gltf_.accessors[static_cast<std::size_t>(index)];
    const std::string where = fmt::format("accessor {} ({})", index, what);
    if (a.sparse.isSparse) fail(where + " is sparse, which is not read");
    if (a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= gltf_.bufferViews.size())
      fail(fmt::format("{} has no buffer view", where));
    const tinygltf::BufferView& bv = gltf_.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (bv.buffer < 0 || static_cast<std::size_t>(bv.buffer) >= gltf_.buffers.size())
      fail(fmt::format("buffer view {} names buffer {}, which does not exist", a.bufferView, bv.buffer));
    const std::vector<unsigned char>& buffer = gltf_.buffers[static_cast<std::size_t>(bv.buffer)].data;
    // The offset is tested first so that the subtraction cannot wrap below zero. Adding offset and
    // length instead could overflow and let a huge length through.
    if (bv.byteOffset > buffer.size() || bv.byteLength > buffer.size() - bv.byteOffset)
      fail(fmt::format("buffer view {} reaches past the end of buffer {} ({} bytes)", a.bufferView, bv.buffer,
                       buffer.size()));
    const int components = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
    const int bytes = componentBytes(a.componentType);
    if (components <= 0 || components > 16 || bytes == 0) fail(where + " has a type that is not read");
    const std::size_t element = static_cast<std::size_t>(components) * static_cast<std::size_t>(bytes);
    // A stride of 0 means the elements are packed one after another, so three floats step by 12
    // bytes.
    const std::size_t stride = bv.byteStride ? bv.byteStride : element;
    if (stride < element) fail(fmt::format("{} has elements wider than its view's stride", where));
    // Index lists come through here as well as vertex data, hence three times the vertex limit;
    // readPrimitive holds vertices to the limit itself. The check also comes before count is
    // multiplied by the stride below.
    if (a.count > limits_.maxVertices * 3)
      fail(fmt::format("{} holds more than {} elements", where, limits_.maxVertices * 3));
    // The last element needs only its own bytes, not a full stride: 100 elements of 12 bytes with
    // stride 32 need 99 * 32 + 12 = 3180. Zero elements skip the test, since count - 1 would wrap
    // around.
    if (a.count > 0 &&
        (a.byteOffset > bv.byteLength || (a.count - 1) * stride + element > bv.byteLength - a.byteOffset))
      fail(fmt::format("{} reaches past the end of its buffer view ({} elements from byte {})", where, a.count,
                       a.byteOffset));
    return {buffer.data() + bv.byteOffset + a.byteOffset, stride, a.count, a.componentType, components, a.normalized};
  }

  // Reads component c of element i as a float. Integers are scaled as glTF's normalised types are,
  // except 32-bit ones, which come back as they are and which rows() turns away.
  static float component(const View& v, std::size_t i, int c) {
    const unsigned char* p =
        v.at(i) + static_cast<std::size_t>(c) * static_cast<std::size_t>(componentBytes(v.componentType));
    // Copied byte by byte because nothing guarantees that the data is aligned for its type. The
    // argument serves only to name the type to load.
    const auto load = [p](auto value) {
      std::memcpy(&value, p, sizeof value);
      return value;
    };
    switch (v.componentType) {
      case TINYGLTF_COMPONENT_TYPE_FLOAT: return load(float{});
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return static_cast<float>(load(std::uint8_t{})) / 255.0f;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return static_cast<float>(load(std::uint16_t{})) / 65535.0f;
      // The signed range has one more step below zero than above it: -128 / 127 is about -1.008,
      // so it is held at -1.
      case TINYGLTF_COMPONENT_TYPE_BYTE: return std::max(static_cast<float>(load(std::int8_t{})) / 127.0f, -1.0f);
      case TINYGLTF_COMPONENT_TYPE_SHORT: return std::max(static_cast<float>(load(std::int16_t{})) / 32767.0f, -1.0f);
      default: return static_cast<float>(load(std::uint32_t{}));
    }
  }

  // Floats (or normalised integers where `normalizedOk`) with between `minComponents` and N
  // components each; missing ones are filled from `fill`.
  template <std::size_t N>
  std::vector<Row<N>> rows(int index, const std::string& what, int minComponents, bool normalizedOk,
                           Row<N> fill = {}) const {
    const View v = view(index, what);
    const bool floats = v.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT;
    // Integers pass only if the caller allows them and the accessor is marked normalised, because
    // component() scales them: a byte of 255 would come out as 1.0, which is wrong for a plain
    // count or index.
    if (!floats && !(normalizedOk && v.normalized && v.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT))
      fail(fmt::format("accessor {} ({}) must hold floats", index, what));
    if (v.components < minComponents || v.components > static_cast<int>(N))
      fail(fmt::format("accessor {} ({}) must have {} to {} components, not {}", index, what, minComponents, N,
                       v.components));
    // Every row starts as the fill and is overwritten only as far as the accessor has components,
    // so callers always get N values.
    std::vector<Row<N>> out(v.count, fill);
    for (std::size_t i = 0; i < v.count; ++i) {
      for (int c = 0; c < v.components; ++c) {
        const float value = component(v, i, c);
        // Infinities are refused along with NaN, so code that uses these rows need not test for
        // either.
        if (!std::isfinite(value))
          fail(fmt::format("accessor {} ({}) holds a value that is not a number", index, what));
        out[i][static_cast<std::size_t>(c)] = value;
      }
    }
    return out;
  }

  // Takes the integers directly, since component() would scale bytes and shorts down to fractions.
  // Every index returned is below vertexCount, which the triangle code and the mesh rely on; with
  // no vertices, any index at all is refused.
  std::vector<std::uint32_t> indices(int index, std::size_t vertexCount, const std::string& what) const {
    const View v = view(index, what);
    if (v.components != 1 || v.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT ||
        v.componentType == TINYGLTF_COMPONENT_TYPE_BYTE || v.componentType == TINYGLTF_COMPONENT_TYPE_SHORT)
      fail(fmt::format("accessor {} ({}) must hold unsigned integers", index, what));
    std::vector<std::uint32_t> out(v.count);
    for (std::size_t i = 0; i < v.count; ++i) {
      std::uint32_t value = 0;
      if (v.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) value = *v.at(i);
      if (v.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
        std::uint16_t s = 0;
        std::memcpy(&s, v.at(i), sizeof s);
        value = s;
      }
      if (v.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) std::memcpy(&value, v.at(i), sizeof value);
      if (value >= vertexCount)
        fail(fmt::format("{}: index {} is out of range ({} vertices)", what, value, vertexCount));
      out[i] = value;
    }
    return out;
  }

  // Each image either adds exactly one texture or ends the reading, so a position in images_ is
  // the same as the glTF image number. texture() depends on that.
  void readTextures() {
    for (std::size_t i = 0; i < gltf_.images.size(); ++i) {
      const tinygltf::Image& image = gltf_.images[i];
      if (image.image.empty() || image.width <= 0 || image.height <= 0) {
        fail(
            fmt::format("image {}{} could not be read", i, image.uri.empty() ? "" : fmt::format(" ('{}')", image.uri)));
      }
      images_.push_back(std::make_shared<Texture>(partName("Image", static_cast<int>(i), image.name), image.width,
                                                  image.height, image.image));
      out_.textures.push_back(images_.back());
    }
  }

  // Goes from a glTF texture to the image it names, so textures that share an image share one
  // Texture. A negative index is the parser's mark for "no texture" and gives null, which
  // makeMaterial takes as leaving that map unset.
  std::shared_ptr<Texture> texture(int index, const std::string& what) const {
    if (index < 0) return nullptr;
    if (static_cast<std::size_t>(index) >= gltf_.textures.size())
      fail(fmt::format("{} names texture {}, which does not exist", what, index));
    const int source = gltf_.textures[static_cast<std::size_t>(index)].source;
    if (source < 0 || static_cast<std::size_t>(source) >= images_.size())
      fail(fmt::format("texture {} names image {}, which does not exist", index, source));
    return images_[static_cast<std::size_t>(source)];
  }

  // Fewer than three values count as no colour at all and give the fallback. Three values get an
  // alpha of 1.
  static Color color(const std::vector<double>& c, Color fallback) {
    if (c.size() < 3) return fallback;
    return {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
            c.size() > 3 ? static_cast<float>(c[3]) : 1.0f};
  }

  std::shared_ptr<Material> makeMaterial(const tinygltf::Material& m, const std::string& name) const {
    const bool blended = m.alphaMode == "BLEND";
    auto material = std::make_shared<Material>(Shader::find(blended ? "Standard (Transparent)" : "Standard"), name);
    const tinygltf::PbrMetallicRoughness& pbr = m.pbrMetallicRoughness;
    material->setColor(color(pbr.baseColorFactor, Color::white()));
    material->setFloat("_Metallic", static_cast<float>(pbr.metallicFactor));
    material->setFloat("_Roughness", static_cast<float>(pbr.roughnessFactor));
    const std::string what = fmt::format("material '{}'", m.name);
    if (auto t = texture(pbr.baseColorTexture.index, what)) material->setTexture("_MainTex", t);
    if (auto t = texture(pbr.metallicRoughnessTexture.index, what)) material->setTexture("_MetallicRoughnessMap", t);
    if (auto t = texture(m.normalTexture.index, what)) {
      material->setTexture("_BumpMap", t);
      material->setFloat("_NormalScale", static_cast<float>(m.normalTexture.scale));
    }
    if (auto t = texture(m.occlusionTexture.index, what)) {
      material->setTexture("_OcclusionMap", t);
      material->setFloat("_OcclusionStrength", static_cast<float>(m.occlusionTexture.strength));
    }
    // Lamps glow above white through the emissive strength extension.
    float strength = 1.0f;
    // The extension multiplies the emissive factor, which glTF keeps within 0 to 1: a factor of
    // 0.5 with strength 4 gives 2.0. Without the extension, or with a value that is not a number,
    // the strength stays 1.
    if (const auto ext = m.extensions.find("KHR_materials_emissive_strength"); ext != m.extensions.end()) {
      const tinygltf::Value& s = ext->second.Get("emissiveStrength");
      if (s.IsNumber()) strength = static_cast<float>(s.GetNumberAsDouble());
    }
    if (!std::isfinite(strength) || strength < 0.0f) fail(what + " has an emissive strength below 0");
    const Color emission = color(m.emissiveFactor, Color::black());
    // A black factor sets neither the colour nor the map. In glTF the map is multiplied by the
    // factor, so the map could not glow on its own.
    if (emission.r > 0.0f || emission.g > 0.0f || emission.b > 0.0f) {
      material->setColor("_EmisColor",
                         Color(emission.r * strength, emission.g * strength, emission.b * strength, 1.0f));
      if (auto t = texture(m.emissiveTexture.index, what)) material->setTexture("_EmissionMap", t);
    }
    return material;
  }

  // Keeps the file's order, so that a primitive's material number can be used directly as a
  // position in out_.materials.
  void readMaterials() {
    for (std::size_t i = 0; i < gltf_.materials.size(); ++i) {
      out_.materials.push_back(
          makeMaterial(gltf_.materials[i], partName("Material", static_cast<int>(i), gltf_.materials[i].name)));
    }
  }

  // The glTF default material: white, fully metallic and rough.
  std::shared_ptr<Material> defaultMaterial() {
    // Made on first use and then shared by every primitive without a material. It goes at the end
    // of out_.materials, after the file's own, so their numbers still match; calling this before
    // readMaterials would shift them.
    if (!defaultMaterial_) {
      defaultMaterial_ = makeMaterial(tinygltf::Material{}, name_ + ".Default");
      out_.materials.push_back(defaultMaterial_);
    }
    return defaultMaterial_;
  }

  // Builds one mesh from one primitive. The position count sets the number of vertices, and every
  // other attribute read here must match it. Whatever the drawing mode, the indices end up as a
  // plain triangle list.
  std::shared_ptr<Mesh> readPrimitive(const tinygltf::Primitive& p, const std::string& name) const {
    const auto attribute = [&p](const char* key) {
      const auto it = p.attributes.find(key);
      // -1 stands for a missing attribute. Valid accessor numbers start at 0, so the callers test
      // for a >= 0.
      return it == p.attributes.end() ? -1 : it->second;
    };
    const int position = attribute("POSITION");
    if (position < 0) fail(name + " has no POSITION");
    auto mesh = std::make_shared<Mesh>(name);
    for (const Row<3>& r : rows<3>(position, name + " POSITION", 3, false))
      mesh->vertices.push_back(mirrored(Vec3(r[0], r[1], r[2])));
    const std::size_t n = mesh->vertices.size();
    // view() lets through up to three times this many elements for the sake of index lists, so the
    // vertex limit needs its own check.
    if (n > limits_.maxVertices) fail(fmt::format("{} has more than {} vertices", name, limits_.maxVertices));
    // Hands the list back by value on purpose. Before C++23 a range-for keeps only the outermost
    // temporary alive, so a reference to the rows passed in would dangle while the loops below
    // run.
    const auto sized = [&](const auto& list, const char* key) {
      if (list.size() != n) fail(fmt::format("{} {} has {} entries for {} vertices", name, key, list.size(), n));
      return list;
    };
    if (const int a = attribute("NORMAL"); a >= 0) {
      for (const Row<3>& r : sized(rows<3>(a, name + " NORMAL", 3, false), "NORMAL"))
        mesh->normals.push_back(mirrored(Vec3(r[0], r[1], r[2])));
    }
    if (const int a = attribute("TEXCOORD_0"); a >= 0) {
      for (const Row<2>& r : sized(rows<2>(a, name + " TEXCOORD_0", 2, true), "TEXCOORD_0"))
        mesh->uv.push_back(Vec2(r[0], r[1]));
    }
    if (const int a = attribute("COLOR_0"); a >= 0) {
      // Colours may have three components. The fill supplies an alpha of 1 then, so (0.2, 0.4,
      // 0.6) becomes (0.2, 0.4, 0.6, 1).
      for (const Row<4>& r : sized(rows<4>(a, name + " COLOR_0", 3, true, {0, 0, 0, 1}), "COLOR_0"))
        mesh->colors.push_back(Color(r[0], r[1], r[2], r[3]));
    }
    // The bitangent is the cross product of normal and tangent times w, and a cross product of
    // mirrored vectors points opposite to the mirrored product. Flipping w makes up for it: (1, 0,
    // 0, 1) becomes (-1, 0, 0, -1).
    if (const int a = attribute("TANGENT"); a >= 0) {
      // Mirroring turns the frame's handedness over.
      for (const Row<4>& r : sized(rows<4>(a, name + " TANGENT", 4, true), "TANGENT"))
        mesh->tangents.push_back(Vec4(-r[0], r[1], r[2], r[3] < 0.0f ? 1.0f : -1.0f));
    }
    std::vector<std::uint32_t> order;
    if (p.indices >= 0) {
      order = indices(p.indices, n, name + " indices");
    } else {
      // A primitive without indices uses its vertices in order. Writing that out as 0, 1, 2...
      // lets the modes below work on one form only.
      order.resize(n);
      for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
    }
    // Triangles, strips and fans; the mirroring reverses each triangle's winding.
    const auto triangle = [&mesh](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
      // Swapping the last two corners turns 0, 1, 2 into 0, 2, 1. Without it the mirrored
      // triangles would face the other way.
      mesh->indices.insert(mesh->indices.end(), {a, c, b});
    };
    switch (p.mode) {
      case TINYGLTF_MODE_TRIANGLES:
        if (order.size() % 3 != 0)
          fail(fmt::format("{} has {} indices, not a whole number of triangles", name, order.size()));
        for (std::size_t i = 0; i + 2 < order.size(); i += 3) triangle(order[i], order[i + 1], order[i + 2]);
        break;
      case TINYGLTF_MODE_TRIANGLE_STRIP:
        // Neighbouring triangles in a strip run in opposite directions, so each odd one has its
        // first two corners swapped. Indices 0 1 2 3 give (0, 1, 2) and (2, 1, 3), stored as 0 2 1
        // and 2 3 1. Comparing i + 2 with the size, and not i with size - 2, keeps a strip of
        // fewer than three from wrapping around.
        for (std::size_t i = 0; i + 2 < order.size(); ++i) {
          if (i % 2 == 0)
            triangle(order[i], order[i + 1], order[i + 2]);
          else
            triangle(order[i + 1], order[i], order[i + 2]);
        }
        break;
      case TINYGLTF_MODE_TRIANGLE_FAN:
        // All triangles share the first corner: five indices give (0, 1, 2), (0, 2, 3) and (0, 3,
        // 4).
        for (std::size_t i = 1; i + 1 < order.size(); ++i) triangle(order[0], order[i], order[i + 1]);
        break;
      default: fail(fmt::format("{} is drawn as points or lines (mode {}); only triangles are read", name, p.mode));
    }
    // Comes after the positions and indices are in place, since normals are worked out from the
    // triangles. markChanged follows once all the arrays are filled.
    if (mesh->normals.empty()) mesh->recalculateNormals();
    mesh->markChanged();
    return mesh;
  }

  // Makes one Part per primitive, since each primitive has its own material. The parts are grouped
  // by glTF mesh number in meshParts_, so several nodes can draw the same mesh without reading it
  // again.
  void readMeshes() {
    for (std::size_t i = 0; i < gltf_.meshes.size(); ++i) {
      const tinygltf::Mesh& m = gltf_.meshes[i];
      std::vector<Part> parts;
      for (std::size_t k = 0; k < m.primitives.size(); ++k) {
        const tinygltf::Primitive& p = m.primitives[k];
        // The first primitive keeps the mesh's name and later ones are numbered from 2: "Door",
        // "Door part 2".
        const std::string given = m.name.empty() ? fmt::format("Mesh {}", i) : m.name;
        const std::string name =
            partName("Mesh", static_cast<int>(i), k == 0 ? given : fmt::format("{} part {}", given, k + 1));
        auto mesh = readPrimitive(p, name);
        std::shared_ptr<Material> material;
        if (p.material >= 0 && static_cast<std::size_t>(p.material) >= out_.materials.size())
          fail(fmt::format("{} names material {}, which does not exist", name, p.material));
        material = p.material >= 0 ? out_.materials[static_cast<std::size_t>(p.material)] : defaultMaterial();
        out_.meshes.push_back(mesh);
        Part part{mesh, material, {}, {}};
        readSkinAttributes(p, name, mesh->vertices.size(), part);
        parts.push_back(std::move(part));
      }
      meshParts_.push_back(std::move(parts));
    }
  }

  // A node gives either a full matrix or separate translation, rotation and scale, and a matrix
  // takes precedence here. Parts that are not given leave the transform's value as it is.
  static void setLocalPose(Transform& t, const tinygltf::Node& node) {
    if (node.matrix.size() == 16) {
      Mat4 m(1.0f);
      for (int c = 0; c < 4; ++c) {
        // Both glTF and glm store matrices column by column, so value 12, which is 3 * 4 + 0,
        // lands in m[3][0], the X of the translation.
        for (int r = 0; r < 4; ++r) m[c][r] = static_cast<float>(node.matrix[static_cast<std::size_t>(c * 4 + r)]);
      }
      // The length of each of the first three columns is the scale along that axis: a column (0,
      // 2, 0) gives 2. Dividing it out leaves the rotation. If any length is 0 the division is
      // impossible, so rotation and scale fall back to none and only the position is kept.
      const Vec3 scale(glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2])));
      const bool degenerate = scale.x <= 0.0f || scale.y <= 0.0f || scale.z <= 0.0f;
      const glm::mat3 basis =
          degenerate ? glm::mat3(1.0f) : glm::mat3(Vec3(m[0]) / scale.x, Vec3(m[1]) / scale.y, Vec3(m[2]) / scale.z);
      t.setLocalPosition(mirrored(Vec3(m[3])));
      t.setLocalRotation(mirrored(glm::normalize(glm::quat_cast(basis))));
      t.setLocalScale(degenerate ? Vec3(1.0f) : scale);
      return;
    }
    if (node.translation.size() == 3)
      t.setLocalPosition(mirrored(Vec3(static_cast<float>(node.translation[0]), static_cast<float>(node.translation[1]),
                                       static_cast<float>(node.translation[2]))));
    if (node.rotation.size() == 4) {
      // glTF lists a quaternion as x, y, z, w, while this constructor takes w first.
      const Quat q(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                   static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2]));
      // A quaternion of nearly zero length has no direction to normalise, so the rotation is left
      // alone.
      if (glm::length(q) > 1e-6f) t.setLocalRotation(mirrored(glm::normalize(q)));
    }
    // Scale is not mirrored: turning X over before and after a scale along the axes cancels out.
    if (node.scale.size() == 3)
      t.setLocalScale(Vec3(static_cast<float>(node.scale[0]), static_cast<float>(node.scale[1]),
                           static_cast<float>(node.scale[2])));
  }

  static void draw(SceneObject& object, const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<Material>& material) {
    object.addComponent<MeshFilter>().sharedMesh = mesh;
    object.addComponent<MeshRenderer>().sharedMaterial = material;
  }

  // Makes the object for one node under its parent, then does the same for its children. Indices
  // from roots and child lists come in unchecked, so the range test stands here, before anything
  // is looked up.
  void addNode(int index, Transform& parent, int depth) {
    if (index < 0 || static_cast<std::size_t>(index) >= gltf_.nodes.size())
      fail(fmt::format("a node names node {} as its child, which does not exist", index));
    // A node has one parent: a second one, or a node among its own descendants, is refused.
    if (objects_.contains(index)) fail(fmt::format("node {} is placed twice (or inside itself)", index));
    if (static_cast<int>(objects_.size()) >= limits_.maxNodes)
      fail(fmt::format("the model has more than {} nodes", limits_.maxNodes));
    if (depth > kMaxDepth) fail(fmt::format("the model's nodes nest more than {} deep", kMaxDepth));
    const tinygltf::Node& node = gltf_.nodes[static_cast<std::size_t>(index)];
    std::string name = node.name.empty() ? fmt::format("Node {}", index) : node.name;
    std::replace(name.begin(), name.end(), '/', '_');
    SceneObject& object = out_.model->objects().createObject(name, &parent);
    setLocalPose(object.transform(), node);
    // Recorded before the children are visited. That is how a node found again among its own
    // descendants is refused and does not recurse forever.
    objects_[index] = &object;
    if (node.mesh >= 0) {
      if (static_cast<std::size_t>(node.mesh) >= meshParts_.size())
        fail(fmt::format("node {} names mesh {}, which does not exist", index, node.mesh));
      const std::vector<Part>& parts = meshParts_[static_cast<std::size_t>(node.mesh)];
      // The first primitive draws on the node's own object, each further one on a child.
      for (std::size_t k = 0; k < parts.size(); ++k) {
        SceneObject& at =
            k == 0 ? object
                   : out_.model->objects().createObject(fmt::format("{} ({})", name, k + 1), &object.transform());
        draw(at, parts[k].mesh, parts[k].material);
        // Only noted here, because the skin's bones may be nodes that have no object yet. Parts
        // without bone data are drawn as rigid meshes even if the node names a skin.
        if (node.skin >= 0 && !parts[k].bones.empty()) pendingSkins_.push_back({&at, &parts[k], node.skin});
      }
    }
    for (int child : node.children) addNode(child, object.transform(), depth + 1);
  }

  // Places every node of the scene first and binds the skins after, when objects_ can answer for
  // any bone in the scene.
  void readNodes() {
    std::vector<int> roots;
    if (!gltf_.scenes.empty()) {
      // A negative default scene means the file names none, and the first scene is taken.
      const int scene = gltf_.defaultScene >= 0 ? gltf_.defaultScene : 0;
      if (static_cast<std::size_t>(scene) >= gltf_.scenes.size()) fail(fmt::format("scene {} does not exist", scene));
      roots = gltf_.scenes[static_cast<std::size_t>(scene)].nodes;
    } else {
      // Without scenes, the roots are the nodes that no other node lists as a child. If node 0
      // lists 1 and 2 and node 3 stands alone, the roots are 0 and 3.
      std::set<int> children;
      for (const tinygltf::Node& n : gltf_.nodes) children.insert(n.children.begin(), n.children.end());
      for (int i = 0; i < static_cast<int>(gltf_.nodes.size()); ++i)
        if (!children.contains(i)) roots.push_back(i);
    }
    for (int root : roots) addNode(root, out_.model->root().transform(), 0);
    for (const PendingSkin& pending : pendingSkins_) bindSkin(pending);
  }

  // Both attributes are needed; with either one missing the part stays unskinned. Bone numbers are
  // not checked against a skin here, because the skin is named by the node and not by the mesh.
  // bindSkin does that.
  void readSkinAttributes(const tinygltf::Primitive& p, const std::string& name, std::size_t n, Part& part) const {
    const auto joints = p.attributes.find("JOINTS_0"), weights = p.attributes.find("WEIGHTS_0");
    if (joints == p.attributes.end() || weights == p.attributes.end()) return;
    // Uses view() and not rows(), because these are plain bone numbers and scaling them to
    // fractions would destroy them.
    const View v = view(joints->second, name + " JOINTS_0");
    if (v.components != 4 || (v.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
                              v.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT))
      fail(fmt::format("accessor {} ({} JOINTS_0) must hold four unsigned bytes or shorts a vertex", joints->second,
                       name));
    if (v.count != n) fail(fmt::format("{} JOINTS_0 has {} entries for {} vertices", name, v.count, n));
    part.bones.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      for (int c = 0; c < 4; ++c) {
        std::uint16_t bone = 0;
        const unsigned char* at =
            v.at(i) + static_cast<std::size_t>(c) * static_cast<std::size_t>(componentBytes(v.componentType));
        if (v.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE)
          bone = *at;
        else
          std::memcpy(&bone, at, sizeof bone);
        part.bones[i][static_cast<std::size_t>(c)] = bone;
      }
    }
    for (const Row<4>& r : rows<4>(weights->second, name + " WEIGHTS_0", 4, true)) {
      if (r[0] < 0.0f || r[1] < 0.0f || r[2] < 0.0f || r[3] < 0.0f) fail(name + " WEIGHTS_0 holds a weight below 0");
      part.weights.push_back(Vec4(r[0], r[1], r[2], r[3]));
    }
    if (part.weights.size() != n)
      fail(fmt::format("{} WEIGHTS_0 has {} entries for {} vertices", name, part.weights.size(), n));
  }

  // Makes one binding per skinned part, since bones and weights belong to that part's vertices.
  // Two parts with the same skin get two bindings, the second one numbered by partName.
  void bindSkin(const PendingSkin& pending) {
    if (static_cast<std::size_t>(pending.skin) >= gltf_.skins.size())
      fail(fmt::format("a node names skin {}, which does not exist", pending.skin));
    const tinygltf::Skin& skin = gltf_.skins[static_cast<std::size_t>(pending.skin)];
    const std::string what = partName("Skin", pending.skin, skin.name);
    auto binding = std::make_shared<SkinBinding>(what);
    binding->bones = pending.part->bones;
    binding->weights = pending.part->weights;
    // The numbers in the vertices are positions in the skin's joint list, not node numbers, so
    // they are held against the length of that list.
    for (const auto& bones : binding->bones) {
      for (std::uint16_t b : bones) {
        if (b >= skin.joints.size()) fail(fmt::format("{}: a vertex names bone {} of {}", what, b, skin.joints.size()));
      }
    }
    // Stays empty when the skin gives no matrices. Each bone then gets the identity, as glTF
    // prescribes, and the mirroring below leaves that unchanged.
    std::vector<Row<16>> inverse;
    if (skin.inverseBindMatrices >= 0) {
      inverse = rows<16>(skin.inverseBindMatrices, what + " inverse bind matrices", 16, false);
      if (inverse.size() != skin.joints.size())
        fail(fmt::format("{} has {} inverse bind matrices for {} bones", what, inverse.size(), skin.joints.size()));
    }
    // The mirror of our axes on both sides: S M S, with S turning x over.
    const Mat4 mirror = glm::scale(Mat4(1.0f), Vec3(-1.0f, 1.0f, 1.0f));
    auto& skinned = pending.object->addComponent<SkinnedMesh>();
    // Adds one inverse bind matrix and one bone per joint, in the skin's order, so that a vertex's
    // bone number fits both lists.
    for (std::size_t j = 0; j < skin.joints.size(); ++j) {
      const auto bone = objects_.find(skin.joints[j]);
      if (bone == objects_.end())
        fail(fmt::format("{} names node {} as a bone, which is not in the model's scene", what, skin.joints[j]));
      Mat4 m(1.0f);
      if (!inverse.empty()) {
        for (int c = 0; c < 4; ++c)
          for (int r = 0; r < 4; ++r) m[c][r] = inverse[j][static_cast<std::size_t>(c * 4 + r)];
      }
      // The vertices and the nodes are already mirrored, so the matrices between them must be too.
      // A shift of (2, 0, 0) comes out as (-2, 0, 0), while a shift along Y stays the same.
      binding->inverseBind.push_back(mirror * m * mirror);
      skinned.bones.push_back(Ref<Transform>(bone->second->transform()));
    }
    skinned.binding = binding;
    skinned.bindPose = pending.part->mesh;
    out_.skins.push_back(binding);
  }

  // Euler angles that turn smoothly from `previous`: each within 180 degrees of it.
  static Vec3 unwrapped(Vec3 angles, const Vec3& previous) {
    // Adds the whole number of turns that brings the angle closest: after 170, an angle of -170
    // gives round(340 / 360) = 1 and becomes 190, so the motion goes on for 20 degrees and not
    // back through 340.
    for (int c = 0; c < 3; ++c) angles[c] += 360.0f * std::round((previous[c] - angles[c]) / 360.0f);
    return angles;
  }

  // A glTF animation can move many nodes, while a ClipPlayer here plays on one object. Each
  // animation is therefore split into one clip per moved object, and the clips are then handed out
  // to players at the end.
  void readAnimations() {
    std::map<SceneObject*, std::vector<std::shared_ptr<AnimationClip>>> clipsOf;
    for (std::size_t a = 0; a < gltf_.animations.size(); ++a) {
      const tinygltf::Animation& animation = gltf_.animations[a];
      const std::string label =
          fmt::format("{}.{}", name_, animation.name.empty() ? fmt::format("Animation {}", a) : animation.name);
      std::map<SceneObject*, std::shared_ptr<AnimationClip>> clipOf;
      for (const tinygltf::AnimationChannel& channel : animation.channels) {
        const std::string what = fmt::format("{} channel", label);
        // Skipped before the target and sampler are looked up, so a channel for morph targets
        // cannot make the reading fail.
        if (channel.target_path == "weights") continue;  // morph targets are not read
        const auto target = objects_.find(channel.target_node);
        if (target == objects_.end())
          fail(fmt::format("{} targets node {}, which is not in the model's scene", what, channel.target_node));
        if (channel.sampler < 0 || static_cast<std::size_t>(channel.sampler) >= animation.samplers.size())
          fail(fmt::format("{} names sampler {}, which does not exist", what, channel.sampler));
        const tinygltf::AnimationSampler& sampler = animation.samplers[static_cast<std::size_t>(channel.sampler)];
        const std::vector<Row<1>> times = rows<1>(sampler.input, what + " times", 1, false);
        const bool rotation = channel.target_path == "rotation";
        if (!rotation && channel.target_path != "translation" && channel.target_path != "scale")
          fail(fmt::format("{} animates '{}', which is not read", what, channel.target_path));
        // A rotation needs all four components. Translation and scale need three, and a fourth
        // would be ignored below.
        const std::vector<Row<4>> values = rows<4>(sampler.output, what + " values", rotation ? 4 : 3, false);
        // A cubic spline keeps an in-tangent, the value and an out-tangent per key.
        const std::size_t per = sampler.interpolation == "CUBICSPLINE" ? 3 : 1;
        // Two cubic keys must come with 6 values, and the second key's own value is number 1 * 3 +
        // 1 = 4. The tangents are counted here but not passed on to the clip.
        if (values.size() != times.size() * per)
          fail(fmt::format("{} has {} values for {} keys", what, values.size(), times.size()));
        std::vector<ClipKey> keys;
        for (std::size_t k = 0; k < times.size(); ++k) {
          const float time = times[k][0];
          if (time < 0.0f || time > 3600.0f) fail(fmt::format("{} has a key at {} s, outside 0 to 3600 s", what, time));
          const Row<4>& v = values[k * per + (per == 3 ? 1 : 0)];
          Vec3 value;
          if (rotation) {
            const Quat q(v[3], v[0], v[1], v[2]);
            // Curves hold Euler angles, so the mirrored quaternion is converted. One of nearly
            // zero length cannot be normalised and counts as no rotation.
            value = glm::length(q) > 1e-6f ? toEuler(mirrored(glm::normalize(q))) : Vec3(0.0f);
            // Compared with the key just stored, which is itself unwrapped, so full turns add up
            // over the curve and do not jump back.
            if (!keys.empty()) value = unwrapped(value, keys.back().value);
          } else {
            value = channel.target_path == "translation" ? mirrored(Vec3(v[0], v[1], v[2])) : Vec3(v[0], v[1], v[2]);
          }
          keys.push_back({time, value});
        }
        // Channels of this animation that move the same object share a clip, so position, rotation
        // and scale become curves of one clip. The empty entry this lookup creates is filled on
        // first use.
        auto& clip = clipOf[target->second];
        if (!clip) {
          // The label already starts with the model's name and a dot, and partName adds them
          // again, so they are cut off first. In "barn", an animation "Swing" that moves "Gate"
          // gives "barn.Swing.Gate".
          clip = std::make_shared<AnimationClip>(
              partName("Animation", static_cast<int>(a),
                       fmt::format("{}.{}", label.substr(name_.size() + 1), target->second->name())));
          // Models carry no loop flag; what they hold is most often a cycle (a swing, a flicker).
          clip->loop = true;
          out_.clips.push_back(clip);
          clipsOf[target->second].push_back(clip);
        }
        clip->addCurve(rotation                               ? ClipProperty::LocalRotation
                       : channel.target_path == "translation" ? ClipProperty::LocalPosition
                                                              : ClipProperty::LocalScale,
                       std::move(keys));
      }
    }
    // Each moved object plays the first animation that moves it from the start.
    for (auto& [object, clips] : clipsOf) {
      auto& player = object->addComponent<ClipPlayer>();
      // The clips were added in the order of the file's animations, so the front one belongs to
      // the earliest animation that moves this object.
      player.clip = clips.front();
      player.clips = {clips.begin(), clips.end()};
      player.playAutomatically = true;
    }
  }

  Engine& engine_;
  const tinygltf::Model& gltf_;
  std::string name_;
  const GltfLimits& limits_;
  // Filled step by step and given away by read().
  GltfModel out_;
  // One entry per glTF image, in the file's order.
  std::vector<std::shared_ptr<Texture>> images_;
  std::shared_ptr<Material> defaultMaterial_;
  // Indexed by glTF mesh number, then by primitive. pendingSkins_ keeps pointers into it, so it
  // must not change once nodes are being placed.
  std::vector<std::vector<Part>> meshParts_;
  // From node number to the object made for it. It shows whether a node was placed already, finds
  // bones for skins and finds the targets of animations. Nodes outside the chosen scene are not in
  // it.
  std::map<int, SceneObject*> objects_;
  std::set<std::string> partNames_;
  std::vector<PendingSkin> pendingSkins_;
};

// Makes a message fit on one line: "a\nb\n" becomes "a;b". Trailing breaks go first, so that no
// separator is left at the end, and text beyond 300 bytes is cut.
std::string firstLines(const std::string& text) {
  std::string out = text;
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  std::replace(out.begin(), out.end(), '\n', ';');
  return out.size() > 300 ? out.substr(0, 300) + "..." : out;
}

// Binary glTF files begin with these four letters; all other content is tried as JSON text. The
// length is tested first so that the comparison does not read past a short buffer.
bool isBinary(const std::vector<unsigned char>& bytes) {
  return bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
}

// The part that both entry points share. It registers the callbacks, parses the bytes and reads
// the parsed model; a failure in the parser or a Failed from the reader comes back as a Failure
// that starts with the shown name.
Result<GltfModel> finish(Engine& engine, tinygltf::TinyGLTF& loader, FileAccess& access,
                         const std::vector<unsigned char>& bytes, const std::string& baseDir, const std::string& shown,
                         const std::string& name, const GltfLimits& limits) {
  // The loader keeps only the address of this local, so the parsing has to happen before this
  // function returns.
  int maxSide = limits.maxImageSide;
  loader.SetImageLoader(&loadImage, &maxSide);
  loader.SetFsCallbacks({&fileExists, &expandPath, &readWholeFile, &writeWholeFile, &access});
  tinygltf::Model gltf;
  std::string err, warn;
  const auto size = static_cast<unsigned>(bytes.size());
  const bool parsed =
      isBinary(bytes)
          ? loader.LoadBinaryFromMemory(&gltf, &err, &warn, bytes.data(), size, baseDir)
          : loader.LoadASCIIFromString(&gltf, &err, &warn, reinterpret_cast<const char*>(bytes.data()), size, baseDir);
  if (!parsed) {
    // A refusal names the file rule that was broken, so it is preferred to the parser's own text.
    // The warnings serve when the parser gave no error.
    const std::string reason = !access.refusal.empty() ? access.refusal : firstLines(err.empty() ? warn : err);
    return Failure{fmt::format("{}: not a glTF 2.0 model that can be read: {}", shown, reason)};
  }
  // A missing or refused image is only a warning to the parser: it leaves the image empty.
  try {
    return ModelReader(engine, gltf, name, limits).read();
  } catch (const Failed& failed) {
    std::string message = failed.message;
    // The reader sees only that an image is empty. The refusal kept from the parsing adds why it
    // could not be loaded.
    if (!access.refusal.empty()) message += " (" + access.refusal + ")";
    return Failure{fmt::format("{}: {}", shown, message)};
  }
}

}  // namespace

Result<GltfModel> loadGltfModel(Engine& engine, const std::string& path, const std::string& shown,
                                const std::string& name, const std::string& contentDir, const GltfLimits& limits) {
  const fs::path dir = fs::path(path).parent_path().lexically_normal();
  FileAccess access{dir.empty() ? fs::path(".") : dir, contentDir, limits.maxFileBytes, {}};
  // Comes before the disk is asked for the file, so a path that fails this check gets its message
  // and not "there is no such model file".
  if (auto inside = checkInsideFolder(contentDir, path, shown); !inside) return Failure{inside.error()};
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return Failure{fmt::format("{}: there is no such model file", shown)};
  std::vector<unsigned char> bytes;
  std::string err;
  // The model's own bytes are read here and not by the parser, which then gets them from memory
  // and opens only the further files the model names.
  if (!readWholeFile(&bytes, &err, path, &access)) return Failure{fmt::format("{}: {}", shown, firstLines(err))};
  tinygltf::TinyGLTF loader;
  return finish(engine, loader, access, bytes, access.modelDir.string(), shown, name, limits);
}

Result<GltfModel> readGltfModel(Engine& engine, const std::vector<unsigned char>& bytes, const std::string& shown,
                                const std::string& name, const GltfLimits& limits) {
  // The empty model folder makes allowed() turn down every file, so buffers and images have to be
  // embedded in the bytes.
  FileAccess access{{}, {}, limits.maxFileBytes, {}};
  tinygltf::TinyGLTF loader;
  return finish(engine, loader, access, bytes, "", shown, name, limits);
}

}  // namespace fernway
