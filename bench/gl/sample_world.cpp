/*
 * Fills a scene with a fixed outdoor view for a renderer to draw: rolling ground, trees and rocks,
 * sky, fog, a sun, a camera and a text panel. buildSampleWorld makes the meshes with the helpers
 * above it and puts the ground, trees and rocks in the scene through place. The ground mesh and
 * the placement of trees and rocks use the same height function, so the two must change together.
 * Nothing is random, so repeated runs give the same layout. Calling it twice on one scene would
 * add a second set of objects.
 */
#include "sample_world.hpp"

#include <cmath>
#include <memory>

#include "platform/render/camera.hpp"
#include "platform/render/renderers.hpp"
#include "platform/ui/canvas.hpp"
#include "shell/screen_fader.hpp"

namespace fernway::bench {

namespace {

// Stays within ±1.8, the sum of the two amplitudes.
float height(float x, float z) {
  return 1.2f * std::sin(x * 0.11f) * std::cos(z * 0.09f) + 0.6f * std::sin(x * 0.31f + z * 0.23f);
}

// Centred on the origin. With 96 cells over 240 units the step is 2.5 and the grid has 97 × 97 =
// 9,409 vertices.
std::shared_ptr<Mesh> ground(int cells, float size) {
  auto m = std::make_shared<Mesh>("Ground");
  const float step = size / static_cast<float>(cells);
  for (int j = 0; j <= cells; ++j) {
    for (int i = 0; i <= cells; ++i) {
      const float x = -size / 2 + static_cast<float>(i) * step, z = -size / 2 + static_cast<float>(j) * step;
      m->vertices.push_back({x, height(x, z), z});
      // Texture coordinates count cells, so a repeating texture would tile once per cell.
      m->uv.push_back({static_cast<float>(i), static_cast<float>(j)});
    }
  }
  // A row holds cells + 1 vertices, not cells: with 96 cells, at(2, 1) is 97 + 2 = 99.
  const auto at = [cells](int i, int j) { return static_cast<std::uint32_t>(j * (cells + 1) + i); };
  for (int j = 0; j < cells; ++j) {
    for (int i = 0; i < cells; ++i) {
      m->indices.insert(m->indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i + 1, j)});
    }
  }
  m->recalculateNormals();
  return m;
}

// A cone of `sides` around +Y from `y0` to the tip at `y1`.
void cone(Mesh& m, int sides, float radius, float y0, float y1, const Color& color) {
  // Sides do not share vertices, so each keeps a normal of its own and the cone looks faceted. The
  // base is left open.
  for (int s = 0; s < sides; ++s) {
    const float a0 = 6.2831853f * static_cast<float>(s) / static_cast<float>(sides);
    const float a1 = 6.2831853f * static_cast<float>(s + 1) / static_cast<float>(sides);
    // Taken before the insert, so the indices start at this side's first vertex even when the mesh
    // already holds other cones.
    const auto k = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.insert(m.vertices.end(), {{radius * std::sin(a0), y0, radius * std::cos(a0)}, {0, y1, 0},
                                         {radius * std::sin(a1), y0, radius * std::cos(a1)}});
    m.colors.insert(m.colors.end(), {color, color, color});
    m.indices.insert(m.indices.end(), {k, k + 1, k + 2});
  }
}

// Three cones in one mesh, 20 triangles and 60 vertices. Their height ranges overlap, so the lower
// foliage covers the trunk's tip and no gap shows.
std::shared_ptr<Mesh> tree() {
  auto m = std::make_shared<Mesh>("Tree");
  cone(*m, 6, 0.25f, 0.0f, 1.6f, {0.45f, 0.32f, 0.22f});
  cone(*m, 7, 1.5f, 1.0f, 3.6f, {0.20f, 0.45f, 0.25f});
  cone(*m, 7, 1.1f, 2.4f, 4.6f, {0.24f, 0.52f, 0.28f});
  m->recalculateNormals();
  return m;
}

std::shared_ptr<Mesh> rock() {
  auto m = std::make_shared<Mesh>("Rock");
  cone(*m, 5, 0.9f, -0.2f, 0.8f, {0.55f, 0.55f, 0.58f});
  m->recalculateNormals();
  return m;
}

// Mesh and material are shared between the objects, not copied, so a later change to either shows
// on all that use it.
void place(Scene& scene, const char* name, const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<Material>& mat,
           const Vec3& position, float yaw, float scale) {
  SceneObject& o = scene.createObject(name);
  o.transform().setPosition(position);
  o.transform().setEulerAngles({0, yaw, 0});
  o.transform().setLocalScale(Vec3(scale));
  o.addComponent<MeshFilter>().sharedMesh = mesh;
  o.addComponent<MeshRenderer>().sharedMaterial = mat;
}

}  // namespace

