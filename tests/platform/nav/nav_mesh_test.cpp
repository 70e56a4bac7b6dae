/*
 * Tests the navigation mesh service, from building over static box colliders to sampling points,
 * and the cache that spares a rebuild. The fixture installs a physics world and a mesh service on
 * an engine; tests add boxes to the scene, build, and ask samplePosition for a point within a
 * distance and an area mask. The cache tests go through buildOrReuse and tell a reuse from a build
 * by recastBuilds, by the files in a private folder and by comparing mesh data. A second NavMesh
 * on the same folder plays the part of a later run.
 */
#include "platform/nav/nav_mesh.hpp"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "platform/core/scene_object.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/physics/rigidbody.hpp"
#include "testing/case_name.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {
namespace {

class NavMeshTest : public EngineFixture {
 protected:
  // Members are initialised in the order they are declared, so the physics world is installed
  // before the mesh service.
  PhysicsWorld& physics = engine.install<PhysicsWorld>();
  NavMesh& nav = engine.install<NavMesh>();
  // Sampling takes a set of areas as bits, bit n for area n, so the area's index has to be shifted
  // before it can serve as a mask.
  const unsigned walkable = 1u << NavMesh::kWalkableArea;

  // A box whose top face is at `top`.
  BoxCollider& addBox(const std::string& name, const Vec3& centre, const Vec3& size) {
    // The position is the middle of the box, so its top lies at centre.y + size.y / 2: a centre at
    // 2.5 with a height of 1 gives a top at 3.
    SceneObject& o = scene().createObject(name);
    o.transform().setPosition(centre);
    BoxCollider& box = o.addComponent<BoxCollider>();
    box.size = size;
    box.refresh();
    return box;
  }
  // The top face is at y = 0 (-0.5 + 1 / 2) and reaches 10 units from the origin along x and z.
  // The points sampled in the tests are chosen from these numbers.
  void addGround() { addBox("Ground", Vec3(0.0f, -0.5f, 0.0f), Vec3(20.0f, 1.0f, 20.0f)); }
};

TEST_F(NavMeshTest, AreasAreNamedWithWalkableFirst) {
  EXPECT_EQ(nav.areaFromName("Walkable"), 0);
  EXPECT_EQ(nav.areaNames().front(), "Walkable");
  EXPECT_EQ(nav.areaFromName("Lava"), -1);
}

TEST_F(NavMeshTest, SamplesTheNearestPointOfTheGround) {
  addGround();
  ASSERT_TRUE(nav.build(scene()));
  EXPECT_GT(nav.polygonCount(), 0u);

  // The point hovers 0.5 above the ground, within the reach of 1. Recast works on voxels, so the
  // mesh can lie slightly off the collider's face; the height therefore gets a wider tolerance
  // than x and z.
  const std::optional<Vec3> near = nav.samplePosition(Vec3(1.0f, 0.5f, 2.0f), 1.0f, walkable);
  ASSERT_TRUE(near);
  EXPECT_NEAR(near->x, 1.0f, 0.05f);
  EXPECT_NEAR(near->y, 0.0f, 0.15f);
  EXPECT_NEAR(near->z, 2.0f, 0.05f);
}

// One query that must find nothing on the plain ground, though the mesh itself was built.
struct MissCase {
  const char* name;
  Vec3 point;
  float maxDistance;
  unsigned areaMask;
};

class NavMeshMissTest : public NavMeshTest, public ::testing::WithParamInterface<MissCase> {};

TEST_P(NavMeshMissTest, FindsNothing) {
  addGround();
  ASSERT_TRUE(nav.build(scene()));
  EXPECT_FALSE(nav.samplePosition(GetParam().point, GetParam().maxDistance, GetParam().areaMask));
}

// The ground spans -10 to 10 with its top at 0. A point 3 above it or 4 past its edge is out of a
// reach of 1. From x = 9.95 a reach of 0.1 gets back only to 9.85, still within the eroded strip.
// The two mask cases sit right on the mesh, so only the mask can turn them down, and the NaN case
// must end in no result rather than a point.
INSTANTIATE_TEST_SUITE_P(Cases, NavMeshMissTest,
                         ::testing::Values(MissCase{"TooHighAbove", Vec3(0.0f, 3.0f, 0.0f), 1.0f, 1u},
                                           MissCase{"BeyondTheEdge", Vec3(14.0f, 0.0f, 0.0f), 1.0f, 1u},
                                           // The border is eroded by the agent's radius.
                                           MissCase{"OnTheErodedBorder", Vec3(9.95f, 0.0f, 0.0f), 0.1f, 1u},
                                           MissCase{"AnotherArea", Vec3(0.0f, 0.0f, 0.0f), 1.0f, 1u << 1},
                                           MissCase{"NoArea", Vec3(0.0f, 0.0f, 0.0f), 1.0f, 0u},
                                           MissCase{"NotANumber", Vec3(NAN, 0.0f, 0.0f), 1.0f, 1u}),
                         byName);

TEST_F(NavMeshTest, LeavesOutMovingBodiesTriggersAndInactiveColliders) {
  addGround();
  // The four slabs stand over separate quarters of the ground with their tops at y = 3. A query
  // there with a reach of 0.3 cannot fall back on the ground at 0, so a hit means that the slab
  // itself went into the mesh.
  BoxCollider& crate = addBox("Crate", Vec3(5.0f, 2.5f, 5.0f), Vec3(4.0f, 1.0f, 4.0f));
  crate.object().addComponent<Rigidbody>();
  BoxCollider& zone = addBox("Zone", Vec3(-5.0f, 2.5f, -5.0f), Vec3(4.0f, 1.0f, 4.0f));
  zone.isTrigger = true;
  zone.refresh();
  BoxCollider& off = addBox("Off", Vec3(-5.0f, 2.5f, 5.0f), Vec3(4.0f, 1.0f, 4.0f));
  off.object().setActive(false);
  // The control: same size and height as the other three, but a plain static collider. Without it
  // the three misses could just as well come from slabs too small or too high to be meshed.
  BoxCollider& table = addBox("Table", Vec3(5.0f, 2.5f, -5.0f), Vec3(4.0f, 1.0f, 4.0f));
  ASSERT_TRUE(nav.build(scene()));

  EXPECT_FALSE(nav.samplePosition(Vec3(5.0f, 3.0f, 5.0f), 0.3f, walkable));
  EXPECT_FALSE(nav.samplePosition(Vec3(-5.0f, 3.0f, -5.0f), 0.3f, walkable));
  EXPECT_FALSE(nav.samplePosition(Vec3(-5.0f, 3.0f, 5.0f), 0.3f, walkable));
  EXPECT_TRUE(nav.samplePosition(table.transform().position() + Vec3(0.0f, 0.5f, 0.0f), 0.3f, walkable));
}

TEST_F(NavMeshTest, ASceneWithoutGeometryHasNoMesh) {
  // Having nothing to build from is reported as a failed result. The mesh is then empty, and even
  // a reach of 10 finds no point.
  const Result<void> built = nav.build(scene());
  EXPECT_FALSE(built);
  EXPECT_TRUE(nav.empty());
  EXPECT_FALSE(nav.samplePosition(Vec3(0.0f), 10.0f, walkable));
}

TEST_F(NavMeshTest, IsBuiltWhenASceneLoads) {
  // The test makes no call to build: loading the scene has to lead to it, after this callback has
  // made the ground.
  engine.sceneList().add("Field", [](Scene& s) -> Result<void> {
    SceneObject& o = s.createObject("Ground");
    o.transform().setPosition(Vec3(0.0f, -0.5f, 0.0f));
    o.addComponent<BoxCollider>().size = Vec3(20.0f, 1.0f, 20.0f);
    return {};
  });
  ASSERT_TRUE(engine.loadSceneNow("Field"));
  EXPECT_TRUE(nav.samplePosition(Vec3(0.0f, 0.2f, 0.0f), 1.0f, walkable));
}

// The cache in a folder of the test's own.
class NavMeshCacheTest : public NavMeshTest {
 protected:
  // Members are initialised before this body runs, so folder can be used although it is declared
  // last. It is emptied first because an earlier process with the same id may have ended without
  // its destructor, and a leftover file would upset the counts of builds and files.
  NavMeshCacheTest() {
    std::filesystem::remove_all(folder);
    nav.cache().useFolder(folder);
    addGround();
    addBox("Table", Vec3(5.0f, 0.5f, -5.0f), Vec3(4.0f, 1.0f, 4.0f));
  }
  ~NavMeshCacheTest() override { std::filesystem::remove_all(folder); }

