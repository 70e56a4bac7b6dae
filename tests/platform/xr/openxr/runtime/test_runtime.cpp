// A tiny OpenXR runtime for tests: one instance, one head-mounted system, one session on an EGL
// OpenGL context, scripted poses, inputs and session states, and a record of what the
// application submitted. Only what fernway calls is here; anything else is unsupported.

#include <EGL/egl.h>
#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#define XR_USE_GRAPHICS_API_OPENGL
#define XR_USE_PLATFORM_EGL
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>
#include <openxr/openxr_reflection.h>

#include "control.h"

namespace {

// The loader's negotiation structs (its header is not installed).
struct NegotiateLoaderInfo {
  // Field order and types must match the loader's own struct, because
  // xrNegotiateLoaderRuntimeInterface reads it in place and compares structSize with sizeof.
  // Reordering or resizing a field would make the negotiation fail or read wrong values.
  int structType;
  std::uint32_t structVersion;
  std::size_t structSize;
  std::uint32_t minInterfaceVersion, maxInterfaceVersion;
  XrVersion minApiVersion, maxApiVersion;
};
struct NegotiateRuntimeRequest {
  int structType;
  std::uint32_t structVersion;
  std::size_t structSize;
  std::uint32_t runtimeInterfaceVersion;
  XrVersion runtimeApiVersion;
  PFN_xrGetInstanceProcAddr getInstanceProcAddr;
};

// Any id but zero would do, since zero is XR_NULL_SYSTEM_ID.
constexpr XrSystemId kSystem = 1;
// Only a recommendation to the application: xrEndFrame sizes its copies from the swapchain that
// was really created.
constexpr int kEyeWidth = 96, kEyeHeight = 96;
// In metres, so the two eyes stand 0.064 apart.
constexpr float kHalfIpd = 0.032f;
// Radians in the order left, right, up, down; left and down are negative.
constexpr XrFovf kFov{-0.8f, 0.8f, 0.75f, -0.75f};
// Nanoseconds per display, about 72 displays a second.
constexpr XrTime kFramePeriod = 13'888'889;

struct Pose {
  // Position in metres, then the orientation as x, y, z, w. The defaults make the identity pose,
  // which stands for anything not scripted.
  float p[3] = {0, 0, 0};
  float q[4] = {0, 0, 0, 1};
};
template <class T>
struct Timed {
  // Compared with `waited` before xrWaitFrame raises it, so frame 0 is the first wait.
  std::uint64_t frame;
  T value;
};

struct Action {
  std::string name;
  XrActionType type;
};
struct Space {
  // Looked at only while `action` is null; locateSpace asks for the action first.
  XrReferenceSpaceType reference = XR_REFERENCE_SPACE_TYPE_STAGE;
  Action* action = nullptr;
  XrPath subaction = XR_NULL_PATH;
};
struct Swapchain {
  std::vector<GLuint> images;
  int width = 0, height = 0;
  // `next` is the index the next acquire hands out, `last` the one released most recently, which
  // xrEndFrame reads back.
  std::uint32_t next = 0, last = 0;
};
struct Haptic {
  float amplitude;
  std::int64_t duration;
};

using GenTextures = void (*)(GLsizei, GLuint*);
using BindTexture = void (*)(GLenum, GLuint);
using TexImage2D = void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
using DeleteTextures = void (*)(GLsizei, const GLuint*);
using GetTexImage = void (*)(GLenum, GLint, GLenum, GLenum, void*);
using PixelStorei = void (*)(GLenum, GLint);

struct Runtime {
  std::vector<std::string> paths{""};  // XrPath n is paths[n]
  std::string profile;                 // asked for; empty: the first suggested
  // The Action pointers do not own anything; `actions` below does. They serve as identities to
  // compare with the handle the application passes.
  std::map<std::string, std::vector<std::pair<Action*, std::string>>> suggested;  // by profile
  // Profiles in the order of their first suggestion. The map above sorts by name, so it cannot
  // tell which came first.
  std::vector<std::string> profileOrder;
  // Entries stay here after they were applied. They are matched by an equal frame number, so each
  // takes effect once, and one added for a frame already waited for never does.
  std::vector<Timed<std::pair<std::string, Pose>>> poseScript;
  std::vector<Timed<std::pair<std::string, std::array<float, 2>>>> inputScript;
  std::vector<Timed<XrSessionState>> stateScript;
  std::map<std::string, Pose> poses;
  // User paths whose controller was put down with fxrt_hold.
  std::vector<std::string> emptyHands;
  std::map<std::string, std::array<float, 2>> inputs;
  std::deque<XrEventDataBuffer> events;
  // The state as of the last pushed event, even if the application has not polled that event yet.
  XrSessionState state = XR_SESSION_STATE_UNKNOWN;
  bool instance = false, session = false, attached = false, profileAnnounced = false;
  std::uint64_t waited = 0, ended = 0;
  std::uint64_t missEvery = 0, missed = 0;
  std::vector<std::unique_ptr<Action>> actions;
  std::vector<std::unique_ptr<Space>> spaces;
  std::vector<std::unique_ptr<Swapchain>> swapchains;
  std::vector<std::int64_t> formats{GL_RGBA8};  // offered, in the order of preference
  // Format of the colour swapchain created last; depth swapchains leave it alone.
  std::int64_t swapchainFormat = 0;
  std::vector<XrCompositionLayerProjectionView> lastViews;
  // Where the runtime had the eyes at the last projection layer, kept beside `lastViews` so that a
  // test can compare them with the poses the application submitted.
  std::vector<Pose> givenEyes;
  struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
  };
  std::vector<Image> lastImages;
  // The depth chained to each view of the last projection layer (none: not chained).
  struct Depth {
    XrCompositionLayerDepthInfoKHR info{};
    std::vector<float> values;  // the depth image, rows from the bottom
  };
  std::vector<std::optional<Depth>> lastDepths;
  std::map<std::string, std::vector<Haptic>> haptics;
  // Null until xrCreateSession loads them. Swapchain creation, swapchain destruction and
  // xrEndFrame call through them, so a session has to come first.
  GenTextures genTextures = nullptr;
  BindTexture bindTexture = nullptr;
  TexImage2D texImage2D = nullptr;
  DeleteTextures deleteTextures = nullptr;
  GetTexImage getTexImage = nullptr;
  PixelStorei pixelStorei = nullptr;
};

// The address of this object also serves as the instance, session and action set handle. It stays
// the same across fxrt_reset, which assigns into the object instead of replacing it.
Runtime& rt() {
  static Runtime r;
  return r;
}

