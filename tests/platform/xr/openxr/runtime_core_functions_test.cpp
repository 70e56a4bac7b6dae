// The test runtime answers the core functions that layers call on an application's behalf, so
// fernway's OpenXR use can be watched through Khronos's layers.

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <openxr/openxr.h>

#include "runtime_control.hpp"

// The loader and the API dump layer keep a few allocations per instance past xrDestroyInstance.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer calls this hook itself and reads one pattern per line. A leak whose allocation
  // stack passes through either library is ignored, while a leak from fernway's own code still
  // fails the run.
  return "leak:libopenxr_loader.so\nleak:libXrApiLayer_api_dump.so";
}

namespace fernway {
namespace {

constexpr const char* kApiDumpManifest =
    "/usr/share/openxr/1/api_layers/explicit.d/XrApiLayer_api_dump.x86_64-linux-gnu.json";

class RuntimeCoreFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(runtime.begin()) << "the test runtime cannot be opened"; }
  void TearDown() override {
    // A test that destroys the instance itself sets the handle back to null, which keeps this from
    // destroying it a second time.
    if (instance != XR_NULL_HANDLE) xrDestroyInstance(instance);
    // The environment belongs to the process, so a layer left enabled here would also be loaded
    // into the instance of the next test.
    unsetenv("XR_ENABLE_API_LAYERS");
    unsetenv("XR_RUNTIME_JSON");
  }

  void createInstance() {
    XrInstanceCreateInfo info{XR_TYPE_INSTANCE_CREATE_INFO};
    std::strcpy(info.applicationInfo.applicationName, "fernway tests");
    info.applicationInfo.apiVersion = XR_CURRENT_API_VERSION;
    // ASSERT_EQ needs a function that returns void, so the new handle goes into the member and not
    // back to the caller.
    ASSERT_EQ(xrCreateInstance(&info, &instance), XR_SUCCESS);
  }

  testing::TestRuntime runtime;
  XrInstance instance = XR_NULL_HANDLE;
};

TEST_F(RuntimeCoreFunctionsTest, ResultsStructureTypesAndPathsHaveTheirNames) {
  createInstance();
  struct ResultCase {
    XrResult value;
    std::string name;
  };
  for (const ResultCase& c :
       {ResultCase{XR_SUCCESS, "XR_SUCCESS"}, ResultCase{XR_ERROR_VALIDATION_FAILURE, "XR_ERROR_VALIDATION_FAILURE"},
        ResultCase{XR_SESSION_LOSS_PENDING, "XR_SESSION_LOSS_PENDING"},
        ResultCase{static_cast<XrResult>(-999999), "XR_UNKNOWN_FAILURE_-999999"}}) {
    // The buffer is cleared for each case, so a name left by the one before cannot pass for an
    // answer. The last case has no name of its own: a negative value gives the failure prefix
    // followed by the number.
    char text[XR_MAX_RESULT_STRING_SIZE] = {};
    EXPECT_EQ(xrResultToString(instance, c.value, text), XR_SUCCESS);
    EXPECT_EQ(std::string(text), c.name);
  }
  char type[XR_MAX_STRUCTURE_NAME_SIZE] = {};
  EXPECT_EQ(xrStructureTypeToString(instance, XR_TYPE_FRAME_STATE, type), XR_SUCCESS);
  EXPECT_EQ(std::string(type), "XR_TYPE_FRAME_STATE");

  XrPath path = XR_NULL_PATH;
  ASSERT_EQ(xrStringToPath(instance, "/user/hand/left", &path), XR_SUCCESS);
  char name[XR_MAX_PATH_LENGTH] = {};
  std::uint32_t count = 0;
  // The whole buffer is offered at once, so one call is enough and the length need not be asked
  // for first.
  EXPECT_EQ(xrPathToString(instance, path, sizeof name, &count, name), XR_SUCCESS);
  EXPECT_EQ(std::string(name), "/user/hand/left");
}

TEST_F(RuntimeCoreFunctionsTest, TheApiDumpLayerNamesWhatItSeesWithoutCrashing) {
  if (!std::filesystem::exists(kApiDumpManifest)) GTEST_SKIP() << "the API dump layer is not installed";
  // The process id keeps test processes that run side by side from writing to the same file.
  const std::filesystem::path dump =
      std::filesystem::temp_directory_path() / ("fernway-api-dump-" + std::to_string(getpid()) + ".txt");
  // The loader looks for layers while it creates the instance, so these variables must be set
  // before createInstance().
  setenv("XR_ENABLE_API_LAYERS", "XR_APILAYER_LUNARG_api_dump", 1);
  setenv("XR_API_DUMP_EXPORT_TYPE", "text", 1);
  setenv("XR_API_DUMP_FILE_NAME", dump.c_str(), 1);
  createInstance();
  XrSystemGetInfo system{XR_TYPE_SYSTEM_GET_INFO};
  system.formFactor = XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY;
  XrSystemId id = XR_NULL_SYSTEM_ID;
  EXPECT_EQ(xrGetSystem(instance, &system, &id), XR_SUCCESS);
  char text[XR_MAX_RESULT_STRING_SIZE] = {};
  EXPECT_EQ(xrResultToString(instance, XR_ERROR_HANDLE_INVALID, text), XR_SUCCESS);
  EXPECT_EQ(std::string(text), "XR_ERROR_HANDLE_INVALID");
  // The instance is destroyed before the file is read, because the dump must also contain this
  // call. The null handle then tells TearDown that nothing is left to destroy.
  xrDestroyInstance(instance);
  instance = XR_NULL_HANDLE;
  unsetenv("XR_API_DUMP_EXPORT_TYPE");
  unsetenv("XR_API_DUMP_FILE_NAME");

  std::ifstream in(dump);
  std::stringstream written;
  written << in.rdbuf();
  // The text is already in memory, so the file goes before the checks and a failed check leaves
  // nothing behind.
  std::filesystem::remove(dump);
  EXPECT_NE(written.str().find("XR_TYPE_SYSTEM_GET_INFO"), std::string::npos) << written.str();
  EXPECT_NE(written.str().find("xrDestroyInstance"), std::string::npos);
}

}  // namespace
}  // namespace fernway
