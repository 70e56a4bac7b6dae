/*
 * Checks the meshes and textures that are generated in code, and the loading of assets from YAML
 * text. Generated meshes are measured directly: their arrays, bounds and winding. For definitions,
 * YAML goes through parseYaml into loadDefinitions, which fills the fixture's asset library and
 * gathers refusals in a ContentProblems; the tests compare that message, then look the assets up
 * by name and type. Picture files have a second channel, the library's picture faults, for
 * textures that are still made but only in a plain colour. Each expected line number counts from
 * the first line of the YAML in the test.
 */
#include <gmock/gmock.h>

#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "content/procedural.hpp"
#include "content_fixture.hpp"
#include "platform/anim/animation_clip.hpp"
#include "platform/audio/sound_cue.hpp"
#include "platform/render/lens_flare.hpp"
#include "platform/render/mesh.hpp"
#include "testing/case_name.hpp"

namespace fernway::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct Shape {
  const char* name;
  std::shared_ptr<Mesh> mesh;
  // A zero here demands a perfectly flat mesh on that axis, as y is for the plane and for the
  // terrain of height 0.
  Vec3 extent;  // expected bounds size
  bool closed;  // a solid whose faces all point away from its centre
};

class ProceduralMeshTest : public ::testing::TestWithParam<Shape> {};