// Interns a name: the same text gives the same path each time, and a new one gets the next index.
// Index 0 is taken from the start, as it equals XR_NULL_PATH, so the first new name becomes path
// 1.
XrPath pathOf(const std::string& s) {
  auto& p = rt().paths;
  auto it = std::find(p.begin(), p.end(), s);
  if (it != p.end()) return static_cast<XrPath>(it - p.begin());
  p.push_back(s);
  return p.size() - 1;
}
// A path that was never handed out gives the empty name. The reference may point into `paths`, so
// it must not be kept across a pathOf call that adds a name.
const std::string& nameOf(XrPath path) {
  static const std::string none;
  return path < rt().paths.size() ? rt().paths[path] : none;
}

// Changes the state at once and queues the event that tells the application. Several pushes in a
// row leave only the last state in force, while the application still polls each change in order.
void pushState(XrSessionState s) {
  rt().state = s;
  XrEventDataBuffer e{};
  // XrEventDataBuffer is large enough for every event type, so the specific event is written over
  // its start and the whole buffer is queued.
  auto* changed = reinterpret_cast<XrEventDataSessionStateChanged*>(&e);
  changed->type = XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED;
  changed->session = reinterpret_cast<XrSession>(&rt());
  changed->state = s;
  rt().events.push_back(e);
}

const std::string& activeProfile() {
  static const std::string none;
  Runtime& r = rt();
  // A profile the test asked for counts only if the application suggested bindings for it.
  // Otherwise none is active, as with a controller the application does not know, and there is no
  // fallback to the first suggested one.
  if (!r.profile.empty()) return r.suggested.count(r.profile) ? r.profile : none;
  return r.profileOrder.empty() ? none : r.profileOrder.front();
}

// The user path a binding path starts with.
std::string userOf(const std::string& binding) {
  // A search that fails gives npos, the largest value, so the smaller of the two is the one that
  // was found. "/user/hand/left/input/trigger/value" gives "/user/hand/left"; with neither part
  // present the whole text is returned.
  const auto input = binding.find("/input/"), output = binding.find("/output/");
  return binding.substr(0, std::min(input, output));
}

// Bindings of `action` in the active profile, narrowed to `subaction` when given.
std::vector<std::string> bound(const Action* action, XrPath subaction) {
  // The result keeps the order of suggestion, which matters to locateSpace (it takes the first)
  // and to ties in actionValue. It is empty when no profile is active.
  std::vector<std::string> out;
  auto it = rt().suggested.find(activeProfile());
  if (it == rt().suggested.end()) return out;
  for (const auto& [a, path] : it->second) {
    if (a == action && (subaction == XR_NULL_PATH || userOf(path) == nameOf(subaction))) out.push_back(path);
  }
  return out;
}

std::array<float, 2> inputAt(const std::string& path) {
  // Looked up with find, so that reading an input nobody scripted yields rest (0, 0) without
  // adding an entry.
  auto it = rt().inputs.find(path);
  return it == rt().inputs.end() ? std::array<float, 2>{0, 0} : it->second;
}

Pose poseOf(const std::string& user) {
  auto it = rt().poses.find(user);
  return it == rt().poses.end() ? Pose{} : it->second;
}

// Rotates v by the unit quaternion q (x, y, z, w).
void rotate(const float q[4], const float v[3], float out[3]) {
  // With u = (q.x, q.y, q.z), t is 2 (u × v) and the result is v + w t + u × t, which avoids
  // building a matrix. For a quarter turn about +Y, q = (0, 0.7071, 0, 0.7071), and v = (0.032, 0,
  // 0): t = (0, 0, -0.0453), and the result is (0, 0, -0.032). A quaternion that is not of unit
  // length would also scale v.
  const float t[3] = {2 * (q[1] * v[2] - q[2] * v[1]), 2 * (q[2] * v[0] - q[0] * v[2]),
                      2 * (q[0] * v[1] - q[1] * v[0])};
  out[0] = v[0] + q[3] * t[0] + (q[1] * t[2] - q[2] * t[1]);
  out[1] = v[1] + q[3] * t[1] + (q[2] * t[0] - q[0] * t[2]);
  out[2] = v[2] + q[3] * t[2] + (q[0] * t[1] - q[1] * t[0]);
}

Pose eyePose(int eye) {
  Pose head = poseOf("/user/head");
  // Eye 0 is the left one. The offset is in the head's own axes, so it has to be turned by the
  // head's orientation before it is added; otherwise the eyes would not follow a turned head.
  const float offset[3] = {eye == 0 ? -kHalfIpd : kHalfIpd, 0, 0};
  float d[3];
  rotate(head.q, offset, d);
  for (int i = 0; i < 3; ++i) head.p[i] += d[i];
  return head;
}

// XrPosef holds the orientation before the position, the reverse of Pose, and these braces rely on
// that order.
XrPosef toXr(const Pose& p) { return {{p.q[0], p.q[1], p.q[2], p.q[3]}, {p.p[0], p.p[1], p.p[2]}}; }

// Runs once per xrWaitFrame, before the frame counter goes up. Poses and inputs hold until a later
// entry replaces them, and of two entries for the same frame and path the one scripted last wins.
void applyScripts() {
  Runtime& r = rt();
  for (const auto& s : r.poseScript)
    if (s.frame == r.waited) r.poses[s.value.first] = s.value.second;
  for (const auto& s : r.inputScript)
    if (s.frame == r.waited) r.inputs[s.value.first] = s.value.second;
  // State entries whose frame passes without a session are dropped, not held back for the next
  // session.
  for (const auto& s : r.stateScript)
    if (s.frame == r.waited && r.session) pushState(s.value);
}

// ---- Instance and system ----

XrResult enumerateExtensions(const char* layer, std::uint32_t capacity, std::uint32_t* count,
                             XrExtensionProperties* props) {
  if (layer) return XR_ERROR_API_LAYER_NOT_PRESENT;
  // createInstance accepts these same three names, so an extension added here must be added there
  // too, along with the count of 3 below.
  const char* names[] = {XR_KHR_OPENGL_ENABLE_EXTENSION_NAME, XR_MNDX_EGL_ENABLE_EXTENSION_NAME,
                         XR_KHR_COMPOSITION_LAYER_DEPTH_EXTENSION_NAME};
  *count = 3;
  // The usual OpenXR two-call pattern: capacity 0 only asks for the count, and a buffer that is
  // too small is refused before anything is written to it. The other enumerating functions work
  // the same way.
  if (capacity == 0) return XR_SUCCESS;
  if (capacity < 3) return XR_ERROR_SIZE_INSUFFICIENT;
  for (int i = 0; i < 3; ++i) {
    // strncpy pads with zeros up to its limit, so these names, far shorter than the field, end up
    // terminated.
    std::strncpy(props[i].extensionName, names[i], XR_MAX_EXTENSION_NAME_SIZE - 1);
    props[i].extensionVersion = 1;
  }
  return XR_SUCCESS;
}

