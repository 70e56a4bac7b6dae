/*
 * Checks the text and Markdown that componentCatalogue renders from the registry of a fully set-up
 * engine, and the descriptions held in that registry. The fixture's constructor runs setUpEngine,
 * so each test starts with the registry already filled. Two tests search the rendered text, one
 * compares the Markdown in full with a file in the source tree, and the last skips rendering and
 * walks the TypeInfo entries directly.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "content/catalogue.hpp"
#include "content/engine_setup.hpp"
#include "testing/engine_fixture.hpp"

namespace fernway::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class CatalogueTest : public EngineFixture {
 protected:
  CatalogueTest() { setUpEngine(engine); }
};

TEST_F(CatalogueTest, ListsEveryRegisteredComponentWithItsFields) {
  const auto text = componentCatalogue(engine.registry(), "", CatalogueFormat::Text);
  ASSERT_TRUE(text);
  for (const std::string& name : engine.registry().names()) {
    // A name counts only at the very start or right after a newline, so a mention inside another
    // component's description does not satisfy the check.
    EXPECT_TRUE(text.value().rfind(name, 0) == 0 || text.value().find("\n" + name) != std::string::npos) << name;
  }
  EXPECT_THAT(text.value(), HasSubstr("fogDensity             float          default 0.01, at least 0"));
  EXPECT_THAT(text.value(), HasSubstr("fogColor               Color          default [0.5, 0.5, 0.5, 1], 0 to 1"));
}

TEST_F(CatalogueTest, OneComponentOrANearMiss) {
  const auto one = componentCatalogue(engine.registry(), "Light", CatalogueFormat::Text);
  ASSERT_TRUE(one);
  EXPECT_THAT(one.value(), HasSubstr("Light: The sun"));
  EXPECT_THAT(one.value(), Not(HasSubstr("AudioSource")));
  const auto miss = componentCatalogue(engine.registry(), "Lihgt", CatalogueFormat::Text);
  ASSERT_FALSE(miss);
  EXPECT_THAT(miss.error(), HasSubstr("did you mean 'Light'?"));
}

TEST_F(CatalogueTest, TheCheckedInCatalogueIsCurrent) {
  const auto markdown = componentCatalogue(engine.registry(), "", CatalogueFormat::Markdown);
  ASSERT_TRUE(markdown);
  // A file that cannot be opened reads as an empty string, so it fails the comparison below in the
  // same way as an outdated one.
  std::ifstream in(std::filesystem::path(FERNWAY_SOURCE_DIR) / "docs" / "components.md");
  const std::string checkedIn((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(checkedIn == markdown.value())
      << "docs/components.md is stale: regenerate it with\n"
         "  build/dev/src/app/fernway --components --markdown > docs/components.md";
}

// Every component says what it does and what each of its fields means (with its unit), so the
// catalogue a designer reads has no blank line.
TEST_F(CatalogueTest, EveryComponentSaysWhatItDoesAndEveryFieldWhatItMeans) {
  for (const std::string& name : engine.registry().names()) {
    const TypeInfo& info = *engine.registry().find(name);
    // Collected first so that one failure names all the undescribed fields of a component
    // together.
    std::vector<std::string> undescribed;
    for (const FieldInfo& f : info.fields) {
      if (f.doc.empty()) undescribed.push_back(f.name);
    }
    EXPECT_FALSE(info.summary.empty()) << name << " has no one-line description (Describer::summary)";
    EXPECT_THAT(undescribed, ::testing::IsEmpty()) << "fields of " << name << " without a meaning (Describer::doc)";
  }
}

}  // namespace
}  // namespace fernway::testing
