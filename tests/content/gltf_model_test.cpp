/*
 * Checks how glTF models are read, placed in scenes, animated and refused. A sample model kept as
 * JSON sections and raw numbers is written to a temporary folder, then loaded either directly or
 * through an assets file. The good sample shows that data is mirrored onto the engine's axes and
 * that clips and skins move objects once frames run. A table of small edits then spoils the sample
 * one way at a time and names the error expected for each. The last tests use the models in the
 * source tree's content folder, cut short or whole.
 */
#include "content/gltf_model.hpp"

#include <gmock/gmock.h>
#include <stb_image_write.h>

#include <cstring>
#include <functional>

#include <fmt/format.h>

#include "content_fixture.hpp"
#include "platform/anim/clip_player.hpp"
#include "platform/anim/skinned_mesh.hpp"
#include "platform/render/renderers.hpp"
#include "testing/case_name.hpp"

namespace fernway::testing {
namespace {

using ::testing::HasSubstr;

// A small model written as models/Sample.gltf with its buffer (Sample.bin) and image (Sample.png):
// a triangle with normals, UVs, tangents and colours under a parent node, a material with every
// map, and an animation that moves the child. Each section of the JSON can be replaced, and the
// buffer's bytes changed, to make a broken file.
struct SampleModel {
  // The accessors below depend on this order and these counts. At four bytes a float, positions
  // start at byte 0, normals at 36, UVs at 72, tangents at 96, colours at 144, times at 192 and
  // translations at 200, which ends the block at 224. Adding or moving a value means changing
  // those offsets.
  std::vector<float> floats = {
      // positions
      0, 0, 0, 1, 0, 0, 0, 1, 0,
      // normals
      0, 0, 1, 0, 0, 1, 0, 0, 1,
      // uvs
      0, 0, 1, 0, 0, 1,
      // tangents
      1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1,
      // colours
      1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1,
      // animation: times, then translations
      0, 1, 0, 0, 0, 0, 2, 0};
  // Three indices of two bytes take 6 bytes and the fourth brings them to 8, so the buffer ends at
  // 232, as "buffers" declares, and the skin's floats can follow on a four-byte boundary.
  std::vector<std::uint16_t> indices = {0, 1, 2, 0};  // the last pads to four bytes
  // Keyed by the section's name in the file, so a test breaks one part by overwriting or editing
  // its text. Sections refer to each other by position: the mesh uses accessors 0 to 5, the
  // animation 6 and 7.
  std::map<std::string, std::string> sections = {
      {"buffers", R"([{"uri": "Sample.bin", "byteLength": 232}])"},
      {"bufferViews",
       R"([{"buffer": 0, "byteOffset": 0, "byteLength": 224}, {"buffer": 0, "byteOffset": 224, "byteLength": 8}])"},
      {"accessors", R"([
        {"bufferView": 0, "byteOffset": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0,0,0], "max": [1,1,0]},
        {"bufferView": 0, "byteOffset": 36, "componentType": 5126, "count": 3, "type": "VEC3"},
        {"bufferView": 0, "byteOffset": 72, "componentType": 5126, "count": 3, "type": "VEC2"},
        {"bufferView": 0, "byteOffset": 96, "componentType": 5126, "count": 3, "type": "VEC4"},
        {"bufferView": 0, "byteOffset": 144, "componentType": 5126, "count": 3, "type": "VEC4"},
        {"bufferView": 1, "byteOffset": 0, "componentType": 5123, "count": 3, "type": "SCALAR"},
        {"bufferView": 0, "byteOffset": 192, "componentType": 5126, "count": 2, "type": "SCALAR", "min": [0], "max": [1]},
        {"bufferView": 0, "byteOffset": 200, "componentType": 5126, "count": 2, "type": "VEC3"}])"},
      {"meshes", R"([{"name": "Leaf", "primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2,
        "TANGENT": 3, "COLOR_0": 4}, "indices": 5, "material": 0}]}])"},
      {"materials", R"([{"name": "Glow", "pbrMetallicRoughness": {"baseColorFactor": [0.5, 0.6, 0.7, 1],
        "baseColorTexture": {"index": 0}, "metallicFactor": 0.25, "roughnessFactor": 0.75,
        "metallicRoughnessTexture": {"index": 0}}, "normalTexture": {"index": 0, "scale": 0.5},
        "occlusionTexture": {"index": 0, "strength": 0.8}, "emissiveTexture": {"index": 0},
        "emissiveFactor": [1, 0.5, 0.25], "extensions": {"KHR_materials_emissive_strength": {"emissiveStrength": 4}}}])"},
      {"textures", R"([{"source": 0}])"},
      {"images", R"([{"uri": "Sample.png"}])"},
      {"nodes", R"([{"name": "Stand", "translation": [1, 2, 3], "children": [1]},
        {"name": "Leaf", "mesh": 0, "rotation": [0, 0.7071068, 0, 0.7071068]}])"},
      {"scenes", R"([{"nodes": [0]}])"},
      {"animations", R"([{"name": "Sway", "samplers": [{"input": 6, "output": 7}],
        "channels": [{"sampler": 0, "target": {"node": 1, "path": "translation"}}]}])"},
  };

  // Each value is pasted in as it stands, without parsing, so that malformed text reaches the
  // loader unchanged. The head already has members, which is why each section can start with a
  // comma.
  std::string json() const {
    std::string out = R"({"asset": {"version": "2.0"}, "scene": 0)";
    for (const auto& [key, value] : sections) out += fmt::format(R"(, "{}": {})", key, value);
    return out + "}";
  }

  // Lays out floats, indices and skin data in the order the buffer views expect. The skin part is
  // empty until addSkin has run.
  std::string bin() const {
    std::string out(floats.size() * 4 + indices.size() * 2, '\0');
    std::memcpy(out.data(), floats.data(), floats.size() * 4);
    std::memcpy(out.data() + floats.size() * 4, indices.data(), indices.size() * 2);
    return out + skinBytes;
  }

  // Hangs the triangle on two bones: its first two corners on the root node, the third on a bone
  // of its own; both bound where they stand (identity inverse bind matrices). The weights,
  // matrices and bone numbers follow the buffer's first 232 bytes.
  void addSkin(std::uint8_t thirdCornersBone = 1) {
    // Four weights a corner, all of it on the first, so each corner follows exactly one bone and
    // its expected position is easy to work out.
    const float weights[] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    float matrices[32] = {};
    // Steps of 5 hit elements 0, 5, 10 and 15, the diagonal of a 4 by 4 matrix; the second matrix
    // starts at 16.
    for (int m = 0; m < 2; ++m)
      for (int d = 0; d < 4; ++d) matrices[m * 16 + d * 5] = 1.0f;
    // Four bone numbers a corner, of which only the first has weight. They are positions in the
    // skin's joint list, not node numbers, so with two joints only 0 and 1 are valid.
    const std::uint8_t bones[] = {0, 0, 0, 0, 0, 0, 0, 0, thirdCornersBone, 0, 0, 0};
    // The three parts take 48, 128 and 12 bytes, 188 together, which is where the accessor offsets
    // 0, 48 and 176 and the new buffer length of 232 + 188 = 420 come from.
    skinBytes.assign(reinterpret_cast<const char*>(weights), sizeof weights);
    skinBytes.append(reinterpret_cast<const char*>(matrices), sizeof matrices);
    skinBytes.append(reinterpret_cast<const char*>(bones), sizeof bones);
    sections["buffers"] = R"([{"uri": "Sample.bin", "byteLength": 420}])";
    sections["bufferViews"] = R"([{"buffer": 0, "byteOffset": 0, "byteLength": 224}, {"buffer": 0, "byteOffset": 224,
      "byteLength": 8}, {"buffer": 0, "byteOffset": 232, "byteLength": 188}])";
    std::string& accessors = sections["accessors"];
    // Reopens the JSON array so that three more accessors can follow as numbers 8, 9 and 10:
    // weights, matrices and bone numbers. It relies on the section's text ending with the bracket.
    accessors.pop_back();  // the closing bracket
    accessors += R"(,
        {"bufferView": 2, "byteOffset": 0, "componentType": 5126, "count": 3, "type": "VEC4"},
        {"bufferView": 2, "byteOffset": 48, "componentType": 5126, "count": 2, "type": "MAT4"},
        {"bufferView": 2, "byteOffset": 176, "componentType": 5121, "count": 3, "type": "VEC4"}])";
    // Replaces the whole mesh: the new primitive names no material, which lets the materials
    // section go below.
    sections["meshes"] = R"([{"name": "Leaf", "primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1,
      "JOINTS_0": 10, "WEIGHTS_0": 8}, "indices": 5}]}])";
    // The bone is a sibling of the mesh's node, and no node has a transform of its own, so the
    // model starts out exactly as it was bound.
    sections["nodes"] = R"([{"name": "Stand", "children": [1, 2]}, {"name": "Leaf", "mesh": 0, "skin": 0},
      {"name": "Bone"}])";
    // Joint 0 is node 0, the stand, and joint 1 is node 2, the bone.
    sections["skins"] = R"([{"joints": [0, 2], "inverseBindMatrices": 9}])";
    // The animation moved node 1, which now carries the skinned mesh; without it only the bones
    // decide where the corners go.
    sections.erase("animations");
    sections.erase("materials");
  }

  // The skin's data, which bin() puts after the indices; empty for a model without a skin.
  std::string skinBytes;
};

