/*
 * Feeds YAML text for scenes and templates to the scene reader and checks what comes out: good
 * text must give the objects, components, references and event bindings it spells out, and bad
 * text a message that names the place and the field. The tests work through the fixture's helpers:
 * write puts a file into the content directory, and read parses a text into a Scene and returns
 * the problems as one string, empty when there are none. Templates are found by name, so a test
 * writes its template files before it reads a scene that places them. Good text is checked by
 * looking at the scene, by writing it out and reading it again, and by firing its events; the
 * refusals are tables of BadContent cases.
 */
#include <cmath>

#include <gmock/gmock.h>

#include "content_fixture.hpp"
#include "platform/render/mesh.hpp"
#include "platform/ui/world_button.hpp"
#include "platform/xr/screen_fade.hpp"
#include "shell/world_loader.hpp"
#include "testing/case_name.hpp"

namespace fernway::testing {
namespace {

using ::testing::HasSubstr;

class SceneFileTest : public ContentFixture {};

// Rig's references name Rig/Head and Rig/Head/Eye, which come later in the text, so they can only
// be resolved once the whole tree exists. In ":Probe#1" the part before the colon is left out,
// which means the object itself, and the index counts from 0, so it is the second Probe. The
// quoted "null" must stay a text and not become YAML's null. Other tests build on this text, one
// of them by searching for its material line, so a change here reaches beyond ReadsEveryFieldKind.
constexpr const char* kEveryField = R"(objects:
  - name: Rig
    tag: Player
    layer: UI
    active: false
    position: [1, 2.5, -3]
    rotation: [10, 20, 30]
    scale: [2, 2, 2]
    components:
      - type: Probe
        flag: true
        count: -42
        speed: 0.125
        precise: 1.0000000001
        text: "null"
        v2: [1, 2]
        v3: [3, 4, 5]
        v4: [6, 7, 8, 9]
        tint: "#FF800040"
        hand: LeftTouch | RightPad
        mask: [Default, UI, 9]
        weights: [0.5, 1.5, -2]
        names: [a, "", "b c"]
        other: Rig/Head
        anchor: Rig/Head/Eye
        fader: Rig/Head/Eye
        twin: ":Probe#1"
        targets: [Rig, Rig/Head]
        mesh: Sphere
        material: Default
        onPoke:
          - {target: Rig/Head/Eye, component: VRFadeScript, method: StartFadeIn, argument: 0.25}
          - {target: Rig, component: "Probe#1", method: Poke}
        onValue:
          - {target: Rig, component: "Probe#1", method: Receive}
      - type: Probe
        enabled: false
        count: 7
    children:
      - name: Head
        children:
          - name: Eye
            components:
              - type: VRFadeScript
                fadeTime: 0.75
)";

TEST_F(SceneFileTest, ReadsEveryFieldKind) {
  Scene scene(engine, "S", 0);
  ASSERT_EQ(read(kEveryField, scene), "");
  SceneObject* rig = scene.findPath("Rig");
  ASSERT_NE(rig, nullptr);
  EXPECT_EQ(rig->tag(), "Player");
  // The file gives the layer by name; UI is number 5, which the mask check below relies on as
  // well.
  EXPECT_EQ(rig->layer(), 5);
  EXPECT_FALSE(rig->activeSelf());
  EXPECT_EQ(rig->transform().localPosition(), Vec3(1, 2.5f, -3));
  // Compared with a tolerance, since an angle that passes through a rotation and back seldom
  // returns bit for bit.
  EXPECT_NEAR(rig->transform().localEulerAngles().y, 20.0f, 1e-3f);
  auto probes = rig->getComponents<Probe>();
  ASSERT_EQ(probes.size(), 2u);
  const Probe& p = *probes[0];
  EXPECT_TRUE(p.flag);
  EXPECT_EQ(p.count, -42);
  // 0.125 is a power of two and exact in binary, so plain equality holds.
  EXPECT_EQ(p.speed, 0.125f);
  // Tells a double from a float: 1.0000000001 rounds to exactly 1 in a float, so a reader that
  // went through float on the way would fail here.
  EXPECT_EQ(p.precise, 1.0000000001);
  EXPECT_EQ(p.text, "null");
  EXPECT_EQ(p.v2, Vec2(1, 2));
  EXPECT_EQ(p.v4, Vec4(6, 7, 8, 9));
  // The hex digits are red, green, blue, alpha, each divided by 255: FF gives 1, 80 is 128, 00 is
  // 0 and 40 is 64.
  EXPECT_EQ(p.tint, Color(1.0f, 128.0f / 255.0f, 0.0f, 64.0f / 255.0f));
  EXPECT_EQ(p.hand, Controller::LeftTouch | Controller::RightPad);
  // A mask may mix names and numbers: Default is bit 0, UI is bit 5, and 9 is taken as it stands.
  EXPECT_EQ(p.mask, LayerMask::of(0) | LayerMask::of(5) | LayerMask::of(9));
  EXPECT_EQ(p.weights, (std::vector<float>{0.5f, 1.5f, -2.0f}));
  // The empty string in the middle must survive as an element; dropping it would shift the names
  // after it.
  EXPECT_EQ(p.names, (std::vector<std::string>{"a", "", "b c"}));
  EXPECT_EQ(p.other.get(), scene.findPath("Rig/Head"));
  EXPECT_EQ(&p.anchor->object(), scene.findPath("Rig/Head/Eye"));
  EXPECT_EQ(p.fader.get(), scene.findPath("Rig/Head/Eye")->getComponent<VRFadeScript>());
  EXPECT_EQ(p.twin.get(), probes[1]);
  ASSERT_EQ(p.targets.size(), 2u);
  EXPECT_EQ(p.targets[1].get(), scene.findPath("Rig/Head"));
  EXPECT_EQ(p.mesh, assets->get<Mesh>("Sphere"));
  ASSERT_EQ(p.onPoke.bindings().size(), 2u);
  EXPECT_EQ(p.onPoke.bindings()[0].method->name, "StartFadeIn");
  // The argument is held as a variant, and std::get throws if it holds anything but a float, so
  // this checks the type as well as the value.
  EXPECT_EQ(std::get<float>(p.onPoke.bindings()[0].argument), 0.25f);
  EXPECT_FALSE(probes[1]->enabled());
  EXPECT_EQ(probes[1]->count, 7);
}

// Reads a scene, writes it out, reads that into a second scene and writes again. Comparing the two
// written texts covers whatever the writer puts out without listing fields here. The first text is
// not compared with kEveryField, whose layout the writer need not reproduce.
TEST_F(SceneFileTest, WrittenSceneReadsBackTheSame) {
  write("templates/Seed.yaml", "components:\n  - type: Probe\n    other: Seed/Shell\nchildren:\n  - name: Shell\n");
  Scene first(engine, "S", 0);
  std::string withTemplate = kEveryField;
  const std::string material = "        material: Default\n";
  // Puts the new key on the line after the first Probe's material, with the same eight spaces, so
  // that it belongs to that Probe. The search needs the material line in kEveryField to stay
  // exactly as spelt here.
  withTemplate.insert(withTemplate.find(material) + material.size(), "        seedTemplate: Seed\n");
  ASSERT_EQ(read(withTemplate, first), "");
  const std::string written = writeSceneText(first);
  Scene second(engine, "S", 0);
  ASSERT_EQ(read(written, second), "") << written;
  EXPECT_EQ(writeSceneText(second), written);
  // References point into the new scene, not the old one.
  const Probe* copy = second.findPath("Rig")->getComponent<Probe>();
  EXPECT_EQ(copy->other.get(), second.findPath("Rig/Head"));
  // A template is a shared asset, unlike the objects of the scene: the second scene must hold the
  // very one the asset store returns, not a copy.
  EXPECT_EQ(copy->seedTemplate, assets->get<Template>("Seed"));
  // Index 1 is the Poke binding, whose target "Probe#1" is Rig's second Probe.
  EXPECT_EQ(copy->onPoke.bindings()[1].target.get(), second.findPath("Rig")->getComponents<Probe>()[1]);
}

TEST_F(SceneFileTest, TemplatesResolveTheirOwnReferencesAndCopy) {
  // The template has no name key; its root is called Seed after the file, and its own paths start
  // from that name.
  write("templates/Seed.yaml",
        "tag: seed\ncomponents:\n  - type: Probe\n    other: Seed/Shell\nchildren:\n  - name: Shell\n");
  ContentProblems problems;
  auto seed = loadTemplate(context(), "Seed", problems);
  ASSERT_TRUE(seed) << problems.message();
  EXPECT_EQ(loadTemplate(context(), "Seed", problems), seed);  // loaded once
  SceneObject& copy = engine.instantiate(seed->root(), Vec3(1, 0, 0), Quat(1, 0, 0, 0));
  EXPECT_EQ(copy.name(), "Seed(Clone)");
  EXPECT_EQ(copy.tag(), "seed");
  // The copy's root is now called Seed(Clone), so the path Seed/Shell would no longer lead to it.
  // The reference has to be carried over to the copy's own child when the template is copied.
  EXPECT_EQ(copy.getComponent<Probe>()->other.get(), &copy.transform().children()[0]->object());
}

// Fireflies and sparks glow above white through the tone curve.
TEST_F(SceneFileTest, ParticlesMayBeBrighterThanWhite) {
  // An ordinary colour such as Probe.tint is refused above 1, while startColor goes up to 16, so 4
  // and 3.5 must pass.
  Scene scene(engine, "S", 0);
  EXPECT_EQ(
      read("objects:\n  - name: Fireflies\n    components:\n      - type: ParticleSystem\n        startColor: [4, "
           "3.5, 1, 1]\n",
           scene),
      "");
}

TEST_F(SceneFileTest, PlacesTemplatesAsObjectsOfTheScene) {
  write("templates/Tree.yaml",
        "tag: tree\ncomponents:\n  - type: Probe\n    other: Tree/Crown\nchildren:\n  - name: Crown\n    position: [0, "
        "2, 0]\n");
  Scene scene(engine, "S", 0);
  // The first copy is only moved, the second is left bare, and the third gets a name, a tag and a
  // further Probe. That Probe's reference is written in the scene, so it is a path of the scene,
  // even though the template uses the same words for its own part.
  ASSERT_EQ(read(R"(objects:
  - template: Tree
    position: [1, 0, 2]
  - template: Tree
  - template: Tree
    name: Oak
    tag: oak
    components:
      - type: Probe
        other: Tree/Crown
)",
                 scene),
            "");
  SceneObject* tree = scene.findPath("Tree");
  SceneObject* oak = scene.findPath("Oak");
  ASSERT_TRUE(tree && oak);
  EXPECT_EQ(tree->tag(), "tree");
  EXPECT_EQ(tree->transform().localPosition(), Vec3(1, 0, 2));
  EXPECT_EQ(oak->tag(), "oak");
  const auto probes = oak->getComponents<Probe>();
  // Components given beside a template are added after the template's own and do not replace them,
  // hence two Probes: first the template's, then the scene's.
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0]->other.get(), scene.findPath("Oak/Crown")) << "a copy refers to its own parts";
  // Written in the scene, Tree/Crown means the object at that path there, which is the first
  // copy's Crown and not Oak's.
  EXPECT_EQ(probes[1]->other.get(), scene.findPath("Tree/Crown"));
  EXPECT_EQ(scene.findPath("Oak/Crown")->transform().localPosition(), Vec3(0, 2, 0));
  // A second unnamed copy gets a name of its own, so each copy has its own paths.
  ASSERT_NE(scene.findPath("Tree (2)/Crown"), nullptr);
  EXPECT_EQ(scene.findPath("Tree (2)")->getComponent<Probe>()->other.get(), scene.findPath("Tree (2)/Crown"));
}

