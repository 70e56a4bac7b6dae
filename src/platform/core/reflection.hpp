#pragma once
// What the engine knows of each component class: its designer-set fields and bindable methods,
// listed once in a static `describe`. Scene files, template copies, event bindings and sent
// messages all go through this.

#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/asset.hpp"
#include "platform/core/layers.hpp"
#include "platform/core/ref.hpp"
#include "platform/core/value.hpp"
#include "platform/math/math.hpp"

namespace fernway {

class Component;
class SceneObject;
class Transform;
class EventBase;
struct TypeInfo;

enum class FieldKind {
  Bool,
  Int,
  Float,
  Double,
  String,
  Vector2,
  Vector3,
  Vector4,
  Color,
  Enum,
  LayerMask,
  List,
  ObjectRef,
  ComponentRef,
  Asset,
  Event
};

struct EnumInfo {
  std::string name;
  std::vector<std::pair<std::string, int>> members;

  const std::pair<std::string, int>* find(std::string_view member) const;
  const std::pair<std::string, int>* find(int value) const;
};

// Builds an EnumInfo from the stringified member list of FERNWAY_ENUM.
EnumInfo makeEnumInfo(std::string_view name, std::string_view memberList, const std::vector<int>& values);

// Declares the member names of an enum class for scene files:
//   enum class eHMD { Rift = 0, Go = 1 };  FERNWAY_ENUM(eHMD, Rift, Go)
#define FERNWAY_ENUM(E, ...)                                                  \
  [[maybe_unused]] inline const ::fernway::EnumInfo& describeEnum(const E*) { \
    using enum E;                                                             \
    static const ::fernway::EnumInfo info = [] {                              \
      std::initializer_list<E> all{__VA_ARGS__};                              \
      std::vector<int> values;                                                \
      for (E e : all) values.push_back(static_cast<int>(e));                  \
      return ::fernway::makeEnumInfo(#E, #__VA_ARGS__, values);               \
    }();                                                                      \
    return info;                                                              \
  }

// How to read and write one field type, through the field's address.
struct FieldType {
  FieldKind kind = FieldKind::Int;
  std::string name;                    // "float", "Vec3", the enum's, component's or asset's name
  const EnumInfo* enumInfo = nullptr;  // Enum
  const FieldType* element = nullptr;  // List
  void (*copy)(const void* from, void* to) = nullptr;
  // Enum: the value as an integer.
  int (*readInt)(const void*) = nullptr;
  void (*writeInt)(void*, int) = nullptr;
  // List.
  std::size_t (*size)(const void*) = nullptr;
  void (*resize)(void*, std::size_t) = nullptr;
  void* (*at)(void*, std::size_t) = nullptr;
  // ObjectRef (to a SceneObject or its Transform) and ComponentRef; false when of the wrong type.
  bool (*assignObject)(void*, SceneObject*) = nullptr;
  SceneObject* (*readObject)(const void*) = nullptr;
  bool (*assignComponent)(void*, Component*) = nullptr;
  Component* (*readComponent)(const void*) = nullptr;
  // Asset; false when the asset is of the wrong type.
  bool (*assignAsset)(void*, std::shared_ptr<Asset>) = nullptr;
  std::shared_ptr<Asset> (*readAsset)(const void*) = nullptr;
  // Event.
  EventBase* (*asEvent)(void*) = nullptr;
};

// The values a number field (or each part of a vector or colour) may take, both ends included.
struct FieldRange {
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  bool aboveMin = false;  // min itself is refused (a size or radius must be more than 0)

  bool contains(double v) const { return (aboveMin ? v > min : v >= min) && v <= max; }
  // For a float field: the ends as floats, so that a float field's documented 0.01 is inside.
  bool containsFloat(float v) const {
    const auto low = static_cast<float>(min), high = static_cast<float>(max);
    return (aboveMin ? v > low : v >= low) && v <= high;
  }
  // "0 to 1", "at least 0", "at most 5", "above 0".
  std::string text() const;
};

// Coordinates beyond this many metres from the origin are a mistake, not a place.
inline constexpr double kWorldLimit = 100000.0;

struct FieldInfo {
  std::string name;
  const FieldType* type = nullptr;
  std::function<void*(Component&)> address;
  std::optional<FieldRange> range;  // as described; see rangeOf for what is checked
  std::string doc;                  // one line of meaning, for the component catalogue

  void* in(Component& c) const { return address(c); }
  const void* in(const Component& c) const { return address(const_cast<Component&>(c)); }
};

struct MethodInfo {
  std::string name;
  const FieldType* argument = nullptr;  // null for a method without arguments
  // Calls the method; an argument that does not fit its type is a std::invalid_argument.
  std::function<void(Component&, const Value&)> invoke;
};

// The range a scene file's value for `field` is checked against: the described one, else
// 0 to 1 for colours and the world's size for vectors; none for other fields.
std::optional<FieldRange> rangeOf(const FieldInfo& field);

struct TypeInfo {
  std::string name;
  std::string summary;  // one line of what the component does, for the catalogue
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;

  const FieldInfo* findField(std::string_view field) const;
  const MethodInfo* findMethod(std::string_view method) const;
};

template <class T>
const FieldType& fieldTypeOf();

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
  using Element = T;
};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsAssetRef : std::false_type {};
template <class T>
struct IsAssetRef<std::shared_ptr<T>> : std::bool_constant<std::is_base_of_v<Asset, T>> {
  using Target = T;
};

template <class T>
FieldType makeFieldType();

SceneObject* objectOf(Transform* transform);
Transform* transformOf(SceneObject* object);
SceneObject* objectOf(Component* component);

}  // namespace detail

