#pragma once
// Animals made in code, part by part, so that a template can joint them: a body, a head, a neck,
// a leg (hanging from its hip), a crab's claw, a bird's wing. Each part is one mesh coloured per
// vertex (draw it with a white material), sized in metres for the templates that use it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/mesh.hpp"

namespace fernway::generators {

enum class CreatureKind { Sheep, Deer, Goat, Crab, Bird };
enum class CreaturePart { Body, Head, Neck, Leg, Claw, Wing };

// A creature's colours: its coat (or shell, or plumage), a second colour (a sheep's face and
// legs, a deer's belly and rump, a goat's beard, a crab's underside, a bird's beak) and the
// darkest (hooves, eyes, nose, claw tips).
struct CreatureLook {
  Color coat, accent, dark;
};

CreatureLook defaultLook(CreatureKind kind);

std::optional<CreatureKind> creatureKindNamed(std::string_view name);
std::optional<CreaturePart> creaturePartNamed(std::string_view name);
std::vector<std::string> creatureKindNames();
// The parts a kind has, by name, for an error that lists them.
std::vector<std::string> creaturePartNames(CreatureKind kind);
bool hasPart(CreatureKind kind, CreaturePart part);

// `detail` is the number of segments around a limb (a body takes twice as many), 4 to 32; the
// seed moves the wool's, coat's and shell's bumps and mottling. Legs stand on y = 0 less their
// length (a leg hangs from its hip at the origin: see docs/scene-files.md); a crab's leg is a
// pair reaching out along +x, a wing reaches out along +x from its shoulder.
std::shared_ptr<Mesh> creature(std::string name, CreatureKind kind, CreaturePart part, const CreatureLook& look,
                               int detail, std::uint32_t seed);

}  // namespace fernway::generators