// Numbers are given in file order, skipping names already taken by a sibling.
TEST_F(SceneFileTest, UnnamedCopiesTakeTheFirstFreeNumberUnderTheirParent) {
  write("templates/Rock.yaml", "components: []\n");
  Scene scene(engine, "S", 0);
  ASSERT_EQ(read(R"(objects:
  - template: Rock
  - name: Rock (3)
  - template: Rock
  - template: Rock
  - template: Rock
    name: Pebble
  - template: Rock
  - name: Pile
    children:
      - template: Rock
      - template: Rock
)",
                 scene),
            "");
  std::vector<std::string> roots;
  for (const SceneObject* o : scene.roots()) roots.push_back(o->name());
  // Traced through the file: the first copy is Rock, and an ordinary object then takes Rock (3) by
  // name. The next copy gets 2, the one after finds 3 taken and gets 4. Pebble has a name and uses
  // up no number, so the last copy gets 5.
  EXPECT_EQ(roots,
            (std::vector<std::string>{"Rock", "Rock (3)", "Rock (2)", "Rock (4)", "Pebble", "Rock (5)", "Pile"}));
  EXPECT_NE(scene.findPath("Pile/Rock"), nullptr) << "numbering is per parent";
  EXPECT_NE(scene.findPath("Pile/Rock (2)"), nullptr);
}