// Gives the tests two ways in: load() calls the model loader directly and returns its result,
// while loadAssets() goes through an assets file and returns the problems it reports.
class GltfModelTest : public ContentFixture {
 protected:
  // The buffer's bytes come separately from the model, so that a test can cut or change them while
  // the JSON still describes the whole buffer.
  void writeModel(const SampleModel& model, const std::string& bin) {
    write("models/Sample.gltf", model.json());
    write("models/Sample.bin", bin);
    const unsigned char pixels[] = {255, 128, 64, 255, 10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255};
    std::filesystem::create_directories(dir / "models");
    // The 8 is the length of a row: two pixels of four bytes. A failed ASSERT here leaves only
    // this helper, not the test that called it.
    ASSERT_TRUE(stbi_write_png((dir / "models/Sample.png").c_str(), 2, 2, 4, pixels, 8));
  }

  // "Sample" becomes the prefix of the names of what is loaded, as in "Sample.Leaf".
  Result<GltfModel> load(const std::string& file = "models/Sample.gltf") {
    return loadGltfModel(engine, (dir / file).string(), file, "Sample", dir.string());
  }

  // What the assets file naming `file` as a model says; empty when it loaded.
  std::string loadAssets(const std::string& file, const std::string& contentDir) {
    ContentProblems problems;
    YAML::Node doc;
    // Doubled braces are fmt's way to write a single one, so the line reads {name: Sample, file:
    // ...}.
    const std::string text = fmt::format("models:\n  - {{name: Sample, file: {}}}\n", file);
    if (parseYaml(text, "assets.yaml", doc, problems))
      assets->loadDefinitions(doc, "assets.yaml", contentDir, problems);
    return problems.message();
  }
};