  // Another run: a mesh service of its own, with nothing in memory, reading the same folder.
  std::unique_ptr<NavMesh> nextRun() const {
    // A new NavMesh counts its builds from 0, so the tests can read from recastBuilds whether this
    // run had to build at all.
    auto next = std::make_unique<NavMesh>();
    next->cache().useFolder(folder);
    return next;
  }
  Result<void> buildOrReuse(NavMesh& mesh) {
    // The geometry is collected anew on each call, so a scene changed since the last call is
    // judged as it stands now. It comes from the fixture's scene whichever mesh is passed.
    return mesh.buildOrReuse(NavMesh::collectStaticGeometry(scene()), engine.log());
  }
  std::vector<std::filesystem::path> files() const {
    std::vector<std::filesystem::path> found;
    // With an error code, a folder that does not exist yields an empty list instead of an
    // exception. The order of the entries is unspecified, so front() names a known file only while
    // there is just one.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) found.push_back(entry.path());
    return found;
  }

  // The test's name and the process id keep tests that run at the same time out of each other's
  // files.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("fernway-navmesh-cache-" + caseName(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
       std::to_string(getpid()));
};

TEST_F(NavMeshCacheTest, AHitGivesTheMeshABuildGives) {
  ASSERT_TRUE(buildOrReuse(nav));
  EXPECT_EQ(nav.recastBuilds(), 1u);
  const NavMeshCache::Data built = nav.data();
  ASSERT_FALSE(built.empty());
  ASSERT_EQ(files().size(), 1u);

  // In the next run: from the file the build wrote.
  const std::unique_ptr<NavMesh> next = nextRun();
  ASSERT_TRUE(buildOrReuse(*next));
  // This mesh began with nothing in memory, so no build means that the data came from the file.
  EXPECT_EQ(next->recastBuilds(), 0u);
  EXPECT_EQ(next->data(), built);
  EXPECT_EQ(next->polygonCount(), nav.polygonCount());
  // The points lie over open ground, over the table's top at y = 1, and near a corner of the
  // ground. The results are compared exactly, without a tolerance, because both meshes hold equal
  // data.
  for (const Vec3& point : {Vec3(1.0f, 0.5f, 2.0f), Vec3(5.0f, 1.5f, -5.0f), Vec3(-8.0f, 0.2f, 8.0f)}) {
    const std::optional<Vec3> expected = nav.samplePosition(point, 1.0f, walkable);
    ASSERT_TRUE(expected);
    EXPECT_EQ(next->samplePosition(point, 1.0f, walkable), expected);
  }

  // Again in this run: from memory, even with the file gone.
  std::filesystem::remove(files().front());
  ASSERT_TRUE(buildOrReuse(nav));
  // The count runs over the life of the mesh object, so it stays at the 1 of the first call.
  EXPECT_EQ(nav.recastBuilds(), 1u);
  EXPECT_EQ(nav.data(), built);
}

