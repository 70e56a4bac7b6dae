#pragma once

namespace fernway {

class Engine;

// Readies an engine for content: installs the platform services every run uses (headset,
// physics, tweens, pointer, overlay, audio with the null backend, asset library,
// preferences and analytics in memory) and registers
// every component module's classes. The app adds its renderer and timeline after this.
void setUpEngine(Engine& engine);

}  // namespace fernway
