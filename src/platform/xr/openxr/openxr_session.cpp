/*
 * Runs a stereo headset session through OpenXR, using the renderer's OpenGL context. create builds
 * the instance, system, session, spaces, eye swapchains and input in that order, as each needs the
 * handles made before it. Each beginFrame drains events, waits for the runtime's timing and
 * locates head, input and eyes for the predicted display time; acquireEye and releaseEye then
 * bracket the drawing, and endFrame submits it. All of this shares one Impl, whose `over` flag
 * ends the loop and whose `frameBegun` flag pairs each begun frame with its end.
 */
#include "platform/xr/openxr/openxr_session.hpp"

#include <EGL/egl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/xr/openxr/openxr_axes.hpp"
#include "platform/xr/openxr/openxr_bindings.hpp"
#include "platform/xr/openxr/openxr_hands.hpp"

// After our own headers: Xlib defines names such as None as macros.
#include <GL/glx.h>
#include <X11/Xlib.h>

#define XR_USE_GRAPHICS_API_OPENGL
#define XR_USE_PLATFORM_EGL
#define XR_USE_PLATFORM_XLIB
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>
#include <openxr/openxr_reflection.h>

namespace fernway {

namespace {

// The eye image formats we can draw into, as GL internal formats. The renderer writes colour
// already encoded for display, so an sRGB image is written with GL_FRAMEBUFFER_SRGB off: its bytes
// are then what the hardware conversion of the linear colour would store, and the compositor
// decodes them as sRGB.
constexpr std::array<std::int64_t, 4> kDrawableFormats = {
    0x8C43,  // GL_SRGB8_ALPHA8
    0x8C41,  // GL_SRGB8
    0x8058,  // GL_RGBA8
    0x8051,  // GL_RGB8
};

// The eyes' depth is copied from the renderer's, so only its format will do.
constexpr std::int64_t kDepthFormat = 0x88F0;  // GL_DEPTH24_STENCIL8

// The first of the runtime's formats, in its order of preference, that we can draw into.
std::optional<std::int64_t> chooseEyeFormat(const std::vector<std::int64_t>& offered) {
  // The runtime's order decides, not that of kDrawableFormats: offered GL_RGB10_A2, GL_RGBA8,
  // GL_SRGB8_ALPHA8, this returns GL_RGBA8, the first one found in our list.
  for (std::int64_t f : offered) {
    if (std::find(kDrawableFormats.begin(), kDrawableFormats.end(), f) != kDrawableFormats.end()) return f;
  }
  return std::nullopt;
}

// The result's name; xrResultToString needs an instance, which a failed start may not have.
std::string describe(XrResult result) {
  // The OpenXR reflection header lists each result with its value, so the macro turns the list
  // into one case per name. A code newer than the headers falls to the default and is shown as its
  // number.
  switch (result) {
#define FERNWAY_XR_RESULT_NAME(name, value) \
  case name: return #name;
    XR_LIST_ENUM_XrResult(FERNWAY_XR_RESULT_NAME)
#undef FERNWAY_XR_RESULT_NAME
            default : return "OpenXR error " +
                      std::to_string(result);
  }
}

// The runtime's extensions; without a runtime the loader has none to list.
Result<std::vector<std::string>> runtimeExtensions() {
  std::uint32_t count = 0;
  // The loader writes its search for a runtime to stderr line by line; we say it in one.
  const int savedStderr = dup(STDERR_FILENO);
  if (const int devNull = open("/dev/null", O_WRONLY); devNull >= 0) {
    dup2(devNull, STDERR_FILENO);
    close(devNull);
  }
  // The first call has no room for entries and only asks for the count. Descriptor 2 belongs to
  // the whole process, so it points at /dev/null for this one call and is put back before anything
  // else can report an error.
  const XrResult found = xrEnumerateInstanceExtensionProperties(nullptr, 0, &count, nullptr);
  if (savedStderr >= 0) {
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
  }
  if (XR_FAILED(found)) {
    return Failure{"no OpenXR runtime is active (" + describe(found) +
                   "); make one active in ~/.config/openxr/1/active_runtime.json or name its manifest in "
                   "XR_RUNTIME_JSON"};
  }
  // Each element needs its type set before the second call, since the runtime checks it to know
  // which structure it is filling.
  std::vector<XrExtensionProperties> props(count, {XR_TYPE_EXTENSION_PROPERTIES, nullptr, {}, 0});
  if (const XrResult r = xrEnumerateInstanceExtensionProperties(nullptr, count, &count, props.data()); XR_FAILED(r)) {
    return Failure{"the OpenXR runtime lists no extensions (" + describe(r) + ")"};
  }
  std::vector<std::string> names;
  for (const XrExtensionProperties& p : props) names.emplace_back(p.extensionName);
  return names;
}

bool offers(const std::vector<std::string>& extensions, const char* name) {
  return std::find(extensions.begin(), extensions.end(), name) != extensions.end();
}

// The swapchains belong to this session, but the texture names in `images` and `depthImages`
// belong to the runtime and go away with their swapchain, so they must not be deleted through GL.
// `depth` stays null when depth is not submitted, and other methods test it for that.
struct Eye {
  XrSwapchain swapchain = XR_NULL_HANDLE;
  std::vector<XrSwapchainImageOpenGLKHR> images;
  XrSwapchain depth = XR_NULL_HANDLE;
  std::vector<XrSwapchainImageOpenGLKHR> depthImages;
  int width = 0, height = 0;            // the whole image
  int drawnWidth = 0, drawnHeight = 0;  // the part drawn this frame
  std::uint32_t acquired = 0;
  XrView view{XR_TYPE_VIEW, nullptr, {}, {}};
};

}  // namespace

// The state behind the public class. The create methods fill the handles, beginFrame refreshes the
// timing and `state`, and `over` is never cleared once set, so a session that has ended needs a
// new object.
struct OpenXrSession::Impl {
  XrInstance instance = XR_NULL_HANDLE;
  XrSystemId system = XR_NULL_SYSTEM_ID;
  XrSession session = XR_NULL_HANDLE;
  XrSpace space = XR_NULL_HANDLE;
  XrSpace head = XR_NULL_HANDLE;
  XrSessionState sessionState = XR_SESSION_STATE_UNKNOWN;
  bool running = false;
  bool over = false;
  XrFrameState frame{XR_TYPE_FRAME_STATE, nullptr, 0, 0, XR_FALSE};
  // Zero means that no frame has been waited for yet, so there is no earlier display time to
  // measure from.
  XrTime lastDisplayTime = 0;
  double interval = 0.0;
  bool missed = false;
  float renderScale = 1.0f;
  std::chrono::steady_clock::time_point waited;
  float busy = 0.0f;
  bool frameBegun = false;
  bool refreshRateOffered = false;
  bool depthOffered = false;
  bool depthSubmitted = false;  // the runtime made depth images too
  float nearPlane = 0.1f, farPlane = 1000.0f;
  std::array<Eye, kEyes> eyes;
  OpenXrBindings input;
  bool handsOffered = false;
  OpenXrHands hands;
  std::uint32_t controllers = 0;  // the mask the runtime's interaction profiles give
  DeviceState state;