XrResult createInstance(const XrInstanceCreateInfo* info, XrInstance* instance) {
  for (std::uint32_t i = 0; i < info->enabledExtensionCount; ++i) {
    const std::string e = info->enabledExtensionNames[i];
    if (e != XR_KHR_OPENGL_ENABLE_EXTENSION_NAME && e != XR_MNDX_EGL_ENABLE_EXTENSION_NAME &&
        e != XR_KHR_COMPOSITION_LAYER_DEPTH_EXTENSION_NAME)
      return XR_ERROR_EXTENSION_NOT_PRESENT;
  }
  rt().instance = true;
  *instance = reinterpret_cast<XrInstance>(&rt());
  return XR_SUCCESS;
}

XrResult destroyInstance(XrInstance) {
  rt().instance = false;
  return XR_SUCCESS;
}

XrResult getInstanceProperties(XrInstance, XrInstanceProperties* props) {
  props->runtimeVersion = XR_MAKE_VERSION(0, 1, 0);
  std::strncpy(props->runtimeName, "fernway test runtime", XR_MAX_RUNTIME_NAME_SIZE - 1);
  return XR_SUCCESS;
}

XrResult getSystem(XrInstance, const XrSystemGetInfo* info, XrSystemId* system) {
  if (info->formFactor != XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY) return XR_ERROR_FORM_FACTOR_UNSUPPORTED;
  *system = kSystem;
  return XR_SUCCESS;
}

XrResult getSystemProperties(XrInstance, XrSystemId, XrSystemProperties* props) {
  props->systemId = kSystem;
  std::strncpy(props->systemName, "scripted headset", XR_MAX_SYSTEM_NAME_SIZE - 1);
  // Both orientation and position tracking are reported, in line with the flags locateViews and
  // locateSpace set.
  props->trackingProperties = {XR_TRUE, XR_TRUE};
  props->graphicsProperties.maxSwapchainImageWidth = 4096;
  props->graphicsProperties.maxSwapchainImageHeight = 4096;
  props->graphicsProperties.maxLayerCount = 1;
  return XR_SUCCESS;
}

XrResult enumerateViewConfigurationViews(XrInstance, XrSystemId, XrViewConfigurationType type, std::uint32_t capacity,
                                         std::uint32_t* count, XrViewConfigurationView* views) {
  if (type != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO) return XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
  *count = 2;
  if (capacity == 0) return XR_SUCCESS;
  if (capacity < 2) return XR_ERROR_SIZE_INSUFFICIENT;
  for (int i = 0; i < 2; ++i) {
    views[i].recommendedImageRectWidth = kEyeWidth;
    views[i].recommendedImageRectHeight = kEyeHeight;
    views[i].maxImageRectWidth = 4096;
    views[i].maxImageRectHeight = 4096;
    views[i].recommendedSwapchainSampleCount = 1;
    views[i].maxSwapchainSampleCount = 1;
  }
  return XR_SUCCESS;
}

XrResult getOpenGLGraphicsRequirements(XrInstance, XrSystemId, XrGraphicsRequirementsOpenGLKHR* req) {
  req->minApiVersionSupported = XR_MAKE_VERSION(3, 3, 0);
  req->maxApiVersionSupported = XR_MAKE_VERSION(4, 6, 0);
  return XR_SUCCESS;
}

XrResult pollEvent(XrInstance, XrEventDataBuffer* event) {
  // Events leave in the order they were pushed, one per call. XR_EVENT_UNAVAILABLE is a success
  // code that ends the application's polling loop.
  if (rt().events.empty()) return XR_EVENT_UNAVAILABLE;
  *event = rt().events.front();
  rt().events.pop_front();
  return XR_SUCCESS;
}

XrResult stringToPath(XrInstance, const char* text, XrPath* path) {
  *path = pathOf(text);
  return XR_SUCCESS;
}

XrResult pathToString(XrInstance, XrPath path, std::uint32_t capacity, std::uint32_t* count, char* buffer) {
  const std::string& s = nameOf(path);
  *count = static_cast<std::uint32_t>(s.size() + 1);
  // The count includes the terminating zero, which is why the memcpy below can copy `*count` bytes
  // from c_str().
  if (capacity == 0) return XR_SUCCESS;
  if (capacity < *count) return XR_ERROR_SIZE_INSUFFICIENT;
  std::memcpy(buffer, s.c_str(), *count);
  return XR_SUCCESS;
}

// Layers (the API dump among them) print results and structure types through the runtime.
template <std::size_t N>
void writeName(const char* name, int value, const char* unknownPrefix, char (&buffer)[N]) {
  // A null name means the value is not in the header's list, so the prefix and number are printed
  // instead: -99999 becomes "XR_UNKNOWN_FAILURE_-99999".
  if (name) {
    std::snprintf(buffer, N, "%s", name);
  } else {
    std::snprintf(buffer, N, "%s%d", unknownPrefix, value);
  }
}

const char* resultName(XrResult value) {
  switch (value) {
// The reflection header calls the macro once per enumerator with its name and number, so the cases
// follow the installed header without a list kept by hand.
#define FERNWAY_RESULT_CASE(name, number) \
  case name: return #name;
    XR_LIST_ENUM_XrResult(FERNWAY_RESULT_CASE)
#undef FERNWAY_RESULT_CASE
        default : return nullptr;
  }
}

const char* structureTypeName(XrStructureType value) {
  switch (value) {
#define FERNWAY_TYPE_CASE(name, number) \
  case name: return #name;
    XR_LIST_ENUM_XrStructureType(FERNWAY_TYPE_CASE)
#undef FERNWAY_TYPE_CASE
        default : return nullptr;
  }
}

XrResult resultToString(XrInstance, XrResult value, char buffer[XR_MAX_RESULT_STRING_SIZE]) {
  // An array parameter is really a pointer and has lost its length. The cast restores the array
  // type so that writeName can deduce the size and bound its output.
  auto& out = *reinterpret_cast<char(*)[XR_MAX_RESULT_STRING_SIZE]>(buffer);
  writeName(resultName(value), value, value < 0 ? "XR_UNKNOWN_FAILURE_" : "XR_UNKNOWN_SUCCESS_", out);
  return XR_SUCCESS;
}

XrResult structureTypeToString(XrInstance, XrStructureType value, char buffer[XR_MAX_STRUCTURE_NAME_SIZE]) {
  auto& out = *reinterpret_cast<char(*)[XR_MAX_STRUCTURE_NAME_SIZE]>(buffer);
  writeName(structureTypeName(value), value, "XR_UNKNOWN_STRUCTURE_TYPE_", out);
  return XR_SUCCESS;
}