template <class T>
const FieldType& fieldTypeOf() {
  static const FieldType type = detail::makeFieldType<T>();
  return type;
}

template <class C>
class Describer {
 public:
  explicit Describer(TypeInfo& info) : info_(info) {}

  template <class F>
  Describer& field(std::string name, F C::*member) {
    FieldInfo& f = info_.fields.emplace_back();
    f.name = std::move(name);
    f.type = &fieldTypeOf<F>();
    f.address = [member](Component& c) -> void* { return &(static_cast<C&>(c).*member); };
    return *this;
  }
  // The values the field just described may take (numbers; each part of a vector or colour).
  Describer& range(double min, double max = std::numeric_limits<double>::infinity()) {
    info_.fields.back().range = FieldRange{min, max};
    return *this;
  }
  // As range, with `min` itself refused: for sizes and radii that must be more than 0.
  Describer& above(double min, double max = std::numeric_limits<double>::infinity()) {
    info_.fields.back().range = FieldRange{min, max, true};
    return *this;
  }
  // One line of meaning for the field just described.
  Describer& doc(std::string text) {
    info_.fields.back().doc = std::move(text);
    return *this;
  }
  // One line of what the component does.
  Describer& summary(std::string text) {
    info_.summary = std::move(text);
    return *this;
  }

  Describer& method(std::string name, void (C::*fn)()) {
    info_.methods.push_back(
        {std::move(name), nullptr, [fn](Component& c, const Value&) { (static_cast<C&>(c).*fn)(); }});
    return *this;
  }

  template <class A>
  Describer& method(std::string name, void (C::*fn)(A)) {
    using Arg = std::decay_t<A>;
    info_.methods.push_back({std::move(name), &fieldTypeOf<Arg>(), [fn](Component& c, const Value& v) {
                               Arg arg{};
                               if (!valueAs(v, arg)) throw std::invalid_argument("argument of the wrong type");
                               (static_cast<C&>(c).*fn)(arg);
                             }});
    return *this;
  }

 private:
  TypeInfo& info_;
};

// The TypeInfo of a component class C, built once from C::describe (if C has one).
template <class C>
const TypeInfo& typeInfoOf() {
  static const TypeInfo info = [] {
    TypeInfo t;
    t.name = std::string(typeName<C>());
    if constexpr (std::is_default_constructible_v<C> && !std::is_abstract_v<C>) {
      t.create = [] { return std::unique_ptr<Component>(new C()); };
    }
    if constexpr (requires(Describer<C> & d) { C::describe(d); }) {
      Describer<C> d(t);
      C::describe(d);
    }
    return t;
  }();
  return info;
}