// Follows one file through all its sections, in the order geometry, material, objects, animation.
// The expected values are the sample's own with the x axis turned over.
TEST_F(GltfModelTest, ReadsMeshesMaterialsNodesAndAnimations) {
  SampleModel sample;
  writeModel(sample, sample.bin());
  auto loaded = load();
  ASSERT_TRUE(loaded) << loaded.error();
  const GltfModel& model = loaded.value();

  ASSERT_EQ(model.meshes.size(), 1u);
  const Mesh& leaf = *model.meshes[0];
  EXPECT_EQ(leaf.name(), "Sample.Leaf");
  // Mirrored onto our axes: x turns over, and with it each triangle's winding and the tangents.
  EXPECT_EQ(leaf.vertices, (std::vector<Vec3>{{0, 0, 0}, {-1, 0, 0}, {0, 1, 0}}));
  EXPECT_EQ(leaf.indices, (std::vector<std::uint32_t>{0, 2, 1}));
  EXPECT_EQ(leaf.uv[1], Vec2(1, 0));
  EXPECT_EQ(leaf.colors[1], Color(0, 1, 0, 1));
  // Both signs must change together. The bitangent is the cross product of normal and tangent
  // times w: before, (0,0,1) x (1,0,0) times 1 gives (0,1,0); after, (0,0,1) x (-1,0,0) times -1
  // gives (0,1,0) again. Turning only x over would flip the normal map's green direction.
  EXPECT_EQ(leaf.tangents[0], Vec4(-1, 0, 0, -1));
  // With the indices 0, 2, 1 the edges are (0,1,0) and (-1,0,0), whose cross product is (0,0,1),
  // the same way as the normal. Mirroring x without swapping two indices would give (0,0,-1).
  const Vec3 face = glm::cross(leaf.vertices[leaf.indices[1]] - leaf.vertices[leaf.indices[0]],
                               leaf.vertices[leaf.indices[2]] - leaf.vertices[leaf.indices[0]]);
  EXPECT_GT(glm::dot(face, leaf.normals[0]), 0.0f) << "the winding no longer agrees with the normals";

  ASSERT_EQ(model.materials.size(), 1u);
  const Material& glow = *model.materials[0];
  EXPECT_EQ(glow.color(), Color(0.5f, 0.6f, 0.7f, 1.0f));
  EXPECT_FLOAT_EQ(glow.getFloat("_Metallic"), 0.25f);
  EXPECT_FLOAT_EQ(glow.getFloat("_Roughness"), 0.75f);
  EXPECT_FLOAT_EQ(glow.getFloat("_NormalScale"), 0.5f);
  EXPECT_FLOAT_EQ(glow.getFloat("_OcclusionStrength"), 0.8f);
  // The factor (1, 0.5, 0.25) is multiplied by the strength of 4, and the result is not clamped to
  // 1.
  EXPECT_EQ(glow.getColor("_EmisColor"), Color(4.0f, 2.0f, 1.0f, 1.0f)) << "the emissive strength lifts it above white";
  // The sample points all five maps at texture 0, so each slot must hold the same image, two
  // pixels wide.
  for (const char* map : {"_MainTex", "_BumpMap", "_MetallicRoughnessMap", "_OcclusionMap", "_EmissionMap"}) {
    ASSERT_TRUE(glow.getTexture(map)) << map;
    EXPECT_EQ(glow.getTexture(map)->width(), 2) << map;
  }
  ASSERT_EQ(model.textures.size(), 1u) << "one image is one texture, however many maps use it";
  EXPECT_EQ(model.textures[0]->rgba()[0], 255);

  // The nodes as objects under the template's root; the animated one plays its clip.
  const SceneObject& root = model.model->root();
  // The template has a root of its own, and the file's scene nodes hang below it, so even a file
  // with one top node gets an extra level.
  ASSERT_EQ(root.transform().children().size(), 1u);
  const SceneObject& stand = root.transform().children()[0]->object();
  EXPECT_EQ(stand.name(), "Stand");
  // The file says (1, 2, 3); a node's position is mirrored in x just as the vertices are.
  EXPECT_EQ(stand.transform().localPosition(), Vec3(-1, 2, 3));
  ASSERT_EQ(stand.transform().children().size(), 1u);
  const SceneObject& leafObject = stand.transform().children()[0]->object();
  EXPECT_EQ(leafObject.name(), "Leaf");
  ASSERT_TRUE(leafObject.getComponent<MeshFilter>());
  EXPECT_EQ(leafObject.getComponent<MeshFilter>()->sharedMesh, model.meshes[0]);
  EXPECT_EQ(leafObject.getComponent<MeshRenderer>()->sharedMaterial, model.materials[0]);
  // A quarter turn about y; mirrored, it turns the other way.
  EXPECT_NEAR(std::abs(glm::dot(leafObject.transform().localRotation(), fromEuler({0, -90, 0}))), 1.0f, 1e-5f);
  // The player sits on the node that the channel targets, not on the root.
  const ClipPlayer* player = leafObject.getComponent<ClipPlayer>();
  ASSERT_TRUE(player);
  ASSERT_TRUE(player->clip);
  EXPECT_TRUE(player->playAutomatically);
  EXPECT_TRUE(player->clip->loop);
  EXPECT_FLOAT_EQ(player->clip->length(), 1.0f);
  // The curve's last key, at time 1. Its x is 0, so mirroring leaves the value as the file has it.
  EXPECT_EQ(player->clip->curves()[0].sample(1.0f), Vec3(0, 2, 0));
}