// Throws instead of returning null, so a mistyped name fails the test with a message. An object
// that exists but has no box counts as missing too.
BoxCollider& boxNamed(Scene& scene, const std::string& name) {
  SceneObject* object = scene.find(name);
  BoxCollider* box = object ? object->getComponent<BoxCollider>() : nullptr;
  if (!box) throw std::logic_error("no box named " + name);
  return *box;
}

// A change made between two builds. It has to be one that alters the resulting mesh, since the
// test also compares the data.
struct ChangeCase {
  const char* name;
  std::function<void(Scene&, NavMesh&)> change;
};

class NavMeshCacheChangeTest : public NavMeshCacheTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(NavMeshCacheChangeTest, AChangedSceneOrSettingMissesAndIsKeptBesideTheOld) {
  ASSERT_TRUE(buildOrReuse(nav));
  const NavMeshCache::Data before = nav.data();
  GetParam().change(scene(), nav);
  ASSERT_TRUE(buildOrReuse(nav));
  // One build for the first call and one for the changed input. A wrong hit would leave the count
  // at 1, and overwriting the first file would leave a single file.
  EXPECT_EQ(nav.recastBuilds(), 2u);
  EXPECT_NE(nav.data(), before);
  EXPECT_EQ(files().size(), 2u);
}