namespace detail {

template <class T>
FieldType makeFieldType() {
  FieldType t;
  t.copy = [](const void* from, void* to) { *static_cast<T*>(to) = *static_cast<const T*>(from); };
  if constexpr (std::is_same_v<T, bool>) {
    t.kind = FieldKind::Bool, t.name = "bool";
  } else if constexpr (std::is_same_v<T, int>) {
    t.kind = FieldKind::Int, t.name = "int";
  } else if constexpr (std::is_same_v<T, float>) {
    t.kind = FieldKind::Float, t.name = "float";
  } else if constexpr (std::is_same_v<T, double>) {
    t.kind = FieldKind::Double, t.name = "double";
  } else if constexpr (std::is_same_v<T, std::string>) {
    t.kind = FieldKind::String, t.name = "string";
  } else if constexpr (std::is_same_v<T, Vec2>) {
    t.kind = FieldKind::Vector2, t.name = "Vector2";
  } else if constexpr (std::is_same_v<T, Vec3>) {
    t.kind = FieldKind::Vector3, t.name = "Vector3";
  } else if constexpr (std::is_same_v<T, Vec4>) {
    t.kind = FieldKind::Vector4, t.name = "Vector4";
  } else if constexpr (std::is_same_v<T, Color>) {
    t.kind = FieldKind::Color, t.name = "Color";
  } else if constexpr (std::is_same_v<T, LayerMask>) {
    t.kind = FieldKind::LayerMask, t.name = "LayerMask";
  } else if constexpr (std::is_enum_v<T>) {
    t.kind = FieldKind::Enum;
    t.enumInfo = &describeEnum(static_cast<const T*>(nullptr));
    t.name = t.enumInfo->name;
    t.readInt = [](const void* p) { return static_cast<int>(*static_cast<const T*>(p)); };
    t.writeInt = [](void* p, int v) { *static_cast<T*>(p) = static_cast<T>(v); };
  } else if constexpr (IsVector<T>::value) {
    using E = typename IsVector<T>::Element;
    t.kind = FieldKind::List;
    t.element = &fieldTypeOf<E>();
    t.name = "list of " + t.element->name;
    t.size = [](const void* p) { return static_cast<const T*>(p)->size(); };
    t.resize = [](void* p, std::size_t n) { static_cast<T*>(p)->resize(n); };
    t.at = [](void* p, std::size_t i) -> void* { return &(*static_cast<T*>(p))[i]; };
  } else if constexpr (IsRef<T>::value) {
    using Target = typename IsRef<T>::Target;
    t.name = std::string(typeName<Target>());
    if constexpr (std::is_same_v<Target, SceneObject> || std::is_same_v<Target, Transform>) {
      t.kind = FieldKind::ObjectRef;
      t.assignObject = [](void* p, SceneObject* o) {
        if constexpr (std::is_same_v<Target, SceneObject>) {
          *static_cast<T*>(p) = T(o);
        } else {
          *static_cast<T*>(p) = T(o ? transformOf(o) : nullptr);
        }
        return true;
      };
      t.readObject = [](const void* p) -> SceneObject* {
        if constexpr (std::is_same_v<Target, SceneObject>) {
          return static_cast<const T*>(p)->get();
        } else {
          Transform* tr = static_cast<const T*>(p)->get();
          return tr ? objectOf(tr) : nullptr;
        }
      };
    } else {
      t.kind = FieldKind::ComponentRef;
      t.assignComponent = [](void* p, Component* c) {
        auto* typed = dynamic_cast<Target*>(c);
        if (c && !typed) return false;
        *static_cast<T*>(p) = T(typed);
        return true;
      };
      t.readComponent = [](const void* p) -> Component* { return static_cast<const T*>(p)->get(); };
    }
  } else if constexpr (IsAssetRef<T>::value) {
    using Target = typename IsAssetRef<T>::Target;
    t.kind = FieldKind::Asset;
    t.name = std::string(typeName<Target>());
    t.assignAsset = [](void* p, std::shared_ptr<Asset> a) {
      auto typed = std::dynamic_pointer_cast<Target>(a);
      if (a && !typed) return false;
      *static_cast<T*>(p) = std::move(typed);
      return true;
    };
    t.readAsset = [](const void* p) -> std::shared_ptr<Asset> { return *static_cast<const T*>(p); };
  } else if constexpr (std::is_base_of_v<EventBase, T>) {
    t.kind = FieldKind::Event;
    t.name = "event";
    t.asEvent = [](void* p) -> EventBase* { return static_cast<T*>(p); };
  } else {
    static_assert(sizeof(T) == 0, "this field type cannot be described");
  }
  return t;
}

}  // namespace detail

// Component classes by name, for scene files.
class ComponentRegistry {
 public:
  template <class C>
  void add() {
    const TypeInfo& info = typeInfoOf<C>();
    types_[info.name] = &info;
  }
  const TypeInfo* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, const TypeInfo*, std::less<>> types_;
};

// Copies every described field of `from` into `to` (both of the same class).
void copyFields(const TypeInfo& type, const Component& from, Component& to);

// Old object or component -> its copy, for references inside a copied tree.
struct RemapTable {
  std::map<const SceneObject*, SceneObject*> objects;
  std::map<const Component*, Component*> components;
};
void remapFields(const TypeInfo& type, Component& component, const RemapTable& table);

}  // namespace fernway