// Goes through both ways of using a model: named as a template in a scene's text, where the tree
// of nodes must be found by path, and copied straight into the running world, where its clip must
// play.
TEST_F(GltfModelTest, AScenePlacesAModelAndItsAnimationPlays) {
  SampleModel sample;
  writeModel(sample, sample.bin());
  ASSERT_EQ(loadAssets("models/Sample.gltf", dir.string()), "");
  Scene placed(engine, "S", 0);
  ASSERT_EQ(read(R"(objects:
  - template: Sample
    name: Plant
    position: [0, 0, 5]
)",
                 placed),
            "");
  const SceneObject* inScene = placed.findPath("Plant/Stand/Leaf");
  ASSERT_TRUE(inScene);
  EXPECT_TRUE(inScene->getComponent<MeshRenderer>());

  // A copy in the running world sways as the file's animation says.
  SceneObject& copy = engine.instantiate(assets->get<Template>("Sample")->root(), Vec3(0.0f), Quat(1, 0, 0, 0));
  Transform* stand = copy.transform().find("Stand");
  // The pointers are checked here because the next line follows them.
  ASSERT_TRUE(stand && stand->find("Leaf"));
  SceneObject* leaf = &stand->find("Leaf")->object();
  // The clip was never started by hand. The y runs from 0 to 2 in one second, so after half a
  // second it should be near 1; the tolerance leaves room for the frame step.
  runFor(0.5);
  EXPECT_NEAR(leaf->transform().localPosition().y, 1.0f, 0.1f) << "halfway through its sway";
}

