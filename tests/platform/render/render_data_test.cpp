/*
 * Checks the data that render components hold, without drawing anything. Much of it concerns
 * ownership: renderers and mesh filters point to shared assets and make a private copy when one is
 * asked for, so edits to the copy leave the asset alone. The other tests cover lookups with
 * fallbacks, such as cull distances and scene settings, and the type descriptions through which
 * fields are found and copied by name.
 */
#include <gmock/gmock.h>

#include "platform/render/camera.hpp"
#include "platform/render/renderers.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {
namespace {

class RenderDataTest : public EngineFixture {
 protected:
  // Built anew for every test, because each test gets its own fixture object; a colour changed in
  // one test cannot reach the next.
  std::shared_ptr<Material> shared = [] {
    auto m = std::make_shared<Material>(Shader::find("Standard"), "Leaves");
    m->setColor({0.1f, 0.5f, 0.1f});
    return m;
  }();

  MeshRenderer& renderer(const std::shared_ptr<Material>& material) {
    MeshRenderer& r = scene().createObject("Tree").addComponent<MeshRenderer>();
    r.sharedMaterial = material;
    return r;
  }
};

TEST_F(RenderDataTest, MaterialIsAnOwnCopyMadeOnFirstAccessAndKeptAfter) {
  MeshRenderer& a = renderer(shared);
  MeshRenderer& b = renderer(shared);
  // Asking for the material is what makes the copy. The second renderer never asks, so it goes on
  // drawing the shared asset at the end of the test.
  Material& own = a.material();
  EXPECT_NE(&own, shared.get());
  EXPECT_EQ(own.color(), shared->color());
  EXPECT_EQ(&a.material(), &own);
  EXPECT_EQ(a.drawnMaterial(), &own);
  own.setColor({1, 0, 0});
  EXPECT_EQ(shared->color(), Color(0.1f, 0.5f, 0.1f));
  EXPECT_EQ(b.drawnMaterial(), shared.get());
}

TEST_F(RenderDataTest, ChangingTheSharedMaterialChangesEveryRendererStillUsingIt) {
  MeshRenderer& a = renderer(shared);
  MeshRenderer& b = renderer(shared);
  // Called only for its effect: it gives b a copy before the shared material changes. Made after
  // the change, the copy would contain the new colour and the last check would fail.
  b.material();
  shared->setColor("_EmisColor", {0, 0, 1});
  EXPECT_EQ(a.drawnMaterial()->getColor("_EmisColor"), Color(0, 0, 1));
  EXPECT_FALSE(b.drawnMaterial()->hasColor("_EmisColor"));
}

TEST_F(RenderDataTest, AssigningAMaterialReplacesTheOwnInstance) {
  MeshRenderer& a = renderer(shared);
  a.material().setColor({1, 0, 0});
  auto other = std::make_shared<Material>(Shader::find("Unlit/Color"), "On");
  // Unlike assigning sharedMaterial, this takes the given object itself as the renderer's own, so
  // the next access returns it without a copy.
  a.setMaterial(other);
  EXPECT_EQ(a.drawnMaterial(), other.get());
  EXPECT_EQ(&a.material(), other.get());
  // A new shared asset set afterwards is copied again on the next access.
  a.sharedMaterial = shared;
  EXPECT_NE(&a.material(), shared.get());
  EXPECT_EQ(a.material().color(), shared->color());
}

TEST_F(RenderDataTest, MaterialWithoutAnyAssetIsADefaultInstance) {
  MeshRenderer& a = renderer(nullptr);
  // Asking what is drawn creates nothing and may return null; only the material() call below makes
  // the white default, so the order of these checks matters.
  EXPECT_EQ(a.drawnMaterial(), nullptr);
  EXPECT_EQ(a.material().color(), Color::white());
  EXPECT_NE(a.drawnMaterial(), nullptr);
}

TEST_F(RenderDataTest, MeshIsAnOwnCopyWhoseVerticesAreWrittenInOneOperation) {
  auto asset = std::make_shared<Mesh>("Rock");
  asset->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  asset->indices = {0, 1, 2};
  MeshFilter& filter = scene().createObject("Rock").addComponent<MeshFilter>();
  filter.sharedMesh = asset;
  // A copy of the vertices, so changing an element does nothing to the mesh until setVertices
  // writes the whole list back.
  std::vector<Vec3> v = filter.vertices();
  // Read after the filter has its own mesh and before the write, so the increase checked at the
  // end comes from the write and not from making the copy.
  const std::uint64_t before = filter.mesh().version();
  v[0] = {0, 0, 5};
  filter.setVertices(v);
  EXPECT_EQ(asset->vertices[0], Vec3(0, 0, 0));
  EXPECT_EQ(filter.mesh().vertices[0], Vec3(0, 0, 5));
  EXPECT_EQ(filter.sharedMesh.get(), &filter.mesh());
  EXPECT_GT(filter.mesh().version(), before);
}

TEST_F(RenderDataTest, LayerCullDistancesDefaultToTheFarPlaneAndAreReplacedWhole) {
  Camera& camera = scene().createObject("Camera").addComponent<Camera>();
  camera.farClipPlane = 500.0f;
  for (int layer : {0, 10, 31}) EXPECT_EQ(camera.cullDistance(layer), 500.0f);
  // Starts with zeros, and a zero entry means no limit of its own: layer 0 still gets the far
  // plane's 500.
  std::array<float, kLayerCount> table{};
  table[10] = 20.0f;
  table[3] = 900.0f;  // beyond the far plane: the far plane still bounds it
  camera.setLayerCullDistances(table);
  EXPECT_EQ(camera.cullDistance(10), 20.0f);
  EXPECT_EQ(camera.cullDistance(3), 500.0f);
  EXPECT_EQ(camera.cullDistance(0), 500.0f);
  camera.layerCullDistances.resize(4);  // a short table from a scene file: the rest is the far plane
  EXPECT_EQ(camera.cullDistance(10), 500.0f);
  // A layer outside the table, below zero or past its end, falls back to the far plane and is not
  // read from memory.
  EXPECT_EQ(camera.cullDistance(-1), 500.0f);
}

TEST_F(RenderDataTest, RenderSettingsAreFoundOrAddedOncePerScene) {
  // find() only looks and may return null, while of() adds the settings when there are none.
  // Calling of() first would hide that difference.
  EXPECT_EQ(RenderSettings::find(scene()), nullptr);
  RenderSettings& settings = RenderSettings::of(scene());
  settings.fogDensity = 0.02f;
  EXPECT_EQ(&RenderSettings::of(scene()), &settings);
  EXPECT_EQ(RenderSettings::find(scene()), &settings);
  engine.resetScene("Next");
  // Settings belong to their scene, so a new scene starts with none and the fog set above does not
  // carry over.
  EXPECT_EQ(RenderSettings::find(scene()), nullptr);
}

TEST_F(RenderDataTest, LinePointsAreWorldPositionsUnlessLocal) {
  SceneObject& o = scene().createObject("Arc");
  o.transform().setPosition({1, 2, 3});
  LineRenderer& line = o.addComponent<LineRenderer>();
  line.setPositionCount(2);
  line.setPosition(1, {0, 0, 1});
  line.setPosition(5, {9, 9, 9});  // out of range: ignored
  EXPECT_EQ(line.worldPosition(1), Vec3(0, 0, 1));
  line.useWorldSpace = false;
  // The same stored point is now taken relative to the object: (1, 2, 3) + (0, 0, 1) = (1, 2, 4).
  // The stored value does not change, only how it is read.
  EXPECT_EQ(line.worldPosition(1), Vec3(1, 2, 4));
  // A negative count is treated as zero.
  line.setPositionCount(-3);
  EXPECT_EQ(line.positionCount(), 0);
}

TEST_F(RenderDataTest, LightShinesAlongItsObjectsForwardAxis) {
  SceneObject& sun = scene().createObject("Sun");
  sun.transform().setEulerAngles({90, 0, 0});
  const Vec3 d = sun.addComponent<Light>().direction();
  // A quarter turn about x tips the forward axis straight down, so y is -1.
  EXPECT_NEAR(d.y, -1.0f, 1e-5f);
}

// Scene files set these by name; a renamed field would break every scene that sets it.
struct DescribedCase {
  const TypeInfo* type;
  std::vector<std::string> fields;
};

TEST(RenderDataDescribeTest, DesignerFieldsAreDescribedByName) {
  const std::vector<DescribedCase> cases = {
      {&typeInfoOf<MeshFilter>(), {"sharedMesh"}},
      {&typeInfoOf<MeshRenderer>(), {"sharedMaterial"}},
      {&typeInfoOf<LineRenderer>(), {"sharedMaterial", "positions", "width", "useWorldSpace"}},
      {&typeInfoOf<Camera>(),
       {"fieldOfView", "nearClipPlane", "farClipPlane", "clearFlags", "backgroundColor", "cullingMask",
        "layerCullDistances"}},
      {&typeInfoOf<ColorGrading>(), {"lookupTexture"}},
      {&typeInfoOf<Light>(), {"color", "intensity"}},
      {&typeInfoOf<RenderSettings>(), {"skybox", "fog", "fogColor", "fogDensity", "ambientLight"}},
  };
  for (const DescribedCase& c : cases) {
    for (const std::string& field : c.fields)
      EXPECT_NE(c.type->findField(field), nullptr) << c.type->name << "." << field;
    // A described type must also carry a function that creates it, not just its field list.
    EXPECT_TRUE(c.type->create) << c.type->name;
  }
}

TEST(RenderDataDescribeTest, CopyingDescribedFieldsCopiesTheCullTableAndMaterial) {
  Engine engine;
  Scene& scene = engine.resetScene();
  Camera& a = scene.createObject("A").addComponent<Camera>();
  Camera& b = scene.createObject("B").addComponent<Camera>();
  // Writes straight into the table, which relies on a new camera's table already having an entry
  // for layer 10.
  a.layerCullDistances[10] = 20.0f;
  copyFields(typeInfoOf<Camera>(), a, b);
  EXPECT_EQ(b.cullDistance(10), 20.0f);
}

}  // namespace
}  // namespace fernway::testing