// A placed copy keeps what its template's root says of itself unless the scene says otherwise.
struct PlacedRoot {
  const char* name;
  const char* placement;  // the keys of the scene's entry beside `template: Pouch`
  // This and the fields below are what the placed copy must end up with, relative to its parent.
  Vec3 position;
  Vec3 rotation;
  Vec3 scale;
  bool active;
};

// GoogleTest finds this overload through the type's namespace and prints the case by its name in
// failure messages, instead of as raw bytes.
void PrintTo(const PlacedRoot& c, std::ostream* os) { *os << c.name; }

class PlacedRootTest : public ContentFixture, public ::testing::WithParamInterface<PlacedRoot> {};

TEST_P(PlacedRootTest, TakesTheTemplateRootsOwnPoseAndStateUnlessTheSceneGivesThem) {
  // Each value differs from what an object has by default, so one that is lost on the way to the
  // copy shows up as a mismatch.
  write("templates/Pouch.yaml", "position: [-0.25, 0.9, 0.1]\nrotation: [0, 90, 0]\nscale: [2, 2, 2]\nactive: false\n");
  const PlacedRoot& c = GetParam();
  Scene scene(engine, "S", 0);
  // The placement text is glued on straight after the template key, so its keys need eight spaces
  // in front and a line end behind. An empty placement leaves the bare entry.
  ASSERT_EQ(read(std::string("objects:\n  - name: Rig\n    children:\n      - template: Pouch\n") + c.placement, scene),
            "");
  const SceneObject* pouch = scene.findPath("Rig/Pouch");
  ASSERT_NE(pouch, nullptr);
  const Transform& t = pouch->transform();
  EXPECT_LT(glm::distance(t.localPosition(), c.position), 1e-6f);
  EXPECT_LT(glm::distance(t.localEulerAngles(), c.rotation), 1e-3f);
  EXPECT_EQ(t.localScale(), c.scale);
  // Looks at the object's own flag, so the state of the parent Rig plays no part.
  EXPECT_EQ(pouch->activeSelf(), c.active);
}