  // Destroys children before their parents: hands and input, then swapchains and spaces, then the
  // session and last the instance. Each handle starts null and is tested here, so this also cleans
  // up after a create that stopped halfway.
  ~Impl() {
    hands.destroy();
    input.destroy();
    for (Eye& e : eyes) {
      if (e.swapchain) xrDestroySwapchain(e.swapchain);
      if (e.depth) xrDestroySwapchain(e.depth);
    }
    if (head) xrDestroySpace(head);
    if (space) xrDestroySpace(space);
    if (session) xrDestroySession(session);
    if (instance) xrDestroyInstance(instance);
  }

  // Turns a result into a one-line failure that starts with `what`. Success codes other than
  // XR_SUCCESS pass too, because XR_SUCCEEDED accepts any code that is not negative.
  Result<void> check(XrResult r, const char* what) const {
    if (XR_SUCCEEDED(r)) return {};
    return Failure{std::string(what) + " failed (" + describe(r) + ")"};
  }

  // Enables the extensions the session needs and those optional ones the runtime lists, then finds
  // the headset. Asking for an extension the runtime lacks makes xrCreateInstance fail, so the
  // optional ones are looked up first and remembered in the `Offered` flags for later calls.
  Result<void> createInstance(ContextBinding binding) {
    auto offered = runtimeExtensions();
    if (!offered) return Failure{offered.error()};
    auto has = [&](const char* name) { return offers(offered.value(), name); };
    std::vector<const char*> extensions = {XR_KHR_OPENGL_ENABLE_EXTENSION_NAME};
    // The session's graphics binding must match an enabled extension, so the kind of context has
    // to be known before the instance is made.
    if (binding == ContextBinding::Egl) extensions.push_back(XR_MNDX_EGL_ENABLE_EXTENSION_NAME);
    // Lets the app ask for its target frame rate; without it the runtime keeps its own.
    refreshRateOffered = has(XR_FB_DISPLAY_REFRESH_RATE_EXTENSION_NAME);
    if (refreshRateOffered) extensions.push_back(XR_FB_DISPLAY_REFRESH_RATE_EXTENSION_NAME);
    depthOffered = has(XR_KHR_COMPOSITION_LAYER_DEPTH_EXTENSION_NAME);
    if (depthOffered) extensions.push_back(XR_KHR_COMPOSITION_LAYER_DEPTH_EXTENSION_NAME);
    handsOffered = has(OpenXrHands::extensionName());
    if (handsOffered) extensions.push_back(OpenXrHands::extensionName());
    XrInstanceCreateInfo info{XR_TYPE_INSTANCE_CREATE_INFO};
    // The structure starts zeroed and the copy stops one short of the array's size, so the name
    // stays null-terminated at any length.
    std::strncpy(info.applicationInfo.applicationName, "fernway", XR_MAX_APPLICATION_NAME_SIZE - 1);
    info.applicationInfo.applicationVersion = 1;
    std::strncpy(info.applicationInfo.engineName, "fernway", XR_MAX_ENGINE_NAME_SIZE - 1);
    info.applicationInfo.apiVersion = XR_CURRENT_API_VERSION;
    info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
    info.enabledExtensionNames = extensions.data();
    if (auto made = check(xrCreateInstance(&info, &instance), "creating the OpenXR instance"); !made) return made;
    XrSystemGetInfo systemInfo{XR_TYPE_SYSTEM_GET_INFO, nullptr, XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY};
    const XrResult r = xrGetSystem(instance, &systemInfo, &system);
    // This result means the runtime works but has no headset ready, so it gets its own message in
    // place of the general one.
    if (r == XR_ERROR_FORM_FACTOR_UNAVAILABLE) return Failure{"no headset is connected to the OpenXR runtime"};
    return check(r, "finding the headset");
  }