// Three cases change the geometry and two change only the settings over an untouched scene, so a
// hit has to depend on both.
INSTANTIATE_TEST_SUITE_P(
    Cases, NavMeshCacheChangeTest,
    ::testing::Values(ChangeCase{"AStaticColliderMoved",
                                 [](Scene& s, NavMesh&) {
                                   boxNamed(s, "Table").transform().setPosition(Vec3(-5.0f, 0.5f, -5.0f));
                                 }},
                      ChangeCase{"AStaticColliderResized",
                                 [](Scene& s, NavMesh&) { boxNamed(s, "Table").size = Vec3(6.0f, 1.0f, 4.0f); }},
                      ChangeCase{"AColliderAdded",
                                 [](Scene& s, NavMesh&) {
                                   SceneObject& step = s.createObject("Step");
                                   step.transform().setPosition(Vec3(-5.0f, 0.2f, 5.0f));
                                   step.addComponent<BoxCollider>().size = Vec3(3.0f, 0.4f, 3.0f);
                                 }},
                      ChangeCase{"TheAgentRadius", [](Scene&, NavMesh& n) { n.settings.agentRadius = 0.5f; }},
                      ChangeCase{"TheCellSize", [](Scene&, NavMesh& n) { n.settings.cellSize = 0.25f; }}),
    byName);

struct DamageCase {
  const char* name;
  std::function<void(const std::filesystem::path&)> damage;
};

// Binary mode keeps the bytes as they are on disk. file_size throws if the file is missing.
std::string contents(const std::filesystem::path& path) {
  std::string text(static_cast<std::size_t>(std::filesystem::file_size(path)), '\0');
  std::ifstream(path, std::ios::binary).read(text.data(), static_cast<std::streamsize>(text.size()));
  return text;
}
// The stream is a temporary, so it is flushed and closed at the end of the statement and the next
// reader sees the whole text. An empty text leaves an empty file.
void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}
// fromEnd runs from 1, the last byte, up to the size of the file. XOR with a non-zero value
// changes the byte whatever it held before.
void flipByteAt(const std::filesystem::path& path, std::size_t fromEnd) {
  std::string text = contents(path);
  text[text.size() - fromEnd] = static_cast<char>(text[text.size() - fromEnd] ^ 0x5a);
  writeFile(path, text);
}

class NavMeshCacheDamageTest : public NavMeshCacheTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(NavMeshCacheDamageTest, IsNotTrustedButBuiltAgainAndReplaced) {
  ASSERT_TRUE(buildOrReuse(nav));
  const NavMeshCache::Data built = nav.data();
  ASSERT_EQ(files().size(), 1u);
  const std::filesystem::path file = files().front();
  GetParam().damage(file);

  // The first mesh still holds its data in memory and could answer without the file, so a new run
  // is needed to make the damage matter.
  const std::unique_ptr<NavMesh> next = nextRun();
  ASSERT_TRUE(buildOrReuse(*next));
  EXPECT_EQ(next->recastBuilds(), 1u);
  EXPECT_EQ(next->data(), built);
  EXPECT_TRUE(engine.log().contains("is damaged; the mesh is built again"));

  // The file was written again, and a later run reads it.
  const std::unique_ptr<NavMesh> after = nextRun();
  ASSERT_TRUE(buildOrReuse(*after));
  EXPECT_EQ(after->recastBuilds(), 0u);
  EXPECT_EQ(after->data(), built);
}

// The damaged file keeps its name, so it is found and has to be turned down by its contents. Two
// of the cases leave the length as it was, which a check of the size alone would let through.
INSTANTIATE_TEST_SUITE_P(
    Cases, NavMeshCacheDamageTest,
    ::testing::Values(
        DamageCase{"Empty", [](const std::filesystem::path& f) { writeFile(f, ""); }},
        DamageCase{
            "CutShort",
            [](const std::filesystem::path& f) { std::filesystem::resize_file(f, std::filesystem::file_size(f) / 2); }},
        DamageCase{"AByteOfTheMeshChanged", [](const std::filesystem::path& f) { flipByteAt(f, 100); }},
        DamageCase{"TheMagicChanged",
                   [](const std::filesystem::path& f) {
                     std::string text = contents(f);
                     text[0] = 'X';
                     writeFile(f, text);
                   }},
        DamageCase{"SomethingAfterTheMesh", [](const std::filesystem::path& f) { writeFile(f, contents(f) + "more"); }},
        DamageCase{"NotOneOfOurs", [](const std::filesystem::path& f) { writeFile(f, std::string(4096, '\x7f')); }}),
    byName);