// Beyond the bare case, each case overrides a single key and expects the other three values to be
// the template's, so a key that resets its neighbours is caught.
INSTANTIATE_TEST_SUITE_P(
    Keys, PlacedRootTest,
    ::testing::Values(
        PlacedRoot{"none", "", {-0.25f, 0.9f, 0.1f}, {0, 90, 0}, {2, 2, 2}, false},
        PlacedRoot{"position", "        position: [1, 2, 3]\n", {1, 2, 3}, {0, 90, 0}, {2, 2, 2}, false},
        PlacedRoot{"rotation", "        rotation: [0, 0, 45]\n", {-0.25f, 0.9f, 0.1f}, {0, 0, 45}, {2, 2, 2}, false},
        PlacedRoot{"scale", "        scale: [1, 1, 1]\n", {-0.25f, 0.9f, 0.1f}, {0, 90, 0}, {1, 1, 1}, false},
        PlacedRoot{"active", "        active: true\n", {-0.25f, 0.9f, 0.1f}, {0, 90, 0}, {2, 2, 2}, true}),
    byName);

// A broken template is one problem of the scene, not one for each of its copies, also when
// other templates place it.
TEST_F(SceneFileTest, AnErrorInsideATemplateIsSaidOnceHoweverManyCopies) {
  write("templates/Rock.yaml", "components:\n  - type: Probe\n    speeed: 2\n");
  write("templates/Cairn.yaml", "children:\n  - template: Rock\n  - template: Rock\n");
  Scene scene(engine, "S", 0);
  // Rock is wanted five times: three times by the scene itself and twice inside Cairn.
  const std::string message =
      read("objects:\n  - template: Rock\n  - template: Rock\n  - template: Cairn\n  - template: Rock\n", scene);
  ASSERT_FALSE(message.empty());
  std::size_t said = 0;
  // Counts the misspelt word. A suggestion of 'speed' would not add to the count, since "speeed"
  // does not occur in it.
  for (auto at = message.find("speeed"); at != std::string::npos; at = message.find("speeed", at + 1)) ++said;
  EXPECT_EQ(said, 1u) << message;
  EXPECT_THAT(message, HasSubstr("templates/Rock.yaml:3: object 'Rock', field 'Probe.speeed': unknown key"));
  // Cairn fails only because of the Rock inside it, and says so at its own entry without repeating
  // the reason.
  EXPECT_THAT(message, HasSubstr("object 'Cairn', field 'template': the template 'Cairn' could not be loaded"));
}