// Moves one bone and follows the corners in world space. Comparing there, rather than in the
// mesh's own space, keeps the test independent of where the skinned object itself stands.
TEST_F(GltfModelTest, ASkinBendsItsMeshWithItsBones) {
  SampleModel sample;
  sample.addSkin();
  writeModel(sample, sample.bin());
  auto loaded = load();
  ASSERT_TRUE(loaded) << loaded.error();
  ASSERT_EQ(loaded.value().skins.size(), 1u);
  // Placed at z = 4 without rotation (the quaternion's first number is w), so the expected
  // positions are the mirrored corners with 4 added to z.
  SceneObject& copy = engine.instantiate(loaded.value().model->root(), Vec3(0, 0, 4), Quat(1, 0, 0, 0));
  Transform* stand = copy.transform().find("Stand");
  ASSERT_TRUE(stand && stand->find("Leaf") && stand->find("Bone"));
  const SceneObject& leaf = stand->find("Leaf")->object();
  ASSERT_TRUE(leaf.getComponent<SkinnedMesh>());
  stand->find("Bone")->setLocalPosition({0, 1, 0});
  // The bone's new position shows in the mesh only once a frame has run.
  runFrames(1);
  // This reference is read again after the bone is destroyed, so the skin has to keep updating the
  // same mesh rather than put a new one in its place.
  const Mesh& bent = leaf.getComponent<MeshFilter>()->mesh();
  const Mat4 toWorld = leaf.transform().localToWorldMatrix();
  // Uses a matrix taken once, which holds because neither the leaf nor its parent moves during the
  // test.
  const auto world = [&](std::size_t i) { return Vec3(toWorld * Vec4(bent.vertices[i], 1.0f)); };
  EXPECT_NEAR(glm::distance(world(0), Vec3(0, 0, 4)), 0.0f, 1e-5f) << "a corner on the unmoved root stays";
  EXPECT_NEAR(glm::distance(world(1), Vec3(-1, 0, 4)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(world(2), Vec3(0, 2, 4)), 0.0f, 1e-5f) << "the corner on the moved bone goes with it";

  // A bone that is gone leaves its corner where it was modelled.
  engine.destroy(stand->find("Bone")->object());
  runFrames(2);
  EXPECT_NEAR(glm::distance(world(2), Vec3(0, 1, 4)), 0.0f, 1e-5f);
}

// One way to spoil the sample, with a piece of the message that must come back.
struct Broken {
  const char* name;
  // Gets the bytes after they were built from the sample. An edit to the model that changes the
  // buffer has no effect on them unless the function builds them again.
  std::function<void(SampleModel&, std::string& bin)> spoil;
  const char* says;
};

// The fixture is a test class already, so the parameter comes in through the interface class;
// TestWithParam would bring in a second copy of the test base.
class BrokenGltfTest : public GltfModelTest, public ::testing::WithParamInterface<Broken> {};

// The steps must keep their order: build the bytes, spoil them, then write the files. The message
// has to name the model as well as the cause, since an assets file may list many.
TEST_P(BrokenGltfTest, IsRefusedWithItsPathAndWhy) {
  SampleModel sample;
  std::string bin = sample.bin();
  GetParam().spoil(sample, bin);
  writeModel(sample, bin);
  // Files a model must not reach.
  write("outside.png", "not an image either");
  // outside.png really exists one folder above the model, so the case that reaches for it is
  // refused for where the path leads and not because nothing is there.
  const auto loaded = load();
  ASSERT_FALSE(loaded) << "a broken model loaded";
  EXPECT_THAT(loaded.error(), HasSubstr("models/Sample.gltf"));
  EXPECT_THAT(loaded.error(), HasSubstr(GetParam().says));
}

// Each case breaks one thing, so that the expected message can have only that cause. In
// truncated_buffer the JSON still promises 232 bytes while 120 are left. In index_out_of_range
// byte 228 is the low byte of the third index, as indices start at 224 and take two bytes each;
// the mesh has only vertices 0 to 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenGltfTest,
    ::testing::Values(
        Broken{"truncated_buffer", [](SampleModel&, std::string& bin) { bin.resize(120); }, "File size mismatch"},
        Broken{"accessor_past_its_view",
               [](SampleModel& m, std::string&) {
                 // The search text with VEC2 matches only the UV accessor, and the 10 characters
                 // replaced are the count. Thirty pairs of floats take 240 bytes, which from
                 // offset 72 runs to 312 in a view of 224.
                 m.sections["accessors"].replace(m.sections["accessors"].find(R"("count": 3, "type": "VEC2")"), 10,
                                                 R"("count": 30)");
               },
               "reaches past the end of its buffer view"},
        Broken{"view_past_its_buffer",
               [](SampleModel& m, std::string&) {
                 // 228 + 8 is 236, four bytes more than the buffer holds.
                 m.sections["bufferViews"] =
                     R"([{"buffer": 0, "byteLength": 224}, {"buffer": 0, "byteOffset": 228, "byteLength": 8}])";
               },
               "reaches past the end of buffer 0"},
        Broken{"index_out_of_range", [](SampleModel&, std::string& bin) { bin[228] = 9; }, "index 9 is out of range"},
        Broken{"unknown_component_type",
               [](SampleModel& m, std::string&) {
                 // The first match belongs to the positions. 5126 means float in glTF, while 5130
                 // is none of the component types that glTF 2.0 allows.
                 const auto at = m.sections["accessors"].find("5126");
                 m.sections["accessors"].replace(at, 4, "5130");
               },
               "accessor"},
        Broken{"missing_image", [](SampleModel& m, std::string&) { m.sections["images"] = R"([{"uri": "Gone.png"}])"; },
               "image 0 ('Gone.png') could not be read"},
        Broken{"image_outside_the_folder",
               [](SampleModel& m, std::string&) { m.sections["images"] = R"([{"uri": "../outside.png"}])"; },
               "leads outside the model's folder"},
        Broken{"absolute_path",
               [](SampleModel& m, std::string&) { m.sections["images"] = R"([{"uri": "/etc/hostname"}])"; },
               "could not be read"},
        Broken{"network_address",
               [](SampleModel& m, std::string&) {
                 // Refused by the form of the address alone, so the test needs no network.
                 m.sections["buffers"] = R"([{"uri": "https://example.invalid/Sample.bin", "byteLength": 232}])";
               },
               "only relative paths are read"},
        Broken{
            "missing_buffer",
            [](SampleModel& m, std::string&) { m.sections["buffers"] = R"([{"uri": "Gone.bin", "byteLength": 232}])"; },
            "Gone.bin"},
        Broken{"node_inside_itself",
               [](SampleModel& m, std::string&) {
                 // Walking from the scene's node 0 to its child 1 leads back to 0. The loader has
                 // to notice this, or the walk would never end.
                 m.sections["nodes"] = R"([{"name": "A", "children": [1]}, {"name": "B", "children": [0]}])";
               },
               "node 0 is placed twice"},
        Broken{"missing_material",
               [](SampleModel& m, std::string&) {
                 // The 13 characters are the key with its number. The sample has a single
                 // material, number 0.
                 const auto at = m.sections["meshes"].find(R"("material": 0)");
                 m.sections["meshes"].replace(at, 13, R"("material": 4)");
               },
               "names material 4, which does not exist"},
        Broken{"animation_of_a_missing_node",
               [](SampleModel& m, std::string&) {
                 // The sample's nodes are 0 and 1, so 7 names none.
                 const auto at = m.sections["animations"].find(R"("node": 1)");
                 m.sections["animations"].replace(at, 9, R"("node": 7)");
               },
               "targets node 7"},
        Broken{"bone_out_of_range",
               [](SampleModel& m, std::string& bin) {
                 // The skin is added after the bytes were made, so they have to be built again to
                 // include it. Its third corner names bone 5 where the joint list has two entries.
                 m.addSkin(5);
                 bin = m.bin();
               },
               "a vertex names bone 5 of 2"},
        Broken{"not_json", [](SampleModel& m, std::string&) { m.sections["nodes"] = "[{oops"; },
               "not a glTF 2.0 model"}),
    byName);

