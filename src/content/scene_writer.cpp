/*
 * Turns a scene into YAML text by walking its root objects and, under each, the components and
 * child objects. The type description of a field decides how the memory behind it is printed:
 * writeObject calls writeValue for each described field, writeValueText calls it for one value
 * alone, and it calls itself for list elements. Numbers are formatted here and handed to the
 * emitter as finished text. References to objects and components are written as paths, assets by
 * name.
 */
#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include "content/scene_file.hpp"
#include "platform/core/event.hpp"
#include "platform/core/scene_object.hpp"

namespace fernway {

namespace {

std::string number(double v) { return fmt::format("{}", v); }
std::string number(float v) { return fmt::format("{}", v); }

void floats(YAML::Emitter& out, std::initializer_list<float> values) {
  out << YAML::Flow << YAML::BeginSeq;
  for (float v : values) out << number(v);
  out << YAML::EndSeq;
}

// An exact member wins; otherwise the value is split into members of a single bit. With A=1, B=2
// and C=4, the value 5 gives "A | C", while 9 leaves 8 without a name and is written as the number
// 9.
std::string enumText(const EnumInfo& info, int value) {
  if (const auto* member = info.find(value)) return member->first;
  // A combination of flag members.
  std::string out;
  unsigned rest = static_cast<unsigned>(value);
  for (const auto& [name, bits] : info.members) {
    const auto b = static_cast<unsigned>(bits);
    // b & (b - 1) drops the lowest set bit, so it is zero when at most one bit is set. Members
    // that are combinations themselves are passed over, and clearing the bit afterwards keeps a
    // second name for it out of the text.
    if (b != 0 && (b & (b - 1)) == 0 && (rest & b)) {
      out += (out.empty() ? "" : " | ") + name;
      rest &= ~b;
    }
  }
  return rest == 0 && !out.empty() ? out : std::to_string(value);
}

// "Path:Type", with "#n" when the object has more than one component of that class.
std::string componentPath(const Component& c) {
  // Counts the earlier components of the same class, so the first gets no suffix: three Lights on
  // Door become Door:Light, Door:Light#1 and Door:Light#2.
  int index = 0;
  for (const auto& other : c.object().components()) {
    if (other.get() == &c) break;
    if (other->typeInfo().name == c.typeInfo().name) ++index;
  }
  std::string out = c.object().path() + ":" + c.typeInfo().name;
  if (index > 0) out += fmt::format("#{}", index);
  return out;
}

// The alternative held by the variant picks the form; one without a branch of its own is written
// as null.
void writeArgument(YAML::Emitter& out, const Value& v) {
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, bool>)
          out << (a ? "true" : "false");
        else if constexpr (std::is_same_v<A, int>)
          out << std::to_string(a);
        else if constexpr (std::is_same_v<A, float> || std::is_same_v<A, double>)
          out << number(a);
        else if constexpr (std::is_same_v<A, std::string>)
          out << YAML::DoubleQuoted << a;
        else if constexpr (std::is_same_v<A, Vec2>)
          floats(out, {a.x, a.y});
        else if constexpr (std::is_same_v<A, Vec3>)
          floats(out, {a.x, a.y, a.z});
        else if constexpr (std::is_same_v<A, Vec4>)
          floats(out, {a.x, a.y, a.z, a.w});
        else if constexpr (std::is_same_v<A, Color>)
          floats(out, {a.r, a.g, a.b, a.a});
        else
          out << YAML::Null;
      },
      v);
}