// Every float field's documented ends are accepted: a float holding 0.01 is a little below the
// double 0.01, and was refused with "0.01 is out of range: 0.01 to 16".
TEST_F(SceneFileTest, TheDocumentedEndsOfEveryNumberFieldAreAccepted) {
  // Walks the registry instead of a fixed list, so a number field with a range is covered as soon
  // as its type is registered.
  int checked = 0;
  for (const std::string& typeName : engine.registry().names()) {
    const TypeInfo& type = *engine.registry().find(typeName);
    // A type without a create function cannot be made from a scene entry, so there is nothing to
    // read.
    if (!type.create) continue;
    for (const FieldInfo& f : type.fields) {
      if (!f.range || (f.type->kind != FieldKind::Float && f.type->kind != FieldKind::Double)) continue;
      for (const double end : {f.range->min, f.range->max}) {
        // An infinite end cannot be written in a file, as the reader takes only finite numbers. A
        // range marked aboveMin leaves out its lower end: a sphere radius must be above 0, so 0
        // itself is rightly refused.
        if (!std::isfinite(end) || (end == f.range->min && f.range->aboveMin)) continue;
        // fmt writes the shortest text that reads back as the same double, so 0.01 appears as
        // "0.01", the way a person would type it.
        const std::string text = fmt::format(
            "objects:\n  - name: A\n    components:\n      - type: {}\n        {}: {}\n", typeName, f.name, end);
        Scene scene(engine, "S", 0);
        EXPECT_EQ(read(text, scene), "") << typeName << "." << f.name << " = " << end << " (" << f.range->text() << ")";
        ++checked;
      }
    }
  }
  // Keeps the test from passing on nothing, should the filters above ever skip every field.
  EXPECT_GT(checked, 20);
}

// One text that must be refused, and what the message has to say about it. LongInputTest uses it
// too, but does not check the line.
struct BadContent {
  const char* name;
  std::string text;
  // Counted from 1. With 0 only the file name is looked for, as for a template cycle or a limit on
  // the whole file.
  int line;
  std::vector<std::string> mentions;  // the message names these
};

std::string withProbe(const std::string& fields) {
  return "objects:\n  - name: A\n    components:\n      - type: Probe\n" + fields + "  - name: B\n";
}

// A suite apart from LongInputTest, though the parameter type is the same, because GoogleTest runs
// each test of a suite with all of that suite's cases.
class BadContentTest : public ContentFixture, public ::testing::WithParamInterface<BadContent> {};