// ---- Session ----

template <class T>
T loadGl(PFNEGLGETPROCADDRESSPROC get, const char* name) {
  return reinterpret_cast<T>(get(name));
}

XrResult createSession(XrInstance, const XrSessionCreateInfo* info, XrSession* session) {
  // Only the first structure of the `next` chain is looked at, so the EGL binding has to be
  // chained directly to the create info.
  const auto* binding = static_cast<const XrGraphicsBindingEGLMNDX*>(info->next);
  if (!binding || binding->type != XR_TYPE_GRAPHICS_BINDING_EGL_MNDX || !binding->getProcAddress)
    return XR_ERROR_GRAPHICS_DEVICE_INVALID;
  Runtime& r = rt();
  auto get = binding->getProcAddress;
  // Fetched through the application's own getProcAddress, so that the runtime calls the same GL
  // the application's context uses.
  r.genTextures = loadGl<GenTextures>(get, "glGenTextures");
  r.bindTexture = loadGl<BindTexture>(get, "glBindTexture");
  r.texImage2D = loadGl<TexImage2D>(get, "glTexImage2D");
  r.deleteTextures = loadGl<DeleteTextures>(get, "glDeleteTextures");
  r.getTexImage = loadGl<GetTexImage>(get, "glGetTexImage");
  r.pixelStorei = loadGl<PixelStorei>(get, "glPixelStorei");
  r.session = true;
  *session = reinterpret_cast<XrSession>(&rt());
  // The two events are queued together. The application learns from READY that it may call
  // xrBeginSession.
  pushState(XR_SESSION_STATE_IDLE);
  pushState(XR_SESSION_STATE_READY);
  return XR_SUCCESS;
}

XrResult destroySession(XrSession) {
  rt().session = false;
  // The next session has to attach its action sets again before xrSyncActions accepts it.
  rt().attached = false;
  return XR_SUCCESS;
}

XrResult beginSession(XrSession, const XrSessionBeginInfo* info) {
  if (info->primaryViewConfigurationType != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
    return XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
  // All three states are passed at once, so the session is focused as soon as this returns, and
  // inputs and rendering are on from the first frame unless a script changes the state.
  pushState(XR_SESSION_STATE_SYNCHRONIZED);
  pushState(XR_SESSION_STATE_VISIBLE);
  pushState(XR_SESSION_STATE_FOCUSED);
  return XR_SUCCESS;
}

XrResult endSession(XrSession) {
  // The second half of an orderly exit: the application calls this after it polled STOPPING, and
  // the EXITING event then tells it to destroy the session.
  pushState(XR_SESSION_STATE_IDLE);
  pushState(XR_SESSION_STATE_EXITING);
  return XR_SUCCESS;
}

XrResult requestExitSession(XrSession) {
  pushState(XR_SESSION_STATE_STOPPING);
  return XR_SUCCESS;
}

XrResult waitFrame(XrSession, const XrFrameWaitInfo*, XrFrameState* state) {
  // Before the increment, so an entry for frame 0 takes effect in the very first wait and is in
  // place when the application locates its views for that frame.
  applyScripts();
  Runtime& r = rt();
  ++r.waited;
  state->predictedDisplayPeriod = kFramePeriod;
  // Every `missEvery`-th frame the runtime skips a display, as it does after a late frame.
  if (r.missEvery > 0 && r.waited % r.missEvery == 0) ++r.missed;
  // A missed display moves this and all later times on by one period. With `missEvery` at 3, the
  // first five waits give 1, 2, 4, 5 and 6 periods.
  state->predictedDisplayTime = static_cast<XrTime>(r.waited + r.missed) * kFramePeriod;
  // Read after the scripts ran, so a state scripted for this frame already decides whether to
  // render it.
  state->shouldRender = r.state == XR_SESSION_STATE_VISIBLE || r.state == XR_SESSION_STATE_FOCUSED;
  return XR_SUCCESS;
}

XrResult beginFrame(XrSession, const XrFrameBeginInfo*) { return XR_SUCCESS; }

XrResult endFrame(XrSession, const XrFrameEndInfo* info) {
  Runtime& r = rt();
  // Counts every call, also one that submits no layers or is refused below. A frame without layers
  // leaves the records of the last projection layer as they were.
  ++r.ended;
  for (std::uint32_t i = 0; i < info->layerCount; ++i) {
    if (info->layers[i]->type != XR_TYPE_COMPOSITION_LAYER_PROJECTION) return XR_ERROR_LAYER_INVALID;
    const auto* layer = reinterpret_cast<const XrCompositionLayerProjection*>(info->layers[i]);
    // Copies the view structures, but their `next` pointers still lead into the application's
    // memory, which need only last for this call. That is why the depth chain is followed here and
    // not when a test asks for it.
    r.lastViews.assign(layer->views, layer->views + layer->viewCount);
    // Poses change only in xrWaitFrame, so these equal what xrLocateViews gave since the latest
    // wait.
    r.givenEyes = {eyePose(0), eyePose(1)};
    r.lastImages.resize(layer->viewCount);
    // Cleared for each layer, so a view submitted without depth does not keep the depth of an
    // earlier frame.
    r.lastDepths.assign(layer->viewCount, std::nullopt);
    for (std::uint32_t v = 0; v < layer->viewCount; ++v) {
      const auto* chain = reinterpret_cast<const Swapchain*>(layer->views[v].subImage.swapchain);
      auto& image = r.lastImages[v];
      image.width = chain->width, image.height = chain->height;
      auto& pixels = image.rgba;
      pixels.resize(static_cast<std::size_t>(chain->width) * static_cast<std::size_t>(chain->height) * 4);
      // Reads the image released last, so the application has to release before it ends the frame,
      // with its GL context current on this thread.
      r.bindTexture(GL_TEXTURE_2D, chain->images[chain->last]);
      // Rows must be packed without gaps to fit the buffers. With an alignment of 8, a row of 97
      // RGBA pixels would take 392 bytes instead of 388 and run past the end. The setting also
      // covers the depth readback below.
      r.pixelStorei(GL_PACK_ALIGNMENT, 1);
      // The whole texture is read, not only the part the view shows; fxrt_last_rect tells which
      // part was submitted. GL returns the bottom row first.
      r.getTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
      r.bindTexture(GL_TEXTURE_2D, 0);
      // Each chained structure starts with a type and a `next` pointer, so types not known here
      // can be stepped over.
      for (const auto* next = static_cast<const XrBaseInStructure*>(layer->views[v].next); next; next = next->next) {
        if (next->type != XR_TYPE_COMPOSITION_LAYER_DEPTH_INFO_KHR) continue;
        const auto& given = *reinterpret_cast<const XrCompositionLayerDepthInfoKHR*>(next);
        const auto* depthChain = reinterpret_cast<const Swapchain*>(given.subImage.swapchain);
        auto& depth = r.lastDepths[v].emplace();
        depth.info = given;
        depth.values.resize(static_cast<std::size_t>(depthChain->width) * static_cast<std::size_t>(depthChain->height));
        r.bindTexture(GL_TEXTURE_2D, depthChain->images[depthChain->last]);
        // GL converts the packed depth to one float per texel and leaves out the stencil, so the
        // buffer needs width times height floats.
        r.getTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.values.data());
        r.bindTexture(GL_TEXTURE_2D, 0);
      }
    }
  }
  return XR_SUCCESS;
}

