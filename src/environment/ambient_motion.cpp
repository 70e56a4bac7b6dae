/*
 * Moves meshes and materials with the engine's clocks, one small component for each effect. Some
 * effects are computed afresh from total time and depend on no earlier frame; others add a share
 * of the frame time to stored state and go on from there. Where a component has both, onStart
 * prepares what its later steps rely on, so it has to run first. The waves, the leaf wind and
 * StandardWater also multiply by worldMotionScale, so a factor of 0 stills them; the other effects
 * do not read it.
 */
#include "environment/ambient_motion.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/core/world_motion.hpp"
#include "platform/math/noise.hpp"
#include "platform/tween/tweens.hpp"

namespace fernway {

namespace {

Renderer& rendererOf(const Component& c) {
  // A designer error: the operation ends with the engine logging it.
  auto* renderer = c.getComponent<Renderer>();
  if (!renderer) throw MissingReference("Renderer");
  return *renderer;
}

}  // namespace

void KOVA_Waves::describe(Describer<KOVA_Waves>& d) {
  d.summary("Heaves its mesh's vertices into waves of noise that slide with the time since the scene loaded");
  d.field("perlinScale", &KOVA_Waves::perlinScale)
      .doc("noise frequency across the mesh's local x and z: higher gives shorter, busier waves")
      .field("waveSpeed", &KOVA_Waves::waveSpeed)
      .doc(
          "how fast the waves slide: they travel towards -x and -z at waveSpeed / perlinScale local units a second; "
          "0 holds them still")
      .field("waveHeight", &KOVA_Waves::waveHeight)
      .doc(
          "peak-to-peak height of the waves in the mesh's local units, about its local origin; the mesh's own "
          "heights are replaced");
}

void KOVA_Waves::onPhysicsStep() { AnimateMesh(); }

// x and z are read but not written, so each step samples the noise at the same places and just the
// slide shifts it. A crest stays where x * perlinScale + slide is constant, hence the travel
// towards -x; the defaults give 1 / 4.56, about 0.22 units a second.
void KOVA_Waves::AnimateMesh() {
  if (!mesh) {
    auto* filter = getComponent<MeshFilter>();
    if (!filter) throw MissingReference("MeshFilter");
    // The result is not used: sharedMesh is read after this call, so the reference kept is to the
    // mesh the filter holds once mesh() has run.
    filter->mesh();
    mesh = filter->sharedMesh;
  }
  const float t = static_cast<float>(engine().time().timeSinceSceneLoad);
  // Scales both slide and height: at 0 the surface lies flat at local height 0 instead of freezing
  // in mid-wave.
  const float calm = worldMotionScale(engine());
  const float slide = t * waveSpeed * calm;
  const float height = waveHeight * calm;
  for (Vec3& v : mesh->vertices) {
    const float n = perlinNoise(v.x * perlinScale + slide, v.z * perlinScale + slide);
    // Centres the noise on zero: with a height of 2, n = 0.75 gives 0.5 and n = 0.25 gives -0.5.
    v.y = (n - 0.5f) * height;
  }
  mesh->markVerticesChanged();
}

void KOVA_LeafWave::onStart() {
  Renderer& renderer = rendererOf(*this);
  // material() runs before sharedMaterial is read, so the reference kept next is the one the
  // renderer holds after that call.
  mat = &renderer.material();
  keep_ = renderer.sharedMaterial;
  waving = mat->getVector("_WaveAndDistance");
  wavingPower = waving.w;
}

void KOVA_LeafWave::onFrame() {
  // Still null if onStart threw for want of a renderer; the frames then do nothing.
  if (!mat) return;
  Random& random = engine().random();
  const float dt = engine().time().deltaTime * worldMotionScale(engine());
  const float r1 = random.value(), r2 = random.value();
  // With a power of 1, a random 0.5 and a frame of 0.02 s, x grows by 0.001. The whole stored
  // vector is written back below, so changes made to the material's vector elsewhere are
  // overwritten.
  waving.x += dt * 0.1f * wavingPower * r1;
  waving.y -= dt * 0.1f * wavingPower * r2;
  mat->setVector("_WaveAndDistance", waving);
}

void KOVA_Caustics_Anim::describe(Describer<KOVA_Caustics_Anim>& d) {
  d.summary("Flips the material of the Projector beside it through a list of caustics textures, in a loop");
  d.field("fps", &KOVA_Caustics_Anim::fps)
      .doc("frames shown a second; 0 or less is refused with an error and nothing flips")
      .field("frames", &KOVA_Caustics_Anim::frames)
      .doc(
          "the textures shown in turn as the projector's \"_MainTex\"; the material asset itself changes, so "
          "every user of it flips together")
      .method("NextFrame", &KOVA_Caustics_Anim::NextFrame);
}

void KOVA_Caustics_Anim::onStart() {
  projector = getComponent<Projector>();
  if (fps <= 0.0f) {
    engine().log().error("KOVA_Caustics_Anim on '" + object().path() + "': fps must be above 0");
    return;
  }
  // Shows the first texture at once, as the timer's first call comes one interval later, 1/30 s by
  // default. The interval is fixed here, so changing fps afterwards does not alter the pace.
  NextFrame();
  scheduleRepeating("NextFrame", 1.0f / fps, 1.0f / fps, [this] { NextFrame(); });
}

void KOVA_Caustics_Anim::NextFrame() {
  if (frames.empty()) return;
  // The projector's material asset itself: every user of it flips together.
  const AssetRef<Material>& material = projector->material;
  if (!material) throw MissingReference("Material");
  material->setTexture("_MainTex", frames[static_cast<std::size_t>(frameIndex)]);
  // With three frames the index runs 0, 1, 2, 0. An empty list has returned above, so the modulus
  // is not zero.
  frameIndex = (frameIndex + 1) % static_cast<int>(frames.size());
}

void KOVA_FadeObject::describe(Describer<KOVA_FadeObject>& d) {
  d.summary("Fades \"_TintColor\" of its material to transparent black, starting 4 s after it starts");
  d.field("fadeSpeed", &KOVA_FadeObject::fadeSpeed).doc("seconds the fade takes once the 4 s are over: more is slower");
}

void KOVA_FadeObject::onStart() {
  Renderer& renderer = rendererOf(*this);
  renderer.material();
  TweenOptions options;
  options.delay = kDelay;
  // fadeSpeed is passed as the duration: with the default of 1 the fade runs from 4 s to 5 s after
  // the start.
  engine().system<Tweens>().color(renderer.sharedMaterial, "_TintColor", Color::clear(), fadeSpeed, options);
}

void Animate::describe(Describer<Animate>& d) {
  d.summary("Scrolls six texture layers of its material with the time since the application started");
  d.field("texture1Speed", &Animate::texture1Speed)
      .doc("scroll of \"_Texture1\" along x and y, in tenths of a texture a second")
      .field("texture2Speed", &Animate::texture2Speed)
      .doc("scroll of \"_Texture2\" along x and y, in tenths of a texture a second")
      .field("bumpMap1Speed", &Animate::bumpMap1Speed)
      .doc("scroll of \"_BumpMap1\" along x and y, in tenths of a texture a second")
      .field("bumpMap2Speed", &Animate::bumpMap2Speed)
      .doc("scroll of \"_BumpMap2\" along x and y, in tenths of a texture a second")
      .field("distort1Speed", &Animate::distort1Speed)
      .doc("scroll of \"_DistortionMap1\" along x and y, in tenths of a texture a second")
      .field("distort2Speed", &Animate::distort2Speed)
      .doc("scroll of \"_DistortionMap2\" along x and y, in tenths of a texture a second");
}

void Animate::onStart() {
  // The public fields are divided in place, so from here on they hold textures a second: 5 becomes
  // 0.5. A second run would divide them again.
  texture1Speed /= 10.0f, texture2Speed /= 10.0f, bumpMap1Speed /= 10.0f, bumpMap2Speed /= 10.0f;
  distort1Speed /= 10.0f, distort2Speed /= 10.0f;
  // The order must match kLayers in onFrame, which pairs names and speeds by index. onFrame reads
  // this copy, so changing the public fields after the start has no effect.
  speeds_ = {texture1Speed, texture2Speed, bumpMap1Speed, bumpMap2Speed, distort1Speed, distort2Speed};
}

void Animate::onFrame() {
  static constexpr const char* kLayers[] = {"_Texture1", "_Texture2",       "_BumpMap1",
                                            "_BumpMap2", "_DistortionMap1", "_DistortionMap2"};
  Material& material = rendererOf(*this).material();
  const float t = static_cast<float>(engine().time().time);
  for (std::size_t i = 0; i < speeds_.size(); ++i) {
    // Taken from total time, not added up: at 12 s a speed of 0.5 gives 6, whatever the frame rate
    // was.
    offsets_[i] = t * speeds_[i];
    material.setTextureOffset(kLayers[i], offsets_[i]);
  }
}

void Waterfall_Scroll_Quest::describe(Describer<Waterfall_Scroll_Quest>& d) {
  d.summary("Scrolls \"_MainTex\" of its material upwards with the time since the application started");
  d.field("scrollSpeed", &Waterfall_Scroll_Quest::scrollSpeed)
      .doc("texture heights a second the main texture scrolls; negative scrolls it the other way");
}

void Waterfall_Scroll_Quest::onStart() { renderer_ = &rendererOf(*this); }

void Waterfall_Scroll_Quest::onFrame() {
  const float t = static_cast<float>(engine().time().time);
  renderer_->material().setTextureOffset("_MainTex", Vec2(0.0f, t * scrollSpeed));
}

void StandardWater::describe(Describer<StandardWater>& d) {
  d.summary("Drifts its material's main and detail textures; a change of speed goes on from where they are");
  d.field("currentSpeed", &StandardWater::currentSpeed)
      .doc("drift of the main texture (\"_MainTex\") along x and y, in textures a second")
      .field("altCurrentSpeed", &StandardWater::altCurrentSpeed)
      .doc("drift of the detail texture (\"_DetailAlbedoMap\") along x and y, in textures a second");
}

void StandardWater::onStart() { renderer_ = &rendererOf(*this); }

void StandardWater::onFrame() {
  const float dt = engine().time().deltaTime * worldMotionScale(engine());
  // Adding up lets a new speed continue from the present offset. At full motion, 10 s at 0.1 reach
  // 1 and one more second at 0.2 makes 1.2, where time multiplied by speed would jump to 2.2.
  offsetX += dt * currentSpeed.x, offsetY += dt * currentSpeed.y;
  altOffsetX += dt * altCurrentSpeed.x, altOffsetY += dt * altCurrentSpeed.y;
  Material& material = renderer_->material();
  material.setTextureOffset("_MainTex", Vec2(offsetX, offsetY));
  material.setTextureOffset("_DetailAlbedoMap", Vec2(altOffsetX, altOffsetY));
}

void SetColorRandom::describe(Describer<SetColorRandom>& d) {
  d.summary("Gives its material a random opaque colour each time a control calls its SetColor or Click");
  d.method("SetColor", &SetColorRandom::SetColor).method("Click", &SetColorRandom::Click);
}

void SetColorRandom::SetColor() {
  Random& random = engine().random();
  // Drawn into named values first, because C++ does not fix the order in which call arguments are
  // evaluated; this way red takes the first number, green the second and blue the third.
  const float r = random.value(), g = random.value(), b = random.value();
  rendererOf(*this).material().setColor(Color(r, g, b, 1.0f));
}

}  // namespace fernway