  Result<void> createSession(const std::variant<EglBinding, GlxBinding>& chosen) {
    // Extension functions are not exported by the loader and must be fetched from the instance.
    PFN_xrGetOpenGLGraphicsRequirementsKHR requirements = nullptr;
    if (auto got = check(xrGetInstanceProcAddr(instance, "xrGetOpenGLGraphicsRequirementsKHR",
                                               reinterpret_cast<PFN_xrVoidFunction*>(&requirements)),
                         "asking for the OpenGL requirements");
        !got)
      return got;
    XrGraphicsRequirementsOpenGLKHR needs{XR_TYPE_GRAPHICS_REQUIREMENTS_OPENGL_KHR};
    // OpenXR requires this call before xrCreateSession, which otherwise fails, so it must stay
    // even if the version were not compared.
    if (auto got = check(requirements(instance, system, &needs), "asking for the OpenGL requirements"); !got)
      return got;
    if (needs.minApiVersionSupported > XR_MAKE_VERSION(3, 3, 0)) {
      return Failure{"the OpenXR runtime needs a newer OpenGL than 3.3"};
    }
    // Both binding structures live at function scope because `info.next` points to one of them
    // until xrCreateSession returns. Only the one matching the variant is filled and linked.
    XrGraphicsBindingEGLMNDX egl{XR_TYPE_GRAPHICS_BINDING_EGL_MNDX};
    XrGraphicsBindingOpenGLXlibKHR glx{XR_TYPE_GRAPHICS_BINDING_OPENGL_XLIB_KHR};
    XrSessionCreateInfo info{XR_TYPE_SESSION_CREATE_INFO, nullptr, 0, system};
    if (const auto* b = std::get_if<EglBinding>(&chosen)) {
      egl.getProcAddress = reinterpret_cast<PFNEGLGETPROCADDRESSPROC>(b->getProcAddress);
      egl.display = static_cast<EGLDisplay>(b->display);
      egl.config = static_cast<EGLConfig>(b->config);
      egl.context = static_cast<EGLContext>(b->context);
      info.next = &egl;
    } else {
      const auto& x = std::get<GlxBinding>(chosen);
      glx.xDisplay = static_cast<Display*>(x.display);
      glx.visualid = static_cast<std::uint32_t>(x.visualId);
      glx.glxFBConfig = static_cast<GLXFBConfig>(x.config);
      glx.glxDrawable = static_cast<GLXDrawable>(x.drawable);
      glx.glxContext = static_cast<GLXContext>(x.context);
      info.next = &glx;
    }
    if (auto made = check(xrCreateSession(instance, &info, &session), "creating the OpenXR session"); !made)
      return made;

    // Standing-scale tracking where the runtime has it, else seated.
    XrReferenceSpaceCreateInfo spaceInfo{
        XR_TYPE_REFERENCE_SPACE_CREATE_INFO, nullptr, XR_REFERENCE_SPACE_TYPE_STAGE, {{0, 0, 0, 1}, {0, 0, 0}}};
    // The stage space has its origin on the floor, while the local one starts near the user's
    // head, so heights differ between the two. The pose in the request is the identity, with the
    // quaternion ordered x, y, z, w.
    if (XR_FAILED(xrCreateReferenceSpace(session, &spaceInfo, &space))) {
      spaceInfo.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_LOCAL;
      if (auto made = check(xrCreateReferenceSpace(session, &spaceInfo, &space), "creating the tracking space"); !made)
        return made;
    }
    // The view space moves with the head. Locating it in `space` gives the head's pose, which is
    // how locate uses it.
    spaceInfo.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_VIEW;
    if (auto made = check(xrCreateReferenceSpace(session, &spaceInfo, &head), "creating the head space"); !made)
      return made;
    return {};
  }