XrResult locateViews(XrSession, const XrViewLocateInfo*, XrViewState* state, std::uint32_t capacity,
                     std::uint32_t* count, XrView* views) {
  *count = 2;
  if (capacity == 0) return XR_SUCCESS;
  if (capacity < 2) return XR_ERROR_SIZE_INSUFFICIENT;
  state->viewStateFlags = XR_VIEW_STATE_POSITION_VALID_BIT | XR_VIEW_STATE_ORIENTATION_VALID_BIT |
                          XR_VIEW_STATE_POSITION_TRACKED_BIT | XR_VIEW_STATE_ORIENTATION_TRACKED_BIT;
  // The requested time and space play no part: the poses are those of the current frame, in the
  // stage space.
  for (int i = 0; i < 2; ++i) {
    views[i].pose = toXr(eyePose(i));
    views[i].fov = kFov;
  }
  return XR_SUCCESS;
}

// ---- Spaces ----

XrResult createReferenceSpace(XrSession, const XrReferenceSpaceCreateInfo* info, XrSpace* space) {
  auto s = std::make_unique<Space>();
  s->reference = info->referenceSpaceType;
  *space = reinterpret_cast<XrSpace>(s.get());
  // The handle is the address of the Space itself. Moving the unique_ptr, or the vector growing
  // later, does not move the object, so the handle holds until xrDestroySpace. Actions and
  // swapchains work the same way.
  rt().spaces.push_back(std::move(s));
  return XR_SUCCESS;
}

XrResult createActionSpace(XrSession, const XrActionSpaceCreateInfo* info, XrSpace* space) {
  auto s = std::make_unique<Space>();
  s->action = reinterpret_cast<Action*>(info->action);
  s->subaction = info->subactionPath;
  *space = reinterpret_cast<XrSpace>(s.get());
  rt().spaces.push_back(std::move(s));
  return XR_SUCCESS;
}

XrResult destroySpace(XrSpace space) {
  std::erase_if(rt().spaces, [&](const auto& s) { return reinterpret_cast<XrSpace>(s.get()) == space; });
  return XR_SUCCESS;
}

// Every space is located in the stage (or local) space, which are one here.
XrResult locateSpace(XrSpace space, XrSpace, XrTime, XrSpaceLocation* location) {
  const auto* s = reinterpret_cast<const Space*>(space);
  // Cleared first, so an action without a binding in the active profile succeeds but reports no
  // valid pose, and the application must check the flags before it uses one.
  location->locationFlags = 0;
  Pose pose;
  if (s->action) {
    const auto paths = bound(s->action, s->subaction);
    if (paths.empty()) return XR_SUCCESS;
    // The hand comes from the binding path. If the action is bound on both hands and no subaction
    // was given, the first suggested binding decides.
    pose = poseOf(userOf(paths.front()));
  } else if (s->reference == XR_REFERENCE_SPACE_TYPE_VIEW) {
    pose = poseOf("/user/head");
  }
  location->pose = toXr(pose);
  location->locationFlags = XR_SPACE_LOCATION_POSITION_VALID_BIT | XR_SPACE_LOCATION_ORIENTATION_VALID_BIT |
                            XR_SPACE_LOCATION_POSITION_TRACKED_BIT | XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT;
  return XR_SUCCESS;
}

// ---- Swapchains ----

XrResult enumerateSwapchainFormats(XrSession, std::uint32_t capacity, std::uint32_t* count, std::int64_t* formats) {
  const std::vector<std::int64_t>& offered = rt().formats;
  *count = static_cast<std::uint32_t>(offered.size());
  if (capacity == 0) return XR_SUCCESS;
  if (capacity < *count) return XR_ERROR_SIZE_INSUFFICIENT;
  std::copy(offered.begin(), offered.end(), formats);
  return XR_SUCCESS;
}

XrResult createSwapchain(XrSession, const XrSwapchainCreateInfo* info, XrSwapchain* swapchain) {
  Runtime& r = rt();
  if (std::find(r.formats.begin(), r.formats.end(), info->format) == r.formats.end()) {
    return XR_ERROR_SWAPCHAIN_FORMAT_UNSUPPORTED;
  }
  // This is the one format treated as depth; any other offered format is allocated and recorded as
  // colour. Offering a second depth format means extending this test.
  const bool depth = info->format == GL_DEPTH24_STENCIL8;
  if (!depth) r.swapchainFormat = info->format;
  auto chain = std::make_unique<Swapchain>();
  chain->width = static_cast<int>(info->width);
  chain->height = static_cast<int>(info->height);
  chain->images.resize(3);
  r.genTextures(3, chain->images.data());
  for (GLuint t : chain->images) {
    r.bindTexture(GL_TEXTURE_2D, t);
    // The null pointer allocates storage without filling it. Format and type still have to suit
    // the internal format, or GL rejects the call, hence the separate pair for depth.
    r.texImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(info->format), chain->width, chain->height, 0,
                 depth ? GL_DEPTH_STENCIL : GL_RGBA, depth ? GL_UNSIGNED_INT_24_8 : GL_UNSIGNED_BYTE, nullptr);
  }
  r.bindTexture(GL_TEXTURE_2D, 0);
  *swapchain = reinterpret_cast<XrSwapchain>(chain.get());
  r.swapchains.push_back(std::move(chain));
  return XR_SUCCESS;
}

XrResult destroySwapchain(XrSwapchain swapchain) {
  Runtime& r = rt();
  auto* chain = reinterpret_cast<Swapchain*>(swapchain);
  // The texture names live in the chain, so they are deleted before the chain itself is freed.
  r.deleteTextures(static_cast<GLsizei>(chain->images.size()), chain->images.data());
  std::erase_if(r.swapchains, [&](const auto& c) { return c.get() == chain; });
  return XR_SUCCESS;
}