// `at` must point at storage of the type that `type.kind` names, because the casts below check
// nothing.
void writeValue(YAML::Emitter& out, const FieldType& type, const void* at) {
  switch (type.kind) {
    case FieldKind::Bool: out << (*static_cast<const bool*>(at) ? "true" : "false"); break;
    case FieldKind::Int: out << std::to_string(*static_cast<const int*>(at)); break;
    case FieldKind::Float: out << number(*static_cast<const float*>(at)); break;
    case FieldKind::Double: out << number(*static_cast<const double*>(at)); break;
    // Quoted even when empty: a plain ~ or no text at all would read back as null.
    case FieldKind::String: out << YAML::DoubleQuoted << *static_cast<const std::string*>(at); break;
    case FieldKind::Vector2: {
      const Vec2& v = *static_cast<const Vec2*>(at);
      floats(out, {v.x, v.y});
      break;
    }
    case FieldKind::Vector3: {
      const Vec3& v = *static_cast<const Vec3*>(at);
      floats(out, {v.x, v.y, v.z});
      break;
    }
    case FieldKind::Vector4: {
      const Vec4& v = *static_cast<const Vec4*>(at);
      floats(out, {v.x, v.y, v.z, v.w});
      break;
    }
    case FieldKind::Color: {
      const Color& c = *static_cast<const Color*>(at);
      floats(out, {c.r, c.g, c.b, c.a});
      break;
    }
    case FieldKind::Enum: out << enumText(*type.enumInfo, type.readInt(at)); break;
    // The raw bits as one number, which reads back without a lookup of layer names.
    case FieldKind::LayerMask: out << std::to_string(static_cast<const LayerMask*>(at)->bits); break;
    case FieldKind::List: {
      // type.at wants a mutable pointer; the elements are only read here.
      void* list = const_cast<void*>(at);
      out << YAML::BeginSeq;
      for (std::size_t i = 0, n = type.size(at); i < n; ++i) writeValue(out, *type.element, type.at(list, i));
      out << YAML::EndSeq;
      break;
    }
    case FieldKind::ObjectRef: {
      const SceneObject* o = type.readObject(at);
      if (o)
        out << YAML::DoubleQuoted << o->path();
      else
        out << YAML::Null;
      break;
    }
    case FieldKind::ComponentRef: {
      const Component* c = type.readComponent(at);
      if (c)
        out << YAML::DoubleQuoted << componentPath(*c);
      else
        out << YAML::Null;
      break;
    }
    case FieldKind::Asset: {
      const auto asset = type.readAsset(at);
      if (asset)
        out << YAML::DoubleQuoted << asset->name();
      else
        out << YAML::Null;
      break;
    }
    case FieldKind::Event: {
      const EventBase& event = *type.asEvent(const_cast<void*>(at));
      out << YAML::BeginSeq;
      for (const EventBinding& b : event.bindings()) {
        const Component* target = b.target.get();
        // A binding without a target or a method is left out, so the written list can be shorter
        // than the event's own.
        if (!target || !b.method) continue;
        const std::string path = componentPath(*target);
        // Splitting at the last colon keeps a colon in an object's name on the target side:
        // Door:Left:Light#1 gives Door:Left and Light#1.
        const auto colon = path.rfind(':');
        out << YAML::BeginMap;
        out << YAML::Key << "target" << YAML::Value << YAML::DoubleQuoted << path.substr(0, colon);
        out << YAML::Key << "component" << YAML::Value << path.substr(colon + 1);
        out << YAML::Key << "method" << YAML::Value << b.method->name;
        if (!std::holds_alternative<std::monostate>(b.argument)) {
          out << YAML::Key << "argument" << YAML::Value;
          writeArgument(out, b.argument);
        }
        out << YAML::EndMap;
      }
      out << YAML::EndSeq;
      break;
    }
  }
}

// Writes children inside their parent by recursion, so the nesting of the text is what records the
// hierarchy.
void writeObject(YAML::Emitter& out, const SceneObject& o) {
  const Transform& t = o.transform();
  out << YAML::BeginMap;
  out << YAML::Key << "name" << YAML::Value << YAML::DoubleQuoted << o.name();
  out << YAML::Key << "tag" << YAML::Value << YAML::DoubleQuoted << o.tag();
  out << YAML::Key << "layer" << YAML::Value << std::to_string(o.layer());
  out << YAML::Key << "active" << YAML::Value << (o.activeSelf() ? "true" : "false");
  out << YAML::Key << "position" << YAML::Value;
  floats(out, {t.localPosition().x, t.localPosition().y, t.localPosition().z});
  // Euler angles read back from a rotation carry rounding noise; a ten-thousandth of a degree
  // is finer than anyone places things, and keeps a written file stable when read and written.
  const Vec3 euler = glm::round(t.localEulerAngles() * 1e4f) / 1e4f;
  out << YAML::Key << "rotation" << YAML::Value;
  // Adding zero turns the -0 that rounding can leave into 0, which would otherwise be printed with
  // its sign.
  floats(out, {euler.x + 0.0f, euler.y + 0.0f, euler.z + 0.0f});
  out << YAML::Key << "scale" << YAML::Value;
  floats(out, {t.localScale().x, t.localScale().y, t.localScale().z});
  if (!o.components().empty()) {
    out << YAML::Key << "components" << YAML::Value << YAML::BeginSeq;
    for (const auto& c : o.components()) {
      const TypeInfo& type = c->typeInfo();
      out << YAML::BeginMap << YAML::Key << "type" << YAML::Value << type.name;
      // Only a disabled component gets this key; its absence stands for enabled.
      if (!c->enabled()) out << YAML::Key << "enabled" << YAML::Value << "false";
      for (const FieldInfo& f : type.fields) {
        out << YAML::Key << f.name << YAML::Value;
        writeValue(out, *f.type, f.in(*c));
      }
      out << YAML::EndMap;
    }
    out << YAML::EndSeq;
  }
  if (!t.children().empty()) {
    out << YAML::Key << "children" << YAML::Value << YAML::BeginSeq;
    for (const Transform* child : t.children()) writeObject(out, child->object());
    out << YAML::EndSeq;
  }
  out << YAML::EndMap;
}

}  // namespace

std::string writeValueText(const FieldType& type, const void* at) {
  YAML::Emitter out;
  // Flow form on the outermost list or map carries over to what is nested in it, which keeps the
  // result on one line.
  out << YAML::Flow;
  writeValue(out, type, at);
  return out.c_str();
}

std::string writeSceneText(const Scene& scene) {
  YAML::Emitter out;
  out << YAML::BeginMap << YAML::Key << "objects" << YAML::Value << YAML::BeginSeq;
  // Only roots are listed here; writeObject reaches the other objects through their parents.
  for (const SceneObject* root : scene.roots()) writeObject(out, *root);
  out << YAML::EndSeq << YAML::EndMap;
  return std::string(out.c_str()) + "\n";
}

}  // namespace fernway