TEST_P(BadContentTest, IsRefusedWithOneMessageNamingFileLineAndField) {
  const BadContent& c = GetParam();
  // Ping and Pong name each other through a field, while Nest places itself as a child: two ways
  // to form a cycle. Pebble is sound, and the case that flattens a copy of it needs its collider.
  write("templates/Ping.yaml", "components:\n  - type: Probe\n    seedTemplate: Pong\n");
  write("templates/Pong.yaml", "components:\n  - type: Probe\n    seedTemplate: Ping\n");
  write("templates/Nest.yaml", "children:\n  - template: Nest\n");
  write("templates/Pebble.yaml", "components:\n  - type: SphereCollider\n    radius: 0.1\n");
  // The counter is static and outlives a test, so it has to start from zero before the read.
  Probe::created = 0;
  Scene scene(engine, "S", 0);
  const std::string message = read(c.text, scene);
  ASSERT_FALSE(message.empty()) << c.name;
  EXPECT_THAT(message, HasSubstr(c.line > 0 ? "test.yaml:" + std::to_string(c.line) + ":" : "test.yaml:")) << message;
  for (const std::string& m : c.mentions) EXPECT_THAT(message, HasSubstr(m)) << c.name;
  EXPECT_EQ(Probe::created, 0) << "a refused scene ran a component";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadContentTest,
    ::testing::Values(
        BadContent{"syntax", "objects:\n  - name: A\n    position: [1, 2\n  - name: B\n", 4, {"YAML syntax error"}},
        BadContent{"unknown component",
                   "objects:\n  - name: A\n    components:\n      - type: VRFadeScrip\n",
                   4,
                   {"object 'A'", "unknown component 'VRFadeScrip'", "did you mean 'VRFadeScript'?"}},
        BadContent{"misspelt field",
                   withProbe("        speeed: 2\n"),
                   5,
                   {"object 'A'", "field 'Probe.speeed'", "did you mean 'speed'?"}},
        BadContent{"unknown layer",
                   "objects:\n  - name: A\n    layer: Sky\n",
                   3,
                   {"field 'layer'", "there is no layer named 'Sky'"}},
        BadContent{"misspelt object key",
                   "objects:\n  - name: A\n    positon: [0, 0, 0]\n",
                   3,
                   {"field 'positon'", "did you mean 'position'?"}},
        BadContent{"unknown enum member",
                   withProbe("        hand: LeftHand\n"),
                   5,
                   {"field 'Probe.hand'", "Controller has no member 'LeftHand'"}},
        BadContent{"enum number that is no member",
                   withProbe("        hand: 12\n"),
                   5,
                   {"Controller has no member numbered 12"}},
        BadContent{
            "wrong type", withProbe("        speed: fast\n"), 5, {"field 'Probe.speed'", "'fast' is not a number"}},
        BadContent{"not finite", withProbe("        speed: inf\n"), 5, {"not a finite number"}},
        BadContent{"number beyond a double", withProbe("        speed: 1e400\n"), 5, {"'1e400' is out of range"}},
        BadContent{"colour written in 0-255",
                   withProbe("        tint: [9, 93, 100]\n"),
                   5,
                   {"field 'Probe.tint'", "[9, 93, 100] is out of range: 0 to 1",
                    "did you mean [0.0353, 0.365, 0.392] (0-255 divided by 255)?"}},
        BadContent{"particle colour far beyond a glow",
                   "objects:\n  - name: A\n    components:\n      - type: ParticleSystem\n        startColor: [300, 0, "
                   "0, 1]\n",
                   5,
                   {"field 'ParticleSystem.startColor'", "is out of range: 0 to 16"}},
        BadContent{"negative fog density",
                   "objects:\n  - name: A\n    components:\n      - type: RenderSettings\n        fogDensity: -5\n",
                   5,
                   {"field 'RenderSettings.fogDensity'", "-5 is out of range: at least 0"}},
        BadContent{"position far outside the world",
                   "objects:\n  - name: A\n    position: [0, -2.5e30, 0]\n",
                   3,
                   {"field 'position'", "is out of range: -100000 to 100000"}},
        BadContent{"vector field far outside the world",
                   withProbe("        v3: [1e9, 0, 0]\n"),
                   5,
                   {"field 'Probe.v3'", "out of range"}},
        BadContent{"whole number too large", withProbe("        count: 99999999999\n"), 5, {"out of the range"}},
        BadContent{"short vector", withProbe("        v3: [1, 2]\n"), 5, {"field 'Probe.v3'", "list of 3 numbers"}},
        BadContent{"bad colour", withProbe("        tint: \"#12345\"\n"), 5, {"not a colour"}},
        BadContent{"dangling reference",
                   withProbe("        other: A/Nowhere\n"),
                   5,
                   {"field 'Probe.other'", "no object at the path 'A/Nowhere'"}},
        BadContent{
            "ambiguous reference",
            "objects:\n  - name: A\n    components:\n      - type: Probe\n        other: B\n  - name: B\n  - name: B\n",
            5,
            {"names 2 objects"}},
        BadContent{"component missing", withProbe("        fader: B\n"), 5, {"'B' has no VRFadeScript"}},
        BadContent{"component index", withProbe("        twin: \":Probe#1\"\n"), 5, {"#1 does not exist"}},
        BadContent{"unknown asset",
                   withProbe("        mesh: Spere\n"),
                   5,
                   {"no asset named 'Spere'", "did you mean 'Sphere'?"}},
        BadContent{"asset of another kind",
                   withProbe("        material: Sphere\n"),
                   5,
                   {"'Sphere' is a Mesh, not a Material"}},
        BadContent{"template cycle", withProbe("        seedTemplate: Ping\n"), 0, {"cycle: Ping -> Pong -> Ping"}},
        BadContent{"unknown template",
                   "objects:\n  - template: Bush\n",
                   2,
                   {"object 'Bush'", "field 'template'", "there is no template named 'Bush'"}},
        BadContent{
            "misspelt template",
            "objects:\n  - name: Garden\n    children:\n      - {template: Pnig, name: Gong}\n",
            4,
            {"object 'Garden/Gong', field 'template'", "there is no template named 'Pnig'", "did you mean 'Ping'?"}},
        BadContent{"zero sphere radius",
                   "objects:\n  - name: A\n    components:\n      - type: SphereCollider\n        radius: 0\n",
                   5,
                   {"field 'SphereCollider.radius'", "0 is out of range: above 0, at most 100000"}},
        BadContent{"negative capsule height",
                   "objects:\n  - name: A\n    components:\n      - type: CapsuleCollider\n        height: -2\n",
                   5,
                   {"field 'CapsuleCollider.height'", "-2 is out of range: above 0"}},
        BadContent{"negative capsule radius",
                   "objects:\n  - name: A\n    components:\n      - type: CapsuleCollider\n        radius: -0.5\n",
                   5,
                   {"field 'CapsuleCollider.radius'", "-0.5 is out of range: above 0"}},
        BadContent{"flat box",
                   "objects:\n  - name: A\n    components:\n      - type: BoxCollider\n        size: [1, 0, 1]\n",
                   5,
                   {"field 'BoxCollider.size'", "[1, 0, 1] is out of range: above 0"}},
        BadContent{"character without a radius",
                   "objects:\n  - name: A\n    components:\n      - type: CharacterController\n        radius: 0\n",
                   5,
                   {"field 'CharacterController.radius'", "0 is out of range: above 0"}},
        BadContent{"flattened object with a renderer",
                   "objects:\n  - name: A\n    scale: [1, 0, 1]\n    components:\n      - type: MeshRenderer\n",
                   3,
                   {"object 'A', field 'scale'", "[1, 0, 1] is out of range for an object with a MeshRenderer"}},
        BadContent{"mirrored object with a collider",
                   "objects:\n  - name: A\n    scale: [-1, 1, 1]\n    components:\n      - type: BoxCollider\n",
                   3,
                   {"field 'scale'", "for an object with a BoxCollider: each part above 0"}},
        BadContent{"flattened copy of a template with a collider",
                   "objects:\n  - {template: Pebble, scale: [0, 0, 0]}\n",
                   2,
                   {"object 'Pebble', field 'scale'", "for an object with a SphereCollider"}},
        BadContent{"placed asset that is no template",
                   "objects:\n  - template: Sphere\n",
                   2,
                   {"'Sphere' is a Mesh, not a template"}},
        BadContent{"template placing itself", "objects:\n  - template: Nest\n", 0, {"cycle: Nest -> Nest"}},
        BadContent{"unknown method",
                   withProbe("        onPoke:\n          - {target: B, method: Poke}\n"),
                   6,
                   {"field 'Probe.onPoke[0]'", "no component on 'B' has a method 'Poke'"}},
        BadContent{"misspelt method",
                   withProbe("        onPoke:\n          - {target: A, component: Probe, method: Pokee}\n"),
                   6,
                   {"Probe has no bindable method 'Pokee'", "did you mean 'Poke'?"}},
        BadContent{"argument for a method without one",
                   withProbe("        onPoke:\n          - {target: A, method: Poke, argument: 1}\n"),
                   6,
                   {"Probe.Poke takes no argument"}},
        BadContent{
            "duplicate key", withProbe("        speed: 1\n        speed: 2\n"), 6, {"the key 'speed' appears twice"}},
        BadContent{"deep nesting",
                   "objects: " + std::string(200, '[') + std::string(200, ']') + "\n",
                   1,
                   {"nested more than"}},
        BadContent{"nesting the estimate cannot see",
                   // The estimate takes a:' for the start of a quoted text; the parser's own guard
                   // meets the brackets.
                   "x: a:'\nobjects: " + std::string(600, '[') + std::string(600, ']') + "\n",
                   2,
                   {"nested more than 48 levels deep"}},
        BadContent{"deep indentation",
                   [] {
                     // Each line is one space deeper than the last, so every dash opens a list
                     // inside the one before, 300 deep without a single bracket. The text comes to
                     // about 46 kB, far below the huge file case, so depth is what gets it
                     // refused.
                     std::string s = "objects:\n";
                     for (int i = 0; i < 300; ++i) s += std::string(static_cast<std::size_t>(i), ' ') + "- \n";
                     return s;
                   }(),
                   0,
                   {"deeper than"}},
        BadContent{"alias bomb",
                   [] {
                     // a0 holds ten items and each later list names the one before it ten times,
                     // so a7 stands for 10 to the power of 8 items in eight short lines. The limit
                     // must therefore count nodes with the aliases followed, as neither the size
                     // nor the depth of the text gives it away.
                     std::string s = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
                     for (int i = 1; i < 8; ++i) {
                       s += fmt::format("a{}: &a{} [", i, i);
                       // Puts a comma before each alias but the first.
                       for (int j = 0; j < 10; ++j) s += fmt::format("{}*a{}", j ? ", " : "", i - 1);
                       s += "]\n";
                     }
                     // The list of objects is valid and empty, which leaves the aliases as the
                     // only ground for refusal.
                     return s + "objects: []\n";
                   }(),
                   0,
                   {"more than 200000 nodes"}},
        BadContent{"huge file", "objects: []\n#" + std::string(1u << 20, 'x') + "\n", 0, {"larger than"}},
        BadContent{"not utf8", "objects:\n  - name: \"a\xC0\xAF\" \"b\"\n", 2, {"not UTF-8 text"}},
        BadContent{"top-level comma", " , -tsp\n", 0, {"more than one YAML document"}},
        BadContent{"no objects key", "object:\n  - name: A\n", 1, {"unknown key", "did you mean 'objects'?"}},
        BadContent{"object without name", "objects:\n  - tag: A\n", 2, {"field 'name'", "required"}}),
    byName);