XrResult enumerateSwapchainImages(XrSwapchain swapchain, std::uint32_t capacity, std::uint32_t* count,
                                  XrSwapchainImageBaseHeader* images) {
  const auto* chain = reinterpret_cast<const Swapchain*>(swapchain);
  *count = static_cast<std::uint32_t>(chain->images.size());
  if (capacity == 0) return XR_SUCCESS;
  if (capacity < *count) return XR_ERROR_SIZE_INSUFFICIENT;
  // The header type is only a common start. The application passes an array of the OpenGL
  // structure, and stepping through it needs that type's size.
  auto* gl = reinterpret_cast<XrSwapchainImageOpenGLKHR*>(images);
  for (std::uint32_t i = 0; i < *count; ++i) gl[i].image = chain->images[i];
  return XR_SUCCESS;
}

XrResult acquireSwapchainImage(XrSwapchain swapchain, const XrSwapchainImageAcquireInfo*, std::uint32_t* index) {
  auto* chain = reinterpret_cast<Swapchain*>(swapchain);
  *index = chain->next;
  // Hands out the images in turn: 0, 1, 2, then 0 again.
  chain->next = (chain->next + 1) % static_cast<std::uint32_t>(chain->images.size());
  return XR_SUCCESS;
}

XrResult waitSwapchainImage(XrSwapchain, const XrSwapchainImageWaitInfo*) { return XR_SUCCESS; }

XrResult releaseSwapchainImage(XrSwapchain swapchain, const XrSwapchainImageReleaseInfo*) {
  auto* chain = reinterpret_cast<Swapchain*>(swapchain);
  const auto n = static_cast<std::uint32_t>(chain->images.size());
  // The released image is the one before `next`, given that one image is acquired at a time.
  // Adding n first keeps the unsigned value from going below zero: with three images and `next` at
  // 0 this gives 2.
  chain->last = (chain->next + n - 1) % n;
  return XR_SUCCESS;
}

// ---- Actions ----

XrResult createActionSet(XrInstance, const XrActionSetCreateInfo*, XrActionSet* set) {
  *set = reinterpret_cast<XrActionSet>(&rt());
  return XR_SUCCESS;
}

// The set's handle is the runtime itself, so there is nothing to free; actions are freed one by
// one through xrDestroyAction.
XrResult destroyActionSet(XrActionSet) { return XR_SUCCESS; }

XrResult createAction(XrActionSet, const XrActionCreateInfo* info, XrAction* action) {
  auto a = std::make_unique<Action>();
  a->name = info->actionName;
  a->type = info->actionType;
  *action = reinterpret_cast<XrAction>(a.get());
  rt().actions.push_back(std::move(a));
  return XR_SUCCESS;
}

XrResult destroyAction(XrAction action) {
  std::erase_if(rt().actions, [&](const auto& a) { return reinterpret_cast<XrAction>(a.get()) == action; });
  return XR_SUCCESS;
}

XrResult suggestBindings(XrInstance, const XrInteractionProfileSuggestedBinding* s) {
  Runtime& r = rt();
  const std::string profile = nameOf(s->interactionProfile);
  auto& list = r.suggested[profile];
  // A new suggestion for a profile replaces the earlier one as a whole, while the profile keeps
  // its place in `profileOrder`.
  list.clear();
  for (std::uint32_t i = 0; i < s->countSuggestedBindings; ++i) {
    list.push_back(
        {reinterpret_cast<Action*>(s->suggestedBindings[i].action), nameOf(s->suggestedBindings[i].binding)});
  }
  if (std::find(r.profileOrder.begin(), r.profileOrder.end(), profile) == r.profileOrder.end())
    r.profileOrder.push_back(profile);
  return XR_SUCCESS;
}

XrResult attachActionSets(XrSession, const XrSessionActionSetsAttachInfo*) {
  rt().attached = true;
  return XR_SUCCESS;
}

XrResult syncActions(XrSession, const XrActionsSyncInfo*) {
  Runtime& r = rt();
  if (!r.attached) return XR_ERROR_ACTIONSET_NOT_ATTACHED;
  // The event is sent once, at the first sync that finds an active profile. The application reacts
  // by asking for the current interaction profile.
  if (!r.profileAnnounced && !activeProfile().empty()) {
    r.profileAnnounced = true;
    XrEventDataBuffer e{};
    auto* changed = reinterpret_cast<XrEventDataInteractionProfileChanged*>(&e);
    changed->type = XR_TYPE_EVENT_DATA_INTERACTION_PROFILE_CHANGED;
    changed->session = reinterpret_cast<XrSession>(&rt());
    r.events.push_back(e);
  }
  // XR_SESSION_NOT_FOCUSED is a success code: the sync was accepted, but actions read as inactive
  // until the session has focus.
  return r.state == XR_SESSION_STATE_FOCUSED ? XR_SUCCESS : XR_SESSION_NOT_FOCUSED;
}

XrResult getCurrentInteractionProfile(XrSession, XrPath user, XrInteractionProfileState* state) {
  // A hand the active profile binds nothing to holds no controller.
  state->interactionProfile = XR_NULL_PATH;
  auto it = rt().suggested.find(activeProfile());
  if (it == rt().suggested.end()) return XR_SUCCESS;
  const auto& empty = rt().emptyHands;
  // Only the reported profile is affected by a hand put down; its bindings and inputs still work.
  if (std::find(empty.begin(), empty.end(), nameOf(user)) != empty.end()) return XR_SUCCESS;
  for (const auto& binding : it->second) {
    if (userOf(binding.second) == nameOf(user)) state->interactionProfile = pathOf(activeProfile());
  }
  return XR_SUCCESS;
}

// The strongest of the bound inputs; active when any is bound.
std::array<float, 2> actionValue(const XrActionStateGetInfo* info, bool& active) {
  const auto paths = bound(reinterpret_cast<const Action*>(info->action), info->subactionPath);
  // Focus is needed as well as a binding, so scripted inputs stay hidden while the session is
  // merely visible.
  active = !paths.empty() && rt().state == XR_SESSION_STATE_FOCUSED;
  std::array<float, 2> best{0, 0};
  if (!active) return best;
  for (const std::string& p : paths) {
    const auto v = inputAt(p);
    // Compared by length, so -0.8 on one axis beats 0.5. On a tie the binding suggested first
    // stays.
    if (std::hypot(v[0], v[1]) > std::hypot(best[0], best[1])) best = v;
  }
  return best;
}

XrResult getBoolean(XrSession, const XrActionStateGetInfo* info, XrActionStateBoolean* state) {
  bool active = false;
  // Exactly 0.5 still counts as released. Only the first component is used here and in getFloat.
  state->currentState = actionValue(info, active)[0] > 0.5f;
  state->isActive = active;
  return XR_SUCCESS;
}