  // Makes each eye's colour images, and depth images where they can be submitted, at the
  // recommended size times `scale`. The sizes are fixed from here on; setRenderScale only changes
  // how much of them is drawn.
  Result<void> createSwapchains(float scale) {
    std::uint32_t count = 0;
    std::array<XrViewConfigurationView, kEyes> views{};
    for (auto& v : views) v.type = XR_TYPE_VIEW_CONFIGURATION_VIEW;
    if (auto got = check(xrEnumerateViewConfigurationViews(instance, system, XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO,
                                                           kEyes, &count, views.data()),
                         "asking for the eye views");
        !got)
      return got;
    std::uint32_t formatCount = 0;
    xrEnumerateSwapchainFormats(session, 0, &formatCount, nullptr);
    std::vector<std::int64_t> formats(formatCount);
    if (auto got = check(xrEnumerateSwapchainFormats(session, formatCount, &formatCount, formats.data()),
                         "asking for the eye image formats");
        !got)
      return got;
    formats.resize(formatCount);
    const std::optional<std::int64_t> format = chooseEyeFormat(formats);
    // Depth needs both the extension and our exact depth format. If either is missing the session
    // still works, with colour alone.
    depthSubmitted = depthOffered && std::find(formats.begin(), formats.end(), kDepthFormat) != formats.end();
    if (!format) {
      return Failure{"the OpenXR runtime offers no eye image format fernway draws into (sRGB or RGB, 8 bits)"};
    }
    for (int i = 0; i < kEyes; ++i) {
      Eye& e = eyes[static_cast<std::size_t>(i)];
      const auto& v = views[static_cast<std::size_t>(i)];
      // Rounds and then keeps the size between 1 and the runtime's limit: 2000 recommended at
      // scale 1.5 gives 3000, which a limit of 2500 cuts to 2500. Width and height are limited
      // separately.
      auto scaled = [&](std::uint32_t recommended, std::uint32_t most) {
        const auto n = static_cast<std::uint32_t>(std::lround(static_cast<double>(recommended) * scale));
        return static_cast<int>(std::clamp<std::uint32_t>(n, 1, most));
      };
      e.width = scaled(v.recommendedImageRectWidth, v.maxImageRectWidth);
      e.height = scaled(v.recommendedImageRectHeight, v.maxImageRectHeight);
      XrSwapchainCreateInfo info{XR_TYPE_SWAPCHAIN_CREATE_INFO};
      info.usageFlags = XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT | XR_SWAPCHAIN_USAGE_SAMPLED_BIT;
      info.format = *format;
      info.sampleCount = 1;
      info.width = static_cast<std::uint32_t>(e.width);
      info.height = static_cast<std::uint32_t>(e.height);
      info.faceCount = 1;
      info.arraySize = 1;
      info.mipCount = 1;
      if (auto made = check(xrCreateSwapchain(session, &info, &e.swapchain), "creating an eye's images"); !made)
        return made;
      if (auto got = listImages(e.swapchain, e.images); !got) return got;
      if (depthSubmitted) {
        // The same `info` is reused, so depth images have the size and sample count of the colour
        // ones. endFrame relies on this when it gives both the same rectangle.
        info.usageFlags = XR_SWAPCHAIN_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
        info.format = kDepthFormat;
        if (auto made = check(xrCreateSwapchain(session, &info, &e.depth), "creating an eye's depth images"); !made)
          return made;
        if (auto got = listImages(e.depth, e.depthImages); !got) return got;
      }
    }
    return {};
  }

  Result<void> listImages(XrSwapchain swapchain, std::vector<XrSwapchainImageOpenGLKHR>& into) const {
    std::uint32_t images = 0;
    xrEnumerateSwapchainImages(swapchain, 0, &images, nullptr);
    // Sized and typed before the second call, which writes the GL texture names. An acquired image
    // index is later used directly as an index into this vector.
    into.assign(images, {XR_TYPE_SWAPCHAIN_IMAGE_OPENGL_KHR, nullptr, 0});
    return check(xrEnumerateSwapchainImages(swapchain, images, &images,
                                            reinterpret_cast<XrSwapchainImageBaseHeader*>(into.data())),
                 "listing an eye's images");
  }