// The counts and the index range are asserted before the loops that rely on them, so a malformed
// mesh ends the test instead of being read past the end of its arrays.
TEST_P(ProceduralMeshTest, IsWellFormedAndFacesOutwards) {
  const Shape& s = GetParam();
  const Mesh& m = *s.mesh;
  ASSERT_GT(m.triangleCount(), 0u);
  ASSERT_EQ(m.normals.size(), m.vertices.size());
  ASSERT_EQ(m.uv.size(), m.vertices.size());
  for (std::uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
  for (const Vec3& n : m.normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
  const Vec3 size = m.boundsMax() - m.boundsMin();
  // The tolerance covers rounding only, so a round shape must have vertices on the x and z axes
  // themselves. A 16-sided ring of diameter 1 turned by half a step would measure about 0.98 and
  // fail.
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(size[a], s.extent[a], 1e-3f) << s.name << " axis " << a;
  const Vec3 centre = (m.boundsMax() + m.boundsMin()) * 0.5f;
  for (std::size_t i = 0; i < m.indices.size(); i += 3) {
    const Vec3 a = m.vertices[m.indices[i]], b = m.vertices[m.indices[i + 1]], c = m.vertices[m.indices[i + 2]];
    // The order of the three indices decides which way this vector points; swapping two of them
    // reverses it. Its length is twice the triangle's area, so a triangle collapsed to a line
    // gives zero and fails the strict comparison below as well.
    const Vec3 face = glm::cross(b - a, c - a);
    // For a solid, the way out runs from the centre of the bounds to the middle of the triangle.
    // That would say nothing for a flat sheet, whose centre lies in its own plane and gives a dot
    // product of 0, so open shapes are held against up instead.
    const Vec3 outward = s.closed ? (a + b + c) / 3.0f - centre : kUp;
    ASSERT_GT(glm::dot(face, outward), 0.0f) << s.name << " triangle " << i / 3 << " faces inwards";
  }
}

// The plane's and terrain's second size value is their depth along z. The capsule's height of 2
// includes its round ends, so its bounds match the cylinder's.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ProceduralMeshTest,
    ::testing::Values(Shape{"plane", procedural::plane("p", {4, 2}, 3), {4, 0, 2}, false},
                      Shape{"terrain", procedural::terrain("t", {8, 8}, 16, 0.0f, 3), {8, 0, 8}, false},
                      Shape{"box", procedural::box("b", {1, 2, 3}), {1, 2, 3}, true},
                      Shape{"sphere", procedural::sphere("s", 0.5f, 16), {1, 1, 1}, true},
                      Shape{"capsule", procedural::capsule("c", 0.5f, 2.0f, 16), {1, 2, 1}, true},
                      Shape{"cylinder", procedural::cylinder("y", 0.5f, 2.0f, 16), {1, 2, 1}, true},
                      Shape{"cone", procedural::cone("k", 0.5f, 1.0f, 16), {1, 1, 1}, true}),
    byName);

// The first two terrains differ only in name and the third only in its seed, so the name must have
// no influence on the heights. Vertices are compared exactly, without a tolerance.
TEST(TerrainTest, HeightsFollowTheSeed) {
  auto a = procedural::terrain("a", {10, 10}, 8, 3.0f, 7);
  auto same = procedural::terrain("b", {10, 10}, 8, 3.0f, 7);
  auto other = procedural::terrain("c", {10, 10}, 8, 3.0f, 8);
  EXPECT_EQ(a->vertices, same->vertices);
  EXPECT_NE(a->vertices, other->vertices);
  for (const Vec3& v : a->vertices) {
    EXPECT_GE(v.y, 0.0f);
    EXPECT_LE(v.y, 3.0f);
  }
  // A flat terrain would pass the range check above, so the relief must also span at least a tenth
  // of the height of 3.
  EXPECT_GT(a->boundsMax().y - a->boundsMin().y, 0.3f) << "a terrain with no relief";
}

class AssetFileTest : public ContentFixture {
 protected:
  // Returns the problems as one text, empty when all went well. Text that does not parse never
  // reaches the library, and its parse problems are what comes back. The test's folder is passed
  // as the place that file paths are relative to.
  std::string load(const std::string& text, std::size_t maxBytes = AssetLibrary::kMaxDefinedBytes) {
    ContentProblems problems;
    YAML::Node doc;
    if (parseYaml(text, "assets.yaml", doc, problems))
      assets->loadDefinitions(doc, "assets.yaml", dir.string(), problems, maxBytes);
    return problems.message();
  }
};

TEST_F(AssetFileTest, MakesNamedMeshesTexturesAndMaterials) {
  ASSERT_EQ(load(R"(meshes:
  - {name: Hill, shape: terrain, size: [20, 20], resolution: 4, height: 2, seed: 3}
  - {name: Rock, shape: sphere, radius: 2, segments: 8}
textures:
  - {name: Moss, pattern: checker, size: 8, cells: 2, colors: [[0, 1, 0], [0, 0.5, 0]]}
materials:
  - name: Mossy
    shader: Unlit/Texture
    color: [0.5, 0.5, 0.5, 1]
    colors: {_EmisColor: [0.1, 0.2, 0.3, 1]}
    floats: {_Glossiness: 0.3}
    textures: {_MainTex: Moss}
    scales: {_MainTex: [4, 4]}
)"),
            "");
  // A resolution of 4 means four cells a side, hence 5 x 5 vertices.
  EXPECT_EQ(assets->get<Mesh>("Hill")->vertices.size(), 25u);
  EXPECT_NEAR(assets->get<Mesh>("Rock")->boundsMax().x, 2.0f, 1e-4f);
  auto moss = assets->get<Texture>("Moss");
  ASSERT_TRUE(moss);
  EXPECT_EQ(moss->width(), 8);
  // Four bytes make a pixel, so index 1 is the green of the first one.
  EXPECT_EQ(moss->rgba()[1], 255);  // first cell green
  auto mossy = assets->get<Material>("Mossy");
  ASSERT_TRUE(mossy);
  EXPECT_EQ(mossy->shader(), Shader::find("Unlit/Texture"));
  EXPECT_EQ(mossy->getColor("_EmisColor"), Color(0.1f, 0.2f, 0.3f, 1));
  EXPECT_EQ(mossy->getFloat("_Glossiness"), 0.3f);
  EXPECT_EQ(mossy->mainTexture(), moss);
  EXPECT_EQ(mossy->getTextureScale("_MainTex"), Vec2(4, 4));
}

// One load has to report all of these: a refused entry must not stop the entries after it from
// being read. Cube is defined once in this text, so the name it collides with was in the library
// beforehand.
TEST_F(AssetFileTest, RefusesBadDefinitionsByNameAndLine) {
  const std::string message = load(R"(meshes:
  - {name: Hill, shape: hill}
  - {name: Cube, shape: box}
  - {name: Rock, shape: sphere, segments: 100000}
materials:
  - {name: Odd, shader: Glass}
  - {name: Bare, textures: {_MainTex: Nothing}}
)");
  EXPECT_THAT(message, HasSubstr("assets.yaml:2: field 'Hill.shape': unknown shape 'hill'"));
  EXPECT_THAT(message, HasSubstr("assets.yaml:3: field 'Cube': the name 'Cube' is already taken by a Mesh asset"));
  EXPECT_THAT(message, HasSubstr("assets.yaml:4: field 'Rock.segments': segments must lie between 3 and 256"));
  EXPECT_THAT(message, HasSubstr("assets.yaml:6: field 'Odd.shader': there is no shader named 'Glass'"));
  EXPECT_THAT(message, HasSubstr("assets.yaml:7: field 'Bare.textures._MainTex': there is no texture named 'Nothing'"));
}

TEST_F(AssetFileTest, AShadersPropertyGivenAsAnotherKindIsRefused) {
  const std::string message = load(R"(materials:
  - name: Pond
    shader: Fernway/Water
    color: [0.05, 0.2, 0.25, 0.9]
    colors: {_ShallowColor: [0.3, 0.5, 0.5, 1]}
    floats: {_WaveScale: 1.2, _WaveSpeed: 0.2, _Reflectivity: 0.8, _Depth: 2}
  - {name: Puddle, shader: Fernway/Water, floats: {_ShallowColor: 0.5}}
  - {name: Brook, shader: Fernway/Water, colors: {_WaveSpeed: [1, 1, 1, 1]}, vectors: {_Reflectivity: [1, 0, 0, 0]}}
  - {name: Dusk, shader: Skybox/Gradient, textures: {_Stars: Checker}}
  - {name: Bright, shader: Standard, floats: {_ShallowColor: 0.5}}
)");
  // The opening quote matches the start of a field name, so a complaint about any of Pond's
  // properties would be caught.
  EXPECT_THAT(message, Not(HasSubstr("'Pond")));
  EXPECT_THAT(message, HasSubstr("assets.yaml:7: field 'Puddle.floats._ShallowColor': the shader 'Fernway/Water' reads "
                                 "'_ShallowColor' as a colour, under colors"));
  EXPECT_THAT(message, HasSubstr("assets.yaml:8: field 'Brook.colors._WaveSpeed': the shader 'Fernway/Water' reads "
                                 "'_WaveSpeed' as a number, under floats"));
  EXPECT_THAT(message, HasSubstr("field 'Brook.vectors._Reflectivity': the shader 'Fernway/Water' reads "
                                 "'_Reflectivity' as a number, under floats"));
  EXPECT_THAT(message, HasSubstr("assets.yaml:9: field 'Dusk.textures._Stars': the shader 'Skybox/Gradient' reads "
                                 "'_Stars' as a number, under floats"));
  EXPECT_THAT(message, Not(HasSubstr("Bright"))) << "a shader that does not list a property takes it as anything";
  // A refused material is left out of the library altogether, not kept without the offending
  // property.
  EXPECT_FALSE(assets->find("Puddle"));
  ASSERT_TRUE(assets->get<Material>("Pond"));
  EXPECT_EQ(assets->get<Material>("Pond")->getColor("_ShallowColor"), Color(0.3f, 0.5f, 0.5f, 1));
}

// At four bytes a pixel, T1 alone comes to 1,048,576 bytes, exactly the limit passed in. T2 takes
// the total past it, so T2 is the one named and left out.
TEST_F(AssetFileTest, AFileAskingForTooMuchMemoryIsRefused) {
  // Two textures of 512 x 512 pixels hold 2 MiB.
  const std::string text =
      "textures:\n  - {name: T1, pattern: checker, size: 512}\n  - {name: T2, pattern: checker, size: 512}\n";
  EXPECT_THAT(load(text, std::size_t{1} << 20),
              HasSubstr("assets.yaml:3: field 'T2': the assets of this file need more than 1 MiB"));
  EXPECT_FALSE(assets->find("T2"));
}

TEST_F(AssetFileTest, SynthesisesClipsAndGathersThemIntoCues) {
  ASSERT_EQ(load(R"(clips:
  - {name: Hum, sound: tone, frequency: 220, seconds: 0.5}
  - {name: Tweet, sound: chirp, from: 3000, to: 4500, seconds: 0.2}
  - {name: Tune, sound: melody, notes: [[60, 1], [-1, 0.5], [67, 0.5]], bpm: 120}
  - {name: Breeze, sound: wind, seconds: 2, seed: 4}
cues:
  - {name: Birds, clips: [Tweet, Hum], volume: [0.5, 1], pitch: [0.9, 1.1]}
)"),
            "");
  auto hum = assets->get<AudioClip>("Hum");
  ASSERT_TRUE(hum);
  EXPECT_NEAR(hum->length(), 0.5, 1e-3);
  // The notes last 1 + 0.5 + 0.5 beats, so the one with pitch -1 must take up its time too;
  // without it the tune would last 0.75 s.
  EXPECT_NEAR(assets->get<AudioClip>("Tune")->length(), 1.0, 1e-2);  // two beats at 120 bpm
  auto birds = assets->get<SoundCue>("Birds");
  ASSERT_TRUE(birds);
  ASSERT_EQ(birds->clips.size(), 2u);
  // A cue keeps the order of its own list: Tweet comes first here although Hum is defined before
  // it.
  EXPECT_EQ(birds->clips[0], assets->get<AudioClip>("Tweet"));
  EXPECT_EQ(birds->maxPitch, 1.1f);
  EXPECT_EQ(assets->kindOf("Birds"), "SoundCue");
}

TEST_F(AssetFileTest, RefusesBadClipsByNameAndLine) {
  const std::string message = load(R"(clips:
  - {name: Hum, sound: hum}
  - {name: Long, sound: tone, seconds: 600}
  - {name: Rec, file: sounds/missing.wav}
  - {name: Out, file: ../../etc/passwd}
cues:
  - {name: Birds, clips: [Nope]}
)");
  EXPECT_THAT(message, HasSubstr("assets.yaml:2: field 'Hum.sound': unknown sound 'hum'"));
  EXPECT_THAT(message, HasSubstr("assets.yaml:3: field 'Long.seconds': seconds must lie between"));
  // The message for the missing file is matched in two pieces, its field and its file name, which
  // leaves the wording between them free.
  EXPECT_THAT(message, HasSubstr("assets.yaml:4: field 'Rec': "));
  EXPECT_THAT(message, HasSubstr("missing.wav"));
  EXPECT_THAT(message,
              HasSubstr("assets.yaml:5: field 'Out': '../../etc/passwd' must be a path inside the content folder"));
  EXPECT_THAT(message, HasSubstr("assets.yaml:7: field 'Birds': there is no sound clip named 'Nope'"));
}

}  // namespace
// A bad value is reported once; the keys after it are still read, not called unknown.
TEST_F(AssetFileTest, ARangeErrorIsNotFollowedByFalseUnknownKeys) {
  // Each entry has one value out of range among valid keys. The last check searches the whole
  // message, so a false complaint about any of the three fails it.
  const std::string message = load(R"(textures:
  - {name: Big, pattern: noise, size: 5000, cells: 4, seed: 3, colors: [[0, 0, 0], [1, 1, 1]]}
clips:
  - {name: Loud, sound: tone, amplitude: 3, seed: 2, frequency: 220}
  - {name: Sweep, sound: chirp, from: 0, to: 300}
)");
  EXPECT_THAT(message, HasSubstr("field 'Big.size'"));
  EXPECT_THAT(message, HasSubstr("field 'Loud.amplitude'"));
  EXPECT_THAT(message, HasSubstr("field 'Sweep.from'"));
  EXPECT_THAT(message, Not(HasSubstr("unknown key"))) << message;
}