XrResult getFloat(XrSession, const XrActionStateGetInfo* info, XrActionStateFloat* state) {
  bool active = false;
  state->currentState = actionValue(info, active)[0];
  state->isActive = active;
  return XR_SUCCESS;
}

XrResult getVector2f(XrSession, const XrActionStateGetInfo* info, XrActionStateVector2f* state) {
  bool active = false;
  const auto v = actionValue(info, active);
  state->currentState = {v[0], v[1]};
  state->isActive = active;
  return XR_SUCCESS;
}

XrResult getPose(XrSession, const XrActionStateGetInfo* info, XrActionStatePose* state) {
  // Unlike the value getters, this does not depend on focus.
  state->isActive = !bound(reinterpret_cast<const Action*>(info->action), info->subactionPath).empty();
  return XR_SUCCESS;
}

XrResult applyHaptic(XrSession, const XrHapticActionInfo* info, const XrHapticBaseHeader* feedback) {
  const auto* v = reinterpret_cast<const XrHapticVibration*>(feedback);
  for (const std::string& p : bound(reinterpret_cast<const Action*>(info->action), info->subactionPath)) {
    // One record per bound output path, filed under the user path, such as "/user/hand/left",
    // which is the key a test passes to fxrt_haptic.
    rt().haptics[userOf(p)].push_back({v->amplitude, v->duration});
  }
  return XR_SUCCESS;
}

XrResult stopHaptic(XrSession, const XrHapticActionInfo*) { return XR_SUCCESS; }

// Declared ahead because the table lists this function, and the function looks names up in the
// table.
XrResult getInstanceProcAddr(XrInstance instance, const char* name, PFN_xrVoidFunction* function);

template <class F>
PFN_xrVoidFunction fn(F f) {
  // The cast drops the signature and the caller casts back to the type it expects for the name.
  // The compiler cannot check this, so each function in the table must match its OpenXR prototype
  // exactly.
  return reinterpret_cast<PFN_xrVoidFunction>(f);
}

const std::map<std::string, PFN_xrVoidFunction>& table() {
  static const std::map<std::string, PFN_xrVoidFunction> t = {
      {"xrGetInstanceProcAddr", fn(getInstanceProcAddr)},
      {"xrEnumerateInstanceExtensionProperties", fn(enumerateExtensions)},
      {"xrCreateInstance", fn(createInstance)},
      {"xrDestroyInstance", fn(destroyInstance)},
      {"xrGetInstanceProperties", fn(getInstanceProperties)},
      {"xrGetSystem", fn(getSystem)},
      {"xrGetSystemProperties", fn(getSystemProperties)},
      {"xrEnumerateViewConfigurationViews", fn(enumerateViewConfigurationViews)},
      {"xrGetOpenGLGraphicsRequirementsKHR", fn(getOpenGLGraphicsRequirements)},
      {"xrPollEvent", fn(pollEvent)},
      {"xrStringToPath", fn(stringToPath)},
      {"xrPathToString", fn(pathToString)},
      {"xrResultToString", fn(resultToString)},
      {"xrStructureTypeToString", fn(structureTypeToString)},
      {"xrCreateSession", fn(createSession)},
      {"xrDestroySession", fn(destroySession)},
      {"xrBeginSession", fn(beginSession)},
      {"xrEndSession", fn(endSession)},
      {"xrRequestExitSession", fn(requestExitSession)},
      {"xrWaitFrame", fn(waitFrame)},
      {"xrBeginFrame", fn(beginFrame)},
      {"xrEndFrame", fn(endFrame)},
      {"xrLocateViews", fn(locateViews)},
      {"xrCreateReferenceSpace", fn(createReferenceSpace)},
      {"xrCreateActionSpace", fn(createActionSpace)},
      {"xrDestroySpace", fn(destroySpace)},
      {"xrLocateSpace", fn(locateSpace)},
      {"xrEnumerateSwapchainFormats", fn(enumerateSwapchainFormats)},
      {"xrCreateSwapchain", fn(createSwapchain)},
      {"xrDestroySwapchain", fn(destroySwapchain)},
      {"xrEnumerateSwapchainImages", fn(enumerateSwapchainImages)},
      {"xrAcquireSwapchainImage", fn(acquireSwapchainImage)},
      {"xrWaitSwapchainImage", fn(waitSwapchainImage)},
      {"xrReleaseSwapchainImage", fn(releaseSwapchainImage)},
      {"xrCreateActionSet", fn(createActionSet)},
      {"xrDestroyActionSet", fn(destroyActionSet)},
      {"xrCreateAction", fn(createAction)},
      {"xrDestroyAction", fn(destroyAction)},
      {"xrSuggestInteractionProfileBindings", fn(suggestBindings)},
      {"xrAttachSessionActionSets", fn(attachActionSets)},
      {"xrSyncActions", fn(syncActions)},
      {"xrGetCurrentInteractionProfile", fn(getCurrentInteractionProfile)},
      {"xrGetActionStateBoolean", fn(getBoolean)},
      {"xrGetActionStateFloat", fn(getFloat)},
      {"xrGetActionStateVector2f", fn(getVector2f)},
      {"xrGetActionStatePose", fn(getPose)},
      {"xrApplyHapticFeedback", fn(applyHaptic)},
      {"xrStopHapticFeedback", fn(stopHaptic)},
  };
  return t;
}

XrResult getInstanceProcAddr(XrInstance, const char* name, PFN_xrVoidFunction* function) {
  // A name missing from the table gives null and XR_ERROR_FUNCTION_UNSUPPORTED, so a new entry
  // point needs a line in the table before the loader can find it.
  auto it = table().find(name);
  *function = it == table().end() ? nullptr : it->second;
  return *function ? XR_SUCCESS : XR_ERROR_FUNCTION_UNSUPPORTED;
}

}  // namespace