// Input quoted back in a message is cut to a readable length, however long it is.
class LongInputTest : public ContentFixture, public ::testing::WithParamInterface<BadContent> {};

TEST_P(LongInputTest, IsEchoedCut) {
  const BadContent& c = GetParam();
  Scene scene(engine, "S", 0);
  const std::string message = read(c.text, scene);
  // The bound is on the whole message, not only on the quoted part. The failure output is cut as
  // well, so a broken case does not flood the log with half a million letters.
  EXPECT_LT(message.size(), 1000u) << message.substr(0, 1000);
  for (const std::string& m : c.mentions) EXPECT_THAT(message, HasSubstr(m)) << message.substr(0, 1000);
}

// About half the length of the huge file case, so these texts get past the size limit and reach
// the checks that quote them.
const std::string kLong(500000, 'A');

INSTANTIATE_TEST_SUITE_P(
    Cases, LongInputTest,
    ::testing::Values(
        BadContent{"component_type",
                   "objects:\n  - name: X\n    components:\n      - type: " + kLong + "\n",
                   4,
                   {"unknown component '" + std::string(60, 'A') + "... (500000 characters)'", "expected one of"}},
        // A plain key is at most 1024 characters long in YAML.
        BadContent{
            "key", withProbe("        " + std::string(1000, 'A') + ": 1\n"), 5, {"(1006 characters)': unknown key"}},
        BadContent{"asset_name", withProbe("        mesh: " + kLong + "\n"), 5, {"(500000 characters)"}},
        BadContent{"number", withProbe("        speed: " + kLong + "\n"), 5, {"is not a number"}},
        BadContent{"object_name", "objects:\n  - name: " + kLong + "\n    tag: [1]\n", 3, {"(500000 characters)"}}),
    byName);