// A tiled noise texture continues across its edges as smoothly as inside: no seam.
TEST(ProceduralTest, NoiseTexturesTileWithoutASeam) {
  // A seam is judged against the texture's own steps, not a fixed limit, because neighbouring
  // pixels differ by different amounts at different sizes.
  for (int size : {16, 64, 128}) {
    const auto texture = procedural::noise("N", size, Color::black(), Color::white(), 5);
    // Reads one channel, enough for a texture running from black to white. Coordinates one step
    // outside wrap round: at size 16, x = -1 becomes 15. Rows are stored one after another, so (2,
    // 1) is pixel 18 and its red is byte 72.
    const auto red = [&](int x, int y) {
      const int wx = (x + size) % size, wy = (y + size) % size;
      return static_cast<int>(
          texture
              ->rgba()[(static_cast<std::size_t>(wy) * static_cast<std::size_t>(size) + static_cast<std::size_t>(wx)) *
                       4]);
    };
    int inside = 0, across = 0;
    for (int i = 0; i < size; ++i) {
      // Starts at 1 because each step looks back at j - 1. The first difference runs along row i,
      // the second down column i.
      for (int j = 1; j < size; ++j)
        inside = std::max({inside, std::abs(red(j, i) - red(j - 1, i)), std::abs(red(i, j) - red(i, j - 1))});
      // The last column against the first, then the last row against the first: the pairs that
      // meet when the texture repeats.
      across = std::max({across, std::abs(red(0, i) - red(size - 1, i)), std::abs(red(i, 0) - red(i, size - 1))});
    }
    EXPECT_LE(across, inside) << "size " << size;
  }
}

}  // namespace fernway::testing