extern "C" {

XrResult xrNegotiateLoaderRuntimeInterface(const NegotiateLoaderInfo* loader, NegotiateRuntimeRequest* request) {
  // The type and size checks establish that both sides mean the same struct layouts. The last two
  // conditions require interface version 1 to lie within the range the loader offers.
  if (!loader || loader->structType != 1 || loader->structSize != sizeof(NegotiateLoaderInfo) || !request ||
      request->structType != 3 || request->structSize != sizeof(NegotiateRuntimeRequest) ||
      loader->minInterfaceVersion > 1 || loader->maxInterfaceVersion < 1) {
    return XR_ERROR_INITIALIZATION_FAILED;
  }
  request->runtimeInterfaceVersion = 1;
  request->runtimeApiVersion = XR_CURRENT_API_VERSION;
  // The one function handed over directly; the loader obtains all the others through it.
  request->getInstanceProcAddr = getInstanceProcAddr;
  return XR_SUCCESS;
}

// Frees the actions, spaces and swapchains and drops all scripts and records, so handles from
// before must not be used afterwards. Call it between tests, once the application has destroyed
// its session, and before scripting the next one.
void fxrt_reset(void) { rt() = Runtime{}; }
// Null goes back to the default, the profile suggested first.
void fxrt_use_profile(const char* profile) { rt().profile = profile ? profile : ""; }

void fxrt_offer_formats(const int64_t* formats, int count) {
  // Replaces the whole list. A count of zero or less leaves it empty, and then every
  // xrCreateSwapchain is refused.
  rt().formats.assign(formats, formats + std::max(count, 0));
}
int64_t fxrt_swapchain_format(void) { return rt().swapchainFormat; }

// Returns 0 and leaves the outputs untouched if there is no such view or it had no depth chained.
// `range` receives the minimum depth, maximum depth, near and far; `nearest` is the smallest depth
// of the whole image, not just of `rect`.
int fxrt_last_depth(int eye, float range[4], int rect[4], float* nearest) {
  const Runtime& r = rt();
  if (eye < 0 || eye >= static_cast<int>(r.lastDepths.size())) return 0;
  const auto& depth = r.lastDepths[static_cast<std::size_t>(eye)];
  if (!depth) return 0;
  const XrCompositionLayerDepthInfoKHR& d = depth->info;
  range[0] = d.minDepth, range[1] = d.maxDepth, range[2] = d.nearZ, range[3] = d.farZ;
  rect[0] = d.subImage.imageRect.offset.x, rect[1] = d.subImage.imageRect.offset.y;
  rect[2] = d.subImage.imageRect.extent.width, rect[3] = d.subImage.imageRect.extent.height;
  *nearest = depth->values.empty() ? 1.0f : *std::min_element(depth->values.begin(), depth->values.end());
  return 1;
}
// Zero turns the skipping off.
void fxrt_miss_displays(uint64_t every) { rt().missEvery = every; }

int fxrt_last_rect(int eye, int rect[4]) {
  Runtime& r = rt();
  if (eye < 0 || eye >= static_cast<int>(r.lastViews.size())) return 0;
  const XrRect2Di& drawn = r.lastViews[static_cast<std::size_t>(eye)].subImage.imageRect;
  rect[0] = drawn.offset.x, rect[1] = drawn.offset.y, rect[2] = drawn.extent.width, rect[3] = drawn.extent.height;
  return 1;
}

void fxrt_hold(const char* hand, int holding) {
  auto& empty = rt().emptyHands;
  // Removed first in either case, so putting a hand down twice does not list it twice and a single
  // later call picks it up again.
  std::erase(empty, hand);
  if (!holding) empty.push_back(hand);
}

// The path is a user path such as "/user/head" or "/user/hand/left", and the orientation is a unit
// quaternion in the order x, y, z, w.
void fxrt_script_pose(uint64_t frame, const char* path, const float position[3], const float orientation[4]) {
  Pose p;
  std::copy(position, position + 3, p.p);
  std::copy(orientation, orientation + 4, p.q);
  rt().poseScript.push_back({frame, {path, p}});
}

// The path is a full binding path, as the application suggested it. Buttons and triggers use only
// x.
void fxrt_script_input(uint64_t frame, const char* path, float x, float y) {
  rt().inputScript.push_back({frame, {path, {x, y}}});
}

// Goes through pushState when its frame comes, so the application sees the change as an ordinary
// event.
void fxrt_script_state(uint64_t frame, int state) {
  rt().stateScript.push_back({frame, static_cast<XrSessionState>(state)});
}

uint64_t fxrt_frames_waited(void) { return rt().waited; }
uint64_t fxrt_frames_ended(void) { return rt().ended; }
int fxrt_last_view_count(void) { return static_cast<int>(rt().lastViews.size()); }

// Poses are written as position x, y, z, then orientation x, y, z, w. `pose` is what the
// application submitted and `given` what the runtime had at that moment; `given` may be null.
int fxrt_last_view(int eye, float pose[7], float fov[4], float given[7]) {
  Runtime& r = rt();
  if (eye < 0 || eye >= static_cast<int>(r.lastViews.size())) return 0;
  const XrPosef& p = r.lastViews[static_cast<std::size_t>(eye)].pose;
  const float values[7] = {p.position.x,    p.position.y,    p.position.z,   p.orientation.x,
                           p.orientation.y, p.orientation.z, p.orientation.w};
  std::copy(values, values + 7, pose);
  const XrFovf& f = r.lastViews[static_cast<std::size_t>(eye)].fov;
  fov[0] = f.angleLeft, fov[1] = f.angleRight, fov[2] = f.angleUp, fov[3] = f.angleDown;
  // xrEndFrame records two given eyes however many views the layer has, so the index is checked
  // against this list too.
  if (given && eye < static_cast<int>(r.givenEyes.size())) {
    const Pose& g = r.givenEyes[static_cast<std::size_t>(eye)];
    std::copy(g.p, g.p + 3, given);
    std::copy(g.q, g.q + 4, given + 3);
  }
  return 1;
}

// Returns the full size in bytes even when `capacity` is smaller, so a first call with a null
// buffer tells how much to allocate. For an unknown eye it returns 0 and leaves the width and
// height as they were.
int fxrt_last_image(int eye, int* width, int* height, uint8_t* rgba, int capacity) {
  Runtime& r = rt();
  if (eye < 0 || eye >= static_cast<int>(r.lastImages.size())) return 0;
  const auto& image = r.lastImages[static_cast<std::size_t>(eye)];
  const auto& pixels = image.rgba;
  *width = image.width, *height = image.height;
  const int n = static_cast<int>(pixels.size());
  if (rgba) std::copy(pixels.begin(), pixels.begin() + std::min(n, capacity), rgba);
  return n;
}

// The lookup adds an empty list for a hand that never got feedback, so the count is then 0.
int fxrt_haptic_count(const char* hand) { return static_cast<int>(rt().haptics[hand].size()); }

int fxrt_haptic(const char* hand, int index, float* amplitude, int64_t* durationNs) {
  const auto& list = rt().haptics[hand];
  // Records are numbered from 0 in the order they were applied; outside that range the outputs
  // stay untouched.
  if (index < 0 || index >= static_cast<int>(list.size())) return 0;
  *amplitude = list[static_cast<std::size_t>(index)].amplitude;
  *durationNs = list[static_cast<std::size_t>(index)].duration;
  return 1;
}
}
