#pragma once
// What a test tells the test runtime and reads back from it. The runtime is loaded by the OpenXR
// loader; a test reaches the same library with dlopen and these names.
//
// Coordinates are OpenXR's (right-handed, -Z forward). A frame is one xrWaitFrame.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Forgets every script, pose, submitted frame and vibration.
void fxrt_reset(void);
// The interaction profile the runtime picks from the suggested bindings; null: the first suggested.
void fxrt_use_profile(const char* profile);
// The swapchain formats (GL internal formats) the runtime offers, most preferred first; GL_RGBA8
// alone at first.
void fxrt_offer_formats(const int64_t* formats, int count);
// The format of the last swapchain the application created (0 before any).
int64_t fxrt_swapchain_format(void);
// The depth chained to view `eye` of the last projection layer (XR_KHR_composition_layer_depth,
// offered with GL_DEPTH24_STENCIL8 images when that format is): 0 when none was. Writes its min
// and max depth, near and far planes, image rect, and the nearest depth its image holds.
int fxrt_last_depth(int eye, float range[4], int rect[4], float* nearest);
// From now on every `every`-th xrWaitFrame skips a display (0: none), as after a late frame.
void fxrt_miss_displays(uint64_t every);
// The part of view `eye`'s image that the last projection layer showed: x, y, width, height.
int fxrt_last_rect(int eye, int rect[4]);
// Whether a hand ("/user/hand/left" or "/user/hand/right") holds a controller (both do at first).
void fxrt_hold(const char* hand, int holding);
// From `frame` on, `path` (a top-level user path: "/user/head", "/user/hand/left", ...) is at this
// pose.
void fxrt_script_pose(uint64_t frame, const char* path, const float position[3], const float orientation[4]);
// From `frame` on, the input at `path` ("/user/hand/right/input/trigger/value") reads (x, y).
void fxrt_script_input(uint64_t frame, const char* path, float x, float y);
// At `frame` the session goes to this XrSessionState (VISIBLE takes focus away, FOCUSED gives it
// back, STOPPING asks the application to end).
void fxrt_script_state(uint64_t frame, int state);

uint64_t fxrt_frames_waited(void);
uint64_t fxrt_frames_ended(void);
// Views of the last projection layer: its count, and view `eye`'s pose (position xyz,
// orientation xyzw) and field of view (left, right, up, down angles). The runtime's own eye poses
// of the same frame go to `given` (same layout as pose) when not null.
int fxrt_last_view_count(void);
int fxrt_last_view(int eye, float pose[7], float fov[4], float given[7]);
// The last image submitted for `eye`, RGBA rows from the bottom; returns its byte count and
// writes up to `capacity` bytes.
int fxrt_last_image(int eye, int* width, int* height, uint8_t* rgba, int capacity);
// Vibrations applied to the "/user/hand/left" or "/user/hand/right" output, in order.
int fxrt_haptic_count(const char* hand);
int fxrt_haptic(const char* hand, int index, float* amplitude, int64_t* durationNs);

#ifdef __cplusplus
}
#endif