namespace fernway::testing {
namespace {

TEST_F(AssetFileTest, MakesAnimationClipsFlaresAndLookupStrips) {
  ASSERT_EQ(load(R"(textures:
  - {name: Night, pattern: lookup, size: 4, colors: [[0.5, 1, 1, 1], [0, 0, 0.25, 1]]}
animations:
  - {name: Grow, scale: [[2, 1, 1, 1], [0, 0, 0, 0]], position: [[1, 0, 2, 0]]}
flares:
  - {name: Sun, color: [1, 0.9, 0.7, 1], brightness: 0.5, rings: 3}
)"),
            "");
  auto grow = assets->get<AnimationClip>("Grow");
  ASSERT_TRUE(grow);
  EXPECT_EQ(grow->length(), 2.0f);
  ASSERT_EQ(grow->curves().size(), 2u);
  // The scale keys are written with the later one first, so they must be put in time order: from 0
  // at 0 s to 1 at 2 s, the halfway value is 0.5.
  EXPECT_EQ(grow->curves()[0].sample(1.0f), Vec3(0.5f));
  auto sun = assets->get<LensFlare>("Sun");
  ASSERT_TRUE(sun);
  EXPECT_EQ(sun->rings, 3);
  EXPECT_EQ(sun->brightness, 0.5f);
  auto night = assets->get<Texture>("Night");
  ASSERT_TRUE(night);
  // A strip of size 4 holds four slices of 4 x 4 side by side, hence 16 x 4.
  ASSERT_EQ(night->width(), 16);
  ASSERT_EQ(night->height(), 4);
  // The last texel (white) becomes white × gain + lift.
  const auto& px = night->rgba();
  // The first colour is the gain and the second the lift. White's red is 255 x 0.5 = 127.5,
  // rounded to 128; its blue would be 1.25 and is held at 255.
  const std::size_t last = px.size() - 4;
  EXPECT_EQ(px[last], 128);
  EXPECT_EQ(px[last + 1], 255);
  EXPECT_EQ(px[last + 2], 255);
  EXPECT_EQ(px[2], 64);  // black's blue is lifted by a quarter
}

// Each value lies outside the range its message quotes: 100 slices against 64, a key at -1 s, a
// brightness of 50 against 10. Empty has no keys at all.
TEST_F(AssetFileTest, RefusesBadAnimationsFlaresAndStrips) {
  const std::string message = load(R"(textures:
  - {name: Big, pattern: lookup, size: 100}
animations:
  - {name: Empty}
  - {name: Back, scale: [[-1, 0, 0, 0]]}
flares:
  - {name: Glare, brightness: 50}
)");
  EXPECT_THAT(message, HasSubstr("assets.yaml:2: field 'Big.size': a lookup strip has 2 to 64 slices"));
  EXPECT_THAT(message, HasSubstr("assets.yaml:4: field 'Empty': an animation needs keys"));
  EXPECT_THAT(message, HasSubstr("assets.yaml:5: field 'Back.scale': a key is [time 0 to 3600 s, x, y, z]"));
  EXPECT_THAT(message, HasSubstr("assets.yaml:7: field 'Glare.brightness': brightness must lie between 0 and 10"));
}

// Pictures read from files: a good one loads as it is; one that is missing or cannot be read
// is reported and shows its plain colour; a path that leads outside the content folder is
// refused like any other bad definition.
struct PictureCase {
  const char* name;
  const char* file;               // the texture's file, relative to the content folder
  const char* bytesFrom;          // what is written there: "png", "half" (the PNG cut short), "text", "none"
  // With both this and fault null the picture must load whole. The test looks at this one first
  // and returns, so a case sets one or the other.
  const char* problem = nullptr;  // refused with this
  const char* fault = nullptr;    // loaded as a plain colour, with this fault
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of PictureCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

// ContentFixture is already a test fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PictureTextureTest : public ContentFixture, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PictureTextureTest, LoadsTheFileOrFallsBackToItsColour) {
  const PictureCase& c = GetParam();
  std::ifstream shipped(FERNWAY_SOURCE_DIR "/content/pictures/meadow.png", std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
  // A picture that could not be opened reads as an empty string, and the cases built from it would
  // then fail for misleading reasons.
  ASSERT_GT(png.size(), 1000u);
  const std::string kind = c.bytesFrom;
  if (kind == "png") write(c.file, png);
  if (kind == "half") write(c.file, png.substr(0, png.size() / 2));
  if (kind == "text") write(c.file, "not a picture\n");
  ContentProblems problems;
  YAML::Node doc;
  // Doubled braces come out of fmt as single ones, which YAML reads as an inline map.
  ASSERT_TRUE(
      parseYaml(fmt::format("textures:\n  - {{name: Card, file: '{}', colors: [[0.2, 0.4, 0.6, 1]]}}\n", c.file),
                "assets.yaml", doc, problems));
  assets->loadDefinitions(doc, "assets.yaml", dir.string(), problems);
  // Taking the faults also empties the library's list, so they are taken once here and kept for
  // the checks in every branch below.
  const std::vector<std::string> faults = assets->takePictureFaults();
  if (c.problem) {
    EXPECT_THAT(problems.message(), HasSubstr(c.problem));
    EXPECT_FALSE(assets->get<Texture>("Card"));
    return;
  }
  ASSERT_EQ(problems.message(), "");
  auto card = assets->get<Texture>("Card");
  ASSERT_TRUE(card);
  if (!c.fault) {
    EXPECT_THAT(faults, ::testing::IsEmpty());
    // These are the dimensions of the shipped meadow.png and have to change along with it.
    EXPECT_EQ(card->width(), 640);
    EXPECT_EQ(card->height(), 360);
    return;
  }
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_THAT(faults[0], HasSubstr(fmt::format("texture 'Card': the picture '{}'", c.file)));
  EXPECT_THAT(faults[0], HasSubstr(c.fault));
  // The fallback is a single pixel in the first of the given colours, so its blue is 0.6 x 255 =
  // 153.
  ASSERT_EQ(card->width(), 1);
  EXPECT_EQ(card->rgba()[2], 153);  // 0.6 of the given colour's blue
  EXPECT_THAT(assets->takePictureFaults(), ::testing::IsEmpty()) << "a fault is reported once";
}

// Kind "none" writes nothing, so the two paths leading outside must be refused for the path
// itself, and the test leaves no files outside its folder.
INSTANTIATE_TEST_SUITE_P(
    Files, PictureTextureTest,
    ::testing::Values(PictureCase{"APng", "pictures/card.png", "png"},
                      PictureCase{"Missing", "pictures/none.png", "none", nullptr, "cannot be read"},
                      PictureCase{"NotAPicture", "pictures/card.png", "text", nullptr, "not an image file"},
                      PictureCase{"CutShort", "pictures/card.png", "half", nullptr, "damaged"},
                      PictureCase{"UpAndOut", "../card.png", "none", "must be a path inside the content folder"},
                      PictureCase{"Absolute", "/etc/hostname", "none", "must be a path inside the content folder"}),
    byName);

}  // namespace
}  // namespace fernway::testing