void buildSampleWorld(Scene& scene) {
  auto sky = std::make_shared<Material>(Shader::find("Skybox/Gradient"), "Sky");
  sky->setColor("_TopColor", {0.33f, 0.55f, 0.85f});
  sky->setColor("_HorizonColor", {0.86f, 0.84f, 0.76f});
  sky->setColor("_BottomColor", {0.55f, 0.60f, 0.55f});
  sky->setColor("_SunColor", {1.0f, 0.93f, 0.8f});
  RenderSettings& settings = scene.createObject("RenderSettings").addComponent<RenderSettings>();
  settings.skybox = sky;
  settings.fog = true;
  settings.fogDensity = 0.012f;
  settings.fogColor = {0.80f, 0.82f, 0.80f};
  settings.ambientLight = {0.42f, 0.45f, 0.50f};

  SceneObject& sun = scene.createObject("Sun");
  sun.transform().setEulerAngles({40, 30, 0});
  Light& light = sun.addComponent<Light>();
  light.color = {1.0f, 0.95f, 0.86f};
  light.intensity = 0.85f;

  SceneObject& head = scene.createObject("Head");
  head.setTag("MainCamera");
  head.transform().setPosition({0, 1.7f, -12});
  head.transform().setEulerAngles({6, 0, 0});
  Camera& camera = head.addComponent<Camera>();
  // The farthest ground corner is about 178 units from the camera, so the far plane cuts off none
  // of the world.
  camera.farClipPlane = 400.0f;
  head.addComponent<VRFadeScript>();

  auto groundMat = std::make_shared<Material>(Shader::find("Standard"), "Grass");
  groundMat->setColor({0.47f, 0.62f, 0.36f});
  place(scene, "Ground", ground(96, 240.0f), groundMat, Vec3(0.0f), 0.0f, 1.0f);

  // Has no colour set here; browns, greens and greys come from the vertex colours that cone
  // writes.
  auto vertexColoured = std::make_shared<Material>(Shader::find("Standard"), "Foliage");
  const auto treeMesh = tree();
  const auto rockMesh = rock();
  for (int i = 0; i < 120; ++i) {
    // A golden-angle spiral keeps the spacing even without a random source.
    const float r = 6.0f + 2.2f * std::sqrt(static_cast<float>(i)) * 4.0f;
    // Radii run from 6 at i = 0 to about 102 at i = 119, inside the ground's half-width of 120.
    const float a = static_cast<float>(i) * 2.39996f;
    const float x = r * std::sin(a), z = r * std::cos(a);
    const bool isRock = i % 4 == 3;
    // Every fourth object is a rock, 30 against 90 trees. For i = 7: a rock, yaw 259, scale 0.8.
    // The 0.1 drop sinks the base a little, so it shows less of a gap on a slope.
    place(scene, isRock ? "Rock" : "Tree", isRock ? rockMesh : treeMesh, vertexColoured,
          {x, height(x, z) - 0.1f, z}, static_cast<float>(i * 37 % 360), isRock ? 0.6f + 0.1f * static_cast<float>(i % 5) : 0.8f + 0.08f * static_cast<float>(i % 6));
  }

  SceneObject& canvas = scene.createObject("Panel");
  canvas.transform().setPosition({0, 2.2f, -6});
  // Lets the children be laid out in canvas units: the 300 × 80 quad becomes 3 × 0.8 world units,
  // and the 280 × 70 text box fits inside it.
  canvas.transform().setLocalScale(Vec3(0.01f));
  canvas.addComponent<Canvas>();
  auto panelMat = std::make_shared<Material>(Shader::find("Unlit/TransparentColor"), "Panel");
  panelMat->setColor({0.10f, 0.14f, 0.16f, 0.7f});
  SceneObject& back = scene.createObject("Back", &canvas.transform());
  back.transform().setLocalPosition(Vec3(0.0f));
  back.transform().setLocalScale(Vec3(1.0f));
  auto quad = std::make_shared<Mesh>("Quad");
  quad->vertices = {{-150, -40, 0}, {-150, 40, 0}, {150, 40, 0}, {150, -40, 0}};
  // Wound so that the cross product points along -Z, towards the camera at z = -12.
  quad->indices = {0, 1, 2, 0, 2, 3};
  quad->recalculateNormals();
  back.addComponent<MeshFilter>().sharedMesh = quad;
  back.addComponent<MeshRenderer>().sharedMaterial = panelMat;
  SceneObject& label = scene.createObject("Label", &canvas.transform());
  label.transform().setLocalPosition(Vec3(0.0f));
  label.transform().setLocalScale(Vec3(1.0f));
  Text& text = label.addComponent<Text>();
  text.text = "Meadow";
  text.fontSize = 40;
  text.color = {0.95f, 0.95f, 0.9f};
  text.size = {280, 70};
}

}  // namespace fernway::bench