TEST_F(NavMeshCacheTest, AFolderThatCannotBeWrittenKeepsMeshesForTheRunAndSaysSoOnce) {
  std::filesystem::create_directories(folder);
  writeFile(folder / "file", "");
  // A regular file stands where a parent folder is needed, so creating the folder fails even for a
  // user whom permissions do not stop.
  nav.cache().useFolder(folder / "file" / "navmesh");
  ASSERT_TRUE(buildOrReuse(nav));
  ASSERT_TRUE(buildOrReuse(nav));
  EXPECT_EQ(nav.recastBuilds(), 1u);
  // New geometry forces a second build and with it a second mesh that cannot be written, yet the
  // log below may hold the message only once.
  addBox("Step", Vec3(-5.0f, 0.2f, 5.0f), Vec3(3.0f, 0.4f, 3.0f));
  ASSERT_TRUE(buildOrReuse(nav));
  EXPECT_EQ(nav.recastBuilds(), 2u);
  EXPECT_EQ(engine.log().count(LogLevel::Info, "Navigation mesh cache: cannot write"), 1u);
}

TEST_F(NavMeshCacheTest, TheFolderKeepsTheNewestMeshesOnly) {
  // The cache is driven directly, without a mesh service. The data is only stored and never loaded
  // as a mesh, so its contents do not matter.
  NavMeshCache cache;
  cache.useFolder(folder);
  const NavMeshCache::Data data(64, 1);
  const auto keyNumber = [](std::uint64_t i) { return NavMeshCache::Key{i, i}; };
  const std::size_t stored = NavMeshCache::kFilesKept + 3;
  for (std::uint64_t i = 0; i < stored; ++i) {
    // File i is then dated 100 - i seconds back: file 0 is 100 seconds old, file 3 is 97. A file
    // just stored carries the present time, so it is newer than the ones before it when the folder
    // is trimmed.
    cache.store(keyNumber(i), data, engine.log());
    // Files written in one tick of the clock would tie.
    std::filesystem::last_write_time(
        folder / NavMeshCache::fileName(keyNumber(i)),
        std::filesystem::file_time_type::clock::now() + std::chrono::seconds(static_cast<long>(i) - 100));
  }
  // Nothing but store touches the folder in the loop, so store itself has to drop the oldest
  // files.
  EXPECT_EQ(files().size(), NavMeshCache::kFilesKept);
  EXPECT_FALSE(std::filesystem::exists(folder / NavMeshCache::fileName(keyNumber(0))));
  EXPECT_TRUE(std::filesystem::exists(folder / NavMeshCache::fileName(keyNumber(stored - 1))));
}

TEST_F(NavMeshCacheTest, ASceneLoadedAgainIsNotBuiltAgain) {
  engine.sceneList().add("Field", [](Scene& s) -> Result<void> {
    SceneObject& o = s.createObject("Ground");
    o.transform().setPosition(Vec3(0.0f, -0.5f, 0.0f));
    o.addComponent<BoxCollider>().size = Vec3(20.0f, 1.0f, 20.0f);
    return {};
  });
  engine.sceneList().add("Empty", [](Scene&) -> Result<void> { return {}; });
  // The second Field has the same geometry as the first, and Empty has none to build from, so the
  // single build belongs to the first load.
  for (const char* name : {"Field", "Empty", "Field"}) ASSERT_TRUE(engine.loadSceneNow(name));
  EXPECT_EQ(nav.recastBuilds(), 1u);
  EXPECT_TRUE(nav.samplePosition(Vec3(0.0f, 0.2f, 0.0f), 1.0f, walkable));
}

}  // namespace
}  // namespace fernway::testing