// Goes through the engine's scene list instead of the read helper, so the events fire in a scene
// that is loaded and current.
TEST_F(SceneFileTest, BindingsRunInOrderWithTheirArguments) {
  write("scenes/s.yaml", std::string(kEveryField));
  // The loader runs when the scene is loaded by name. It fills the Scene it is handed and returns
  // either success or the collected problems as the failure.
  engine.sceneList().add("S", [this](Scene& s) -> Result<void> {
    ContentProblems problems;
    if (readSceneFile(context(), (dir / "scenes/s.yaml").string(), "s.yaml", s, problems)) return {};
    return Failure{problems.message()};
  });
  ASSERT_TRUE(engine.loadSceneNow("S"));
  SceneObject* rig = engine.scene().findPath("Rig");
  // The file has Rig inactive and its second Probe disabled, so both are switched on before the
  // events fire.
  rig->setActive(true);
  auto probes = rig->getComponents<Probe>();
  probes[1]->setEnabled(true);
  probes[0]->onPoke.invoke();
  // The binding gives no argument of its own, so Receive gets the value the event is invoked with.
  probes[0]->onValue.invoke(3.5f);
  EXPECT_EQ(probes[1]->pokes, 1);
  EXPECT_EQ(probes[1]->received, 3.5f);
  // No frame runs between the invoke and this check, so the fade that the first binding started is
  // still under way.
  EXPECT_TRUE(engine.scene().findPath("Rig/Head/Eye")->getComponent<VRFadeScript>()->fading());
}

}  // namespace
}  // namespace fernway::testing
