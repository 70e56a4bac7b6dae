#pragma once
// The music module: the in-world music player and its panels.

namespace fernway {

class ComponentRegistry;

// Makes the music components known to scene files by their class names.
void registerMusicComponents(ComponentRegistry& registry);

}  // namespace fernway
