// The inputs that once crashed or hung the content-file, font and model fuzz targets, replayed through
// the same targets (which abort on what they must not accept).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../../fuzz/content_files_target.hpp"
#include "../../fuzz/font_target.hpp"
#include "../../fuzz/gltf_target.hpp"
#include "testing/case_name.hpp"

namespace fernway {
namespace {

namespace fs = std::filesystem;

struct Target {
  const char* name;
  void (*run)(const std::uint8_t*, std::size_t);
};

class FuzzRegressions : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzRegressions, FoundInputsAreRefusedCleanly) {
  int replayed = 0;
  for (const auto& file :
       fs::directory_iterator(fs::path(FERNWAY_SOURCE_DIR) / "fuzz" / "regressions" / GetParam().name)) {
    std::ifstream in(file.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    GetParam().run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegressions,
                         ::testing::Values(Target{"content_files", fuzzContentFiles}, Target{"font", fuzzFont},
                                           Target{"gltf", fuzzGltf}),
                         testing::byName);

}  // namespace
}  // namespace fernway