  void pollEvents() {
    XrEventDataBuffer event{XR_TYPE_EVENT_DATA_BUFFER};
    // An empty queue returns XR_EVENT_UNAVAILABLE, which is also a success code. Testing with
    // XR_SUCCEEDED would therefore never end the loop.
    while (xrPollEvent(instance, &event) == XR_SUCCESS) {
      switch (event.type) {
        case XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED:
          changeState(reinterpret_cast<const XrEventDataSessionStateChanged&>(event).state);
          break;
        case XR_TYPE_EVENT_DATA_INTERACTION_PROFILE_CHANGED:
          // Keeps a copy of the connected mask as the profiles gave it; locate passes that copy to
          // the hands each frame until the next profile change.
          input.profilesChanged(session, state);
          controllers = state.connected;
          break;
        case XR_TYPE_EVENT_DATA_INSTANCE_LOSS_PENDING: over = true; break;
        default: break;
      }
      // The runtime overwrote the type with that of the event, and the next poll needs the buffer
      // type again.
      event = {XR_TYPE_EVENT_DATA_BUFFER};
    }
  }

  // Follows the runtime's session states. READY begins the session and STOPPING ends it, after
  // which a new READY may begin it again; only exit, loss or a failed begin sets `over`.
  void changeState(XrSessionState s) {
    sessionState = s;
    // Only a focused session gets input: a system menu over the app takes the focus.
    state.inputFocus = s == XR_SESSION_STATE_FOCUSED;
    if (s == XR_SESSION_STATE_READY && !running) {
      XrSessionBeginInfo info{XR_TYPE_SESSION_BEGIN_INFO, nullptr, XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO};
      running = XR_SUCCEEDED(xrBeginSession(session, &info));
      if (!running) over = true;
    } else if (s == XR_SESSION_STATE_STOPPING && running) {
      // OpenXR accepts xrEndSession only in the stopping state, so the call belongs here and not
      // in the destructor.
      xrEndSession(session);
      running = false;
    } else if (s == XR_SESSION_STATE_EXITING || s == XR_SESSION_STATE_LOSS_PENDING) {
      over = true;
    }
  }