TEST_F(GltfModelTest, ATruncatedBinaryModelIsRefused) {
  const std::string shipped = std::string(FERNWAY_SOURCE_DIR) + "/content/models/TableLantern.glb";
  std::ifstream in(shipped, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Also catches a file that could not be opened, which reads as no bytes at all, and keeps the
  // subtraction of 100 below from wrapping round.
  ASSERT_GT(bytes.size(), 1000u);
  // Three different places to stop: inside the 12-byte GLB header, a little way past it, and just
  // 100 bytes before the end, where most of the file is intact.
  for (const std::size_t keep : {std::size_t{10}, std::size_t{200}, bytes.size() - 100}) {
    write("models/Short.glb", bytes.substr(0, keep));
    const auto loaded = load("models/Short.glb");
    ASSERT_FALSE(loaded) << keep << " bytes loaded";
    EXPECT_THAT(loaded.error(), HasSubstr("models/Short.glb"));
  }
}

TEST_F(GltfModelTest, TheAssetsFileSaysWhichModelFileIsMissingOrNotAModelOrWhoseNameIsTaken) {
  EXPECT_THAT(loadAssets("models/Nowhere.glb", dir.string()),
              HasSubstr("models/Nowhere.glb: there is no such model file"));
  EXPECT_THAT(loadAssets("../Sample.glb", dir.string()), HasSubstr("must be a path inside the content folder"));
  // The file exists, so what gets it refused is its kind and not its absence.
  write("models/Notes.txt", "words");
  EXPECT_THAT(loadAssets("models/Notes.txt", dir.string()), HasSubstr("is not a glTF model (.gltf or .glb)"));
  // A model may not take the name of a template file, which scenes would then no longer get.
  SampleModel sample;
  writeModel(sample, sample.bin());
  // The model itself is good and loads in other tests, which leaves the clash of names as the only
  // reason to refuse it. The template file has to be there before the assets are loaded.
  write("templates/Sample.yaml", "tag: seed\n");
  EXPECT_THAT(loadAssets("models/Sample.gltf", dir.string()),
              HasSubstr("the template file templates/Sample.yaml has this name already"));
}

TEST_F(GltfModelTest, ShippedModelsLoadWithTheirMapsGlowAndMotion) {
  // The content folder in the source tree, not the fixture's temporary one, because the maps and
  // buffers beside the models are needed too.
  const std::string content = std::string(FERNWAY_SOURCE_DIR) + "/content";
  ContentProblems problems;
  YAML::Node doc;
  ASSERT_TRUE(parseYaml(R"(models:
  - {name: Bench, file: models/Bench.gltf}
  - {name: JettyPost, file: models/JettyPost.glb}
  - {name: TableLantern, file: models/TableLantern.glb}
)",
                        "assets.yaml", doc, problems));
  ASSERT_TRUE(assets->loadDefinitions(doc, "assets.yaml", content, problems)) << problems.message();

  const auto wood = assets->get<Material>("Bench.Wood");
  ASSERT_TRUE(wood);
  EXPECT_TRUE(wood->getTexture("_BumpMap"));
  EXPECT_TRUE(wood->getTexture("_MetallicRoughnessMap"));
  const auto slats = assets->get<Mesh>("Bench.Slats");
  ASSERT_TRUE(slats);
  // Tangents and colours are stored one per vertex, so equal counts show that they were read for
  // the whole mesh.
  EXPECT_EQ(slats->tangents.size(), slats->vertices.size());
  EXPECT_EQ(slats->colors.size(), slats->vertices.size());
  // Names are shared across kinds of asset: here the material keeps "JettyPost.Rope" and the mesh
  // gets a number after it. Content that refers to either by name depends on which one keeps the
  // plain form.
  EXPECT_TRUE(assets->get<Material>("JettyPost.Rope") && assets->get<Mesh>("JettyPost.Rope (2)"))
      << "a mesh and a material of one name are told apart";
  const auto glass = assets->get<Material>("TableLantern.LanternGlass");
  ASSERT_TRUE(glass);
  EXPECT_GT(glass->getColor("_EmisColor").r, 1.0f) << "the lantern's glass glows above white";
  const auto lantern = assets->get<Template>("TableLantern");
  ASSERT_TRUE(lantern);
  EXPECT_EQ(assets->kindOf("TableLantern"), "Template");
  // Searches the template's flat list of objects, so the flame is found however deep it sits in
  // the model.
  const SceneObject* flame = nullptr;
  for (const auto& o : lantern->objects().objects())
    if (o->name() == "Flame") flame = o.get();
  ASSERT_TRUE(flame);
  // Shows that the file's animation was attached to the flame itself.
  EXPECT_TRUE(flame->getComponent<ClipPlayer>());
}

}  // namespace
}  // namespace fernway::testing
