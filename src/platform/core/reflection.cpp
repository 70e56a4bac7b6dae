/*
 * Carries out the run-time side of the component descriptions: lookups by name, range texts,
 * copying and remapping of fields, and the calls of event bindings. Copying a tree takes two
 * steps: copyFields duplicates the values, references included, then remapFields turns references
 * to originals into references to their copies. Field access goes through the function pointers in
 * FieldType, so this code needs no knowledge of the concrete component classes.
 */
#include "platform/core/reflection.hpp"

#include <cmath>

#include <fmt/format.h>

#include "platform/core/engine.hpp"
#include "platform/core/event.hpp"
#include "platform/core/scene_object.hpp"

namespace fernway {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\n' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

const std::pair<std::string, int>* EnumInfo::find(std::string_view member) const {
  for (const auto& m : members) {
    if (m.first == member) return &m;
  }
  return nullptr;
}

// When several members share a value, the one listed first is found.
const std::pair<std::string, int>* EnumInfo::find(int value) const {
  for (const auto& m : members) {
    if (m.second == value) return &m;
  }
  return nullptr;
}

// Pairs names with values by position: "Rift, Go" with 0 and 1 gives Rift 0 and Go 1. The pairing
// stops when either the names or the values run out.
EnumInfo makeEnumInfo(std::string_view name, std::string_view memberList, const std::vector<int>& values) {
  EnumInfo info{std::string(name), {}};
  auto value = values.begin();
  while (!memberList.empty() && value != values.end()) {
    const auto comma = memberList.find(',');
    info.members.emplace_back(std::string(trim(memberList.substr(0, comma))), *value++);
    memberList = comma == std::string_view::npos ? std::string_view{} : memberList.substr(comma + 1);
  }
  return info;
}

// An infinite end counts as no limit and is left out. A range of 0 to infinity reads "at least 0",
// or "above 0" when aboveMin is set.
std::string FieldRange::text() const {
  const auto number = [](double v) { return fmt::format("{}", v); };
  const bool low = std::isfinite(min), high = std::isfinite(max);
  if (aboveMin && high) return "above " + number(min) + ", at most " + number(max);
  if (aboveMin) return "above " + number(min);
  if (low && high) return number(min) + " to " + number(max);
  if (low) return "at least " + number(min);
  if (high) return "at most " + number(max);
  return "any";
}

// A described range replaces the default for the kind instead of narrowing it, so a colour
// described with a maximum of 5 may go beyond 1.
std::optional<FieldRange> rangeOf(const FieldInfo& field) {
  if (field.range) return field.range;
  switch (field.type->kind) {
    case FieldKind::Color: return FieldRange{0.0, 1.0};
    case FieldKind::Vector2:
    case FieldKind::Vector3:
    case FieldKind::Vector4: return FieldRange{-kWorldLimit, kWorldLimit};
    default: return std::nullopt;
  }
}

const FieldInfo* TypeInfo::findField(std::string_view field) const {
  for (const auto& f : fields) {
    if (f.name == field) return &f;
  }
  return nullptr;
}

const MethodInfo* TypeInfo::findMethod(std::string_view method) const {
  for (const auto& m : methods) {
    if (m.name == method) return &m;
  }
  return nullptr;
}

const TypeInfo* ComponentRegistry::find(std::string_view name) const {
  const auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second;
}

// The names come out sorted, because the map is ordered by name.
std::vector<std::string> ComponentRegistry::names() const {
  std::vector<std::string> out;
  for (const auto& [name, info] : types_) out.push_back(name);
  return out;
}

namespace detail {
// These conversions live here because the header only forward-declares the classes, while its
// templates need to reach their members.
SceneObject* objectOf(Transform* transform) { return &transform->object(); }
Transform* transformOf(SceneObject* object) { return &object->transform(); }
SceneObject* objectOf(Component* component) { return &component->object(); }
}  // namespace detail

// Both components must be of the class `type` describes, since each field's address is found by an
// unchecked cast to that class.
void copyFields(const TypeInfo& type, const Component& from, Component& to) {
  for (const auto& f : type.fields) f.type->copy(f.in(from), f.in(to));
}

namespace {

// Replaces references that have an entry in the table and leaves the others alone, so a reference
// to something outside the copied tree still names the same target.
void remapValue(const FieldType& type, void* field, const RemapTable& table) {
  switch (type.kind) {
    case FieldKind::ObjectRef: {
      const auto it = table.objects.find(type.readObject(field));
      if (it != table.objects.end()) type.assignObject(field, it->second);
      break;
    }
    case FieldKind::ComponentRef: {
      const auto it = table.components.find(type.readComponent(field));
      if (it != table.components.end()) type.assignComponent(field, it->second);
      break;
    }
    case FieldKind::List:
      // Recursing by element type covers lists of references and lists nested in lists; elements
      // of plain kinds fall through to the default.
      for (std::size_t i = 0, n = type.size(field); i < n; ++i) remapValue(*type.element, type.at(field, i), table);
      break;
    case FieldKind::Event:
      // Only the target changes. The method pointer stays valid because the copy is of the same
      // class as the original.
      for (EventBinding& b : type.asEvent(field)->bindings()) {
        const auto it = table.components.find(b.target.get());
        if (it != table.components.end()) b.target = it->second;
      }
      break;
    default: break;
  }
}

}  // namespace

// The table must already hold the whole copied tree: a reference whose target is not yet entered
// keeps pointing at the original.
void remapFields(const TypeInfo& type, Component& component, const RemapTable& table) {
  for (const auto& f : type.fields) remapValue(*f.type, f.in(component), table);
}

void EventBase::invokeBindings(const Value& dynamic) const {
  for (std::size_t i = 0; i < bindings_.size(); ++i) {
    const EventBinding& b = bindings_[i];
    Component* target = b.target.get();
    // A binding whose target has been destroyed, or that has no method, is passed over and the
    // later ones still run.
    if (!target || !b.method) continue;
    // A fixed argument wins over the event's own: a binding set to 5 passes 5 even when the event
    // is raised with 2, and one without an argument passes 2.
    const Value& argument = std::holds_alternative<std::monostate>(b.argument) ? dynamic : b.argument;
    const MethodInfo* method = b.method;
    target->engine().guard(*target, method->name, [&] { method->invoke(*target, argument); });
  }
}

}  // namespace fernway