  // Reads head, input, hands and eyes, all for the time this frame is predicted to be shown, so
  // that they agree with each other. It needs a frame that has been waited for, as that supplies
  // the time.
  void locate() {
    XrSpaceLocation location{XR_TYPE_SPACE_LOCATION};
    const XrSpaceLocationFlags both = XR_SPACE_LOCATION_POSITION_VALID_BIT | XR_SPACE_LOCATION_ORIENTATION_VALID_BIT;
    // The call can succeed without a usable pose, for example when tracking is lost. Unless both
    // flags are set, the last good head pose stays in `state`.
    if (XR_SUCCEEDED(xrLocateSpace(head, space, frame.predictedDisplayTime, &location)) &&
        (location.locationFlags & both) == both) {
      state.headPosition = toOurs(location.pose.position);
      state.headRotation = toOurs(location.pose.orientation);
    }
    input.read(session, space, frame.predictedDisplayTime, state);
    hands.read(space, frame.predictedDisplayTime, controllers, state);

    XrViewLocateInfo info{XR_TYPE_VIEW_LOCATE_INFO, nullptr, XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO,
                          frame.predictedDisplayTime, space};
    XrViewState viewState{XR_TYPE_VIEW_STATE};
    std::array<XrView, kEyes> views{};
    for (auto& v : views) v.type = XR_TYPE_VIEW;
    std::uint32_t count = 0;
    // The eyes are updated together or not at all, so a failure keeps the previous pair of views.
    if (XR_SUCCEEDED(xrLocateViews(session, &info, &viewState, kEyes, &count, views.data())) && count == kEyes) {
      for (int i = 0; i < kEyes; ++i) eyes[static_cast<std::size_t>(i)].view = views[static_cast<std::size_t>(i)];
    }
  }
};

OpenXrSession::OpenXrSession(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OpenXrSession::~OpenXrSession() = default;

// Can run before any instance exists, since the loader lists extensions without one. That lets the
// caller create the right kind of context first.
Result<ContextBinding> chooseContextBinding(BindingChoice choice) {
  auto offered = runtimeExtensions();
  if (!offered) return Failure{offered.error()};
  if (!offers(offered.value(), XR_KHR_OPENGL_ENABLE_EXTENSION_NAME)) {
    return Failure{"the OpenXR runtime offers no OpenGL (XR_KHR_opengl_enable)"};
  }
  const bool egl = offers(offered.value(), XR_MNDX_EGL_ENABLE_EXTENSION_NAME);
  if (choice == BindingChoice::Egl && !egl) {
    return Failure{"the OpenXR runtime takes no EGL context (XR_MNDX_egl_enable)"};
  }
  // With Auto, a runtime that takes EGL gives Egl and any other gives Glx. An Egl choice without
  // the extension has already failed above.
  return choice == BindingChoice::Glx || !egl ? ContextBinding::Glx : ContextBinding::Egl;
}

Result<std::unique_ptr<OpenXrSession>> OpenXrSession::create(const std::variant<EglBinding, GlxBinding>& binding,
                                                             float resolutionScale) {
  auto impl = std::make_unique<Impl>();
  const ContextBinding kind = std::holds_alternative<EglBinding>(binding) ? ContextBinding::Egl : ContextBinding::Glx;
  // On any early return the unique_ptr destroys the Impl, which releases whatever handles were
  // made so far.
  if (auto made = impl->createInstance(kind); !made) return Failure{made.error()};
  if (auto made = impl->createSession(binding); !made) return Failure{made.error()};
  // A scale that is zero, negative, infinite or not a number is replaced by 1, the runtime's
  // recommended size.
  if (auto made =
          impl->createSwapchains(std::isfinite(resolutionScale) && resolutionScale > 0.0f ? resolutionScale : 1.0f);
      !made)
    return Failure{made.error()};
  if (auto made = impl->input.create(impl->instance, impl->session); !made) return Failure{made.error()};
  // Hand tracking is an extra, so its creation gives no failure to check here and cannot stop the
  // session from starting.
  if (impl->handsOffered) impl->hands.create(impl->instance, impl->system, impl->session);
  impl->state.connected = 0;
  impl->state.inputFocus = false;
  return std::unique_ptr<OpenXrSession>(new OpenXrSession(std::move(impl)));
}

bool OpenXrSession::beginFrame() {
  Impl& m = *impl_;
  // Cleared first so that every early return leaves no frame to draw or end.
  m.frameBegun = false;
  m.pollEvents();
  if (m.over) return false;
  // Before READY and after STOPPING there is no frame to wait for, yet the session lives on. The
  // caller keeps looping so that events are still polled, and shouldRender and endFrame do nothing
  // meanwhile. Nothing blocks on this path.
  if (!m.running) return true;
  XrFrameWaitInfo wait{XR_TYPE_FRAME_WAIT_INFO};
  m.frame = {XR_TYPE_FRAME_STATE};
  // Blocks until the runtime wants the next frame, which paces the whole loop. The assignment
  // marks the session as over and its negation returns false.
  if (XR_FAILED(xrWaitFrame(m.session, &wait, &m.frame))) return !(m.over = true);
  // The first frame has no predecessor, so it takes the runtime's display period as its step.
  const XrTime sinceLast =
      m.lastDisplayTime > 0 ? m.frame.predictedDisplayTime - m.lastDisplayTime : m.frame.predictedDisplayPeriod;
  m.interval = sinceLast > 0 ? static_cast<double>(sinceLast) * 1e-9 : 0.0;
  // Missed means more than one and a half periods since the last display, compared in whole
  // nanoseconds. At a period of 11 ms, a gap of 22 ms gives 44 > 33 and counts, while 12 ms gives
  // 24 and is taken as jitter.
  m.missed =
      m.lastDisplayTime > 0 && m.frame.predictedDisplayPeriod > 0 && sinceLast * 2 > m.frame.predictedDisplayPeriod * 3;
  // Taken after the wait returns, so time spent blocked in xrWaitFrame does not count as work in
  // `busy`.
  m.waited = std::chrono::steady_clock::now();
  m.lastDisplayTime = m.frame.predictedDisplayTime;
  XrFrameBeginInfo begin{XR_TYPE_FRAME_BEGIN_INFO};
  if (XR_FAILED(xrBeginFrame(m.session, &begin))) return !(m.over = true);
  m.frameBegun = true;
  m.locate();
  return true;
}

bool OpenXrSession::shouldRender() const { return impl_->frameBegun && impl_->frame.shouldRender; }

// Hands out the eye's next image with the view to draw it from. If the colour image can't be
// acquired or waited for, the target comes back with texture 0, so callers should test that before
// drawing.
EyeTarget OpenXrSession::acquireEye(int eye) {
  Eye& e = impl_->eyes[static_cast<std::size_t>(eye)];
  XrSwapchainImageAcquireInfo acquire{XR_TYPE_SWAPCHAIN_IMAGE_ACQUIRE_INFO};
  EyeTarget target;
  if (XR_FAILED(xrAcquireSwapchainImage(e.swapchain, &acquire, &e.acquired))) return target;
  XrSwapchainImageWaitInfo wait{XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO, nullptr, XR_INFINITE_DURATION};
  // Acquiring only gives an index; the compositor may still be reading that image, and drawing may
  // start only after this wait.
  if (XR_FAILED(xrWaitSwapchainImage(e.swapchain, &wait))) return target;
  target.texture = e.images[e.acquired].image;
  if (e.depth) {
    std::uint32_t depthIndex = 0;
    if (XR_SUCCEEDED(xrAcquireSwapchainImage(e.depth, &acquire, &depthIndex)) &&
        XR_SUCCEEDED(xrWaitSwapchainImage(e.depth, &wait))) {
      target.depthTexture = e.depthImages[depthIndex].image;
    }
  }
  // The drawn size is fixed at acquire time, so a scale set later waits for the next acquire. A
  // width of 2000 at scale 0.75 draws 1500; the result is never below 1 or above the whole.
  const auto part = [&](int whole) {
    return std::clamp(static_cast<int>(std::lround(static_cast<float>(whole) * impl_->renderScale)), 1, whole);
  };
  e.drawnWidth = part(e.width);
  e.drawnHeight = part(e.height);
  target.width = e.drawnWidth;
  target.height = e.drawnHeight;
  target.position = toOurs(e.view.pose.position);
  target.rotation = toOurs(e.view.pose.orientation);
  // OpenXR gives signed angles in radians from the view's centre, so a left edge at 45 degrees
  // becomes -1. The four are kept apart because an eye's view need not be symmetric.
  target.tanLeft = std::tan(e.view.fov.angleLeft);
  target.tanRight = std::tan(e.view.fov.angleRight);
  target.tanDown = std::tan(e.view.fov.angleDown);
  target.tanUp = std::tan(e.view.fov.angleUp);
  return target;
}

// Drawing into the image must be done by now, as the release gives it back to the compositor.
// xrEndFrame uses the image released last.
void OpenXrSession::releaseEye(int eye) {
  XrSwapchainImageReleaseInfo release{XR_TYPE_SWAPCHAIN_IMAGE_RELEASE_INFO};
  const Eye& e = impl_->eyes[static_cast<std::size_t>(eye)];
  xrReleaseSwapchainImage(e.swapchain, &release);
  if (e.depth) xrReleaseSwapchainImage(e.depth, &release);
}

void OpenXrSession::endFrame() {
  Impl& m = *impl_;
  // Covers the passes where beginFrame returned true without beginning a frame, since xrEndFrame
  // must pair with a successful xrBeginFrame.
  if (!m.frameBegun) return;
  m.frameBegun = false;
  std::array<XrCompositionLayerProjectionView, kEyes> views{};
  std::array<XrCompositionLayerDepthInfoKHR, kEyes> depths{};
  for (int i = 0; i < kEyes; ++i) {
    const Eye& e = m.eyes[static_cast<std::size_t>(i)];
    auto& v = views[static_cast<std::size_t>(i)];
    v.type = XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW;
    // The same pose and field of view that acquireEye handed to the renderer. The compositor
    // corrects for head movement since then, so a different pose here would make the picture swim.
    v.pose = e.view.pose;
    v.fov = e.view.fov;
    v.subImage.swapchain = e.swapchain;
    // An eye not acquired yet has a drawn size of 0 and falls back to the whole image.
    v.subImage.imageRect = {{0, 0},
                            {e.drawnWidth > 0 ? e.drawnWidth : e.width, e.drawnHeight > 0 ? e.drawnHeight : e.height}};
    if (e.depth) {
      auto& d = depths[static_cast<std::size_t>(i)];
      d.type = XR_TYPE_COMPOSITION_LAYER_DEPTH_INFO_KHR;
      d.subImage.swapchain = e.depth;
      d.subImage.imageRect = v.subImage.imageRect;
      d.minDepth = 0.0f;
      d.maxDepth = 1.0f;
      d.nearZ = m.nearPlane;
      d.farZ = m.farPlane;
      // Chained by address, so `depths` must outlive the xrEndFrame call below, as must `views`
      // and `layer`.
      v.next = &d;
    }
  }
  XrCompositionLayerProjection layer{XR_TYPE_COMPOSITION_LAYER_PROJECTION};
  layer.space = m.space;
  layer.viewCount = kEyes;
  layer.views = views.data();
  const XrCompositionLayerBaseHeader* layers[] = {reinterpret_cast<const XrCompositionLayerBaseHeader*>(&layer)};
  XrFrameEndInfo end{XR_TYPE_FRAME_END_INFO};
  end.displayTime = m.frame.predictedDisplayTime;
  end.environmentBlendMode = XR_ENVIRONMENT_BLEND_MODE_OPAQUE;
  // A begun frame must be ended even when it isn't shown, in which case it goes out with no
  // layers.
  end.layerCount = m.frame.shouldRender ? 1 : 0;
  end.layers = layers;
  if (XR_FAILED(xrEndFrame(m.session, &end))) m.over = true;
  if (m.frame.predictedDisplayPeriod > 0) {
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - m.waited).count();
    // Elapsed time over the display period: 5.5 ms of work in an 11 ms period gives 0.5, and a
    // value above 1 means the work overran it.
    m.busy = static_cast<float>(took / (static_cast<double>(m.frame.predictedDisplayPeriod) * 1e-9));
  }
}

void OpenXrSession::setDepthRange(float nearPlane, float farPlane) {
  // An invalid pair is ignored as a whole, so the two stored planes always form a valid range. The
  // comparisons also demand near < far.
  if (std::isfinite(nearPlane) && std::isfinite(farPlane) && nearPlane > 0.0f && farPlane > nearPlane) {
    impl_->nearPlane = nearPlane;
    impl_->farPlane = farPlane;
  }
}
bool OpenXrSession::submitsDepth() const { return impl_->depthSubmitted; }

void OpenXrSession::setRenderScale(float scale) {
  // Invalid scales leave the current one in place, and larger ones are cut to 1 because the images
  // can't grow after creation.
  if (std::isfinite(scale) && scale > 0.0f) impl_->renderScale = std::min(scale, 1.0f);
}
bool OpenXrSession::missedDisplay() const { return impl_->missed; }
float OpenXrSession::lastBusyFraction() const { return impl_->busy; }
double OpenXrSession::displayPeriod() const { return static_cast<double>(impl_->frame.predictedDisplayPeriod) * 1e-9; }
int OpenXrSession::eyeWidth() const { return impl_->eyes[0].width; }
int OpenXrSession::eyeHeight() const { return impl_->eyes[0].height; }

double OpenXrSession::frameInterval() const { return impl_->interval; }

bool OpenXrSession::requestFrameRate(float framesPerSecond) {
  // Written as a negated comparison so that a NaN is refused along with zero and negative rates.
  if (!impl_->refreshRateOffered || !(framesPerSecond > 0.0f)) return false;
  PFN_xrRequestDisplayRefreshRateFB request = nullptr;
  if (XR_FAILED(xrGetInstanceProcAddr(impl_->instance, "xrRequestDisplayRefreshRateFB",
                                      reinterpret_cast<PFN_xrVoidFunction*>(&request)))) {
    return false;
  }
  return XR_SUCCEEDED(request(impl_->session, framesPerSecond));
}

const DeviceState& OpenXrSession::state() const { return impl_->state; }

namespace {

// Passes a session to the headset service. It holds only a reference, so the session must outlive
// each device made from it.
class SessionDevice : public HeadsetDevice {
 public:
  explicit SessionDevice(OpenXrSession& session) : session_(session) {}
  void poll(DeviceState& state) override { state = session_.state(); }
  // The frame's samples as one vibration: their mean amplitude for as long as they last.
  void vibrate(Controller hand, std::span<const std::uint8_t> samples) override {
    // A mask naming both hands vibrates the right one only, and one naming neither does nothing.
    const bool right = any(hand, Controller::RightTouch | Controller::RightPad);
    if (!right && !any(hand, Controller::LeftTouch | Controller::LeftPad)) return;
    double sum = 0.0;
    for (std::uint8_t s : samples) sum += s;
    // Samples run from 0 to 255, so 0 and 255 together give 255 / 510 = 0.5. An empty span gives
    // amplitude 0, which stops the vibration.
    const float amplitude =
        samples.empty() ? 0.0f : static_cast<float>(sum / (255.0 * static_cast<double>(samples.size())));
    // Multiplies before dividing, since the integer division would otherwise round short sample
    // runs down to nothing.
    const auto duration = static_cast<std::int64_t>(samples.size()) * 1'000'000'000 / kHapticsSampleRate;
    session_.vibrate(right, amplitude, duration);
  }

 private:
  OpenXrSession& session_;
};

}  // namespace

std::unique_ptr<HeadsetDevice> OpenXrSession::device() { return std::make_unique<SessionDevice>(*this); }

void OpenXrSession::vibrate(bool rightHand, float amplitude, std::int64_t durationNs) {
  impl_->input.vibrate(impl_->session, rightHand, amplitude, durationNs);
}

}  // namespace fernway
