#pragma once
// The test runtime's control functions, from the library the OpenXR loader loaded (opened
// again by its path, which yields the same copy).

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "control.h"

namespace fernway::testing {

struct TestRuntime {
  void* library = dlopen(FERNWAY_TEST_XR_LIBRARY, RTLD_NOW);

  template <class F>
  F* get(const char* name) const {
    return library ? reinterpret_cast<F*>(dlsym(library, name)) : nullptr;
  }
#define FERNWAY_XRT(name) decltype(&fxrt_##name) name = get<decltype(fxrt_##name)>("fxrt_" #name);
  FERNWAY_XRT(reset)
  FERNWAY_XRT(use_profile)
  FERNWAY_XRT(offer_formats)
  FERNWAY_XRT(swapchain_format)
  FERNWAY_XRT(last_depth)
  FERNWAY_XRT(miss_displays)
  FERNWAY_XRT(last_rect)
  FERNWAY_XRT(hold)
  FERNWAY_XRT(script_pose)
  FERNWAY_XRT(script_input)
  FERNWAY_XRT(script_state)
  FERNWAY_XRT(frames_waited)
  FERNWAY_XRT(frames_ended)
  FERNWAY_XRT(last_view_count)
  FERNWAY_XRT(last_view)
  FERNWAY_XRT(last_image)
  FERNWAY_XRT(haptic_count)
  FERNWAY_XRT(haptic)
#undef FERNWAY_XRT

  // Points the loader at the test runtime and forgets the last test's scripts.
  bool begin() const {
    if (!library || !reset) return false;
    setenv("XR_RUNTIME_JSON", FERNWAY_TEST_XR_MANIFEST, 1);
    reset();
    return true;
  }

  std::vector<std::uint8_t> image(int eye) const {
    int w = 0, h = 0;
    const int bytes = last_image(eye, &w, &h, nullptr, 0);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(bytes));
    last_image(eye, &w, &h, rgba.data(), bytes);
    return rgba;
  }
};

}  // namespace fernway::testing
