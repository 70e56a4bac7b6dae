/*
 * Turns YAML scenes and templates into objects, components and field values. A DocumentReader
 * first builds the object tree and queues each component's YAML in pending_; finishFields then
 * fills the fields, and references in them come back through the resolve methods. Placing a
 * template reads its file with a nested DocumentReader, adds the result to the asset library and
 * copies its objects into the outer file's store. The nested readers of one load share a
 * TemplateReads, which stops cycles and repeated reports. Bad items are skipped and reading goes
 * on, so one run can report several problems.
 */
#include "content/scene_file.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "content/value_reader.hpp"
#include "platform/core/event.hpp"
#include "platform/core/files.hpp"
#include "platform/core/scene_object.hpp"
#include "platform/physics/collider.hpp"
#include "platform/render/renderers.hpp"

namespace fernway {

namespace {

const std::vector<std::string> kObjectKeys = {"name",     "template", "tag",   "layer",      "active",
                                              "position", "rotation", "scale", "components", "children"};
const std::vector<std::string> kBindingKeys = {"target", "component", "method", "argument"};

bool isIdentifier(std::string_view s) {
  // The cast matters: std::isalnum is undefined for a negative char, which bytes of UTF-8 text can
  // be.
  return !s.empty() && std::all_of(s.begin(), s.end(),
                                   [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// "Type" or "Type#2": the component class and which one of that class on the object.
struct ComponentName {
  std::string type;
  int index = 0;
  bool valid = true;
};

// Splits at the first '#': "Light#12" gives the type "Light" and index 12, and plain "Light" gives
// index 0. "Light#", "Light#x" and "Light#1000" come back with `valid` false.
ComponentName parseComponentName(std::string_view text) {
  ComponentName out;
  const auto hash = text.find('#');
  out.type = std::string(text.substr(0, hash));
  if (hash != std::string_view::npos) {
    const std::string_view number = text.substr(hash + 1);
    // At most three digits pass, so std::stoi below can neither throw nor overflow.
    out.valid = !number.empty() && number.size() < 4 &&
                std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (out.valid) out.index = std::stoi(std::string(number));
  }
  out.valid = out.valid && isIdentifier(out.type);
  return out;
}

// Matches the exact class name, not a base class, and keeps the object's component order, which is
// the order a '#' index counts in.
std::vector<Component*> componentsNamed(const SceneObject& object, std::string_view type) {
  std::vector<Component*> out;
  for (const auto& c : object.components()) {
    if (c->typeInfo().name == type) out.push_back(c.get());
  }
  return out;
}

// Lists parents before their children. findObject needs it only for the suggestion in its message
// about a path that was not found.
void collectPaths(const SceneObject& object, std::vector<std::string>& out) {
  out.push_back(object.path());
  for (const Transform* child : object.transform().children()) collectPaths(child->object(), out);
}

// The templates being read while one scene is read: those open (to find cycles) and those that
// failed (their problems are reported once, however many copies the scene places).
struct TemplateReads {
  // Runs from the outermost template to the innermost one being read.
  std::vector<std::string> open;
  std::unordered_set<std::string> failed;
};

// Reads one file (a scene or a template) in two passes: objects and components first, so that
// fields can refer to any object of the file, then the fields.
class DocumentReader final : public ReferenceResolver {
 public:
  DocumentReader(const SceneFileContext& context, std::string file, Scene& store, ContentProblems& problems,
                 TemplateReads& templates)
      : context_(context),
        file_(std::move(file)),
        store_(store),
        problems_(problems),
        templates_(templates),
        problemsBefore_(problems.size()) {}

  bool readScene(const YAML::Node& document) {
    ValueContext where = context();
    MapReader top(document, where);
    if (!top.isMap()) return where.fail(document, "a scene file is a map with the key 'objects'");
    const YAML::Node objects = top.get("objects");
    top.finish({"objects"});
    if (!objects.IsDefined())
      top.missing("objects");
    else
      readChildren(objects, nullptr, where);
    // Runs even after problems with the objects, so that problems in the fields are reported in
    // the same go.
    return finishFields();
  }

  bool readTemplate(const YAML::Node& document, SceneObject& root) {
    ValueContext where = context();
    if (!document.IsMap()) return where.fail(document, "a template file is the map of its root object");
    readObject(document, root, true);
    return finishFields();
  }

  bool resolveObject(const YAML::Node& node, const FieldType& type, void* field, ValueContext& where) override {
    // A null in the file clears the reference and is not an error.
    if (node.IsNull()) return type.assignObject(field, nullptr);
    SceneObject* target = nullptr;
    if (!findObject(node, target, where)) return false;
    type.assignObject(field, target);
    return true;
  }

  bool resolveComponent(const YAML::Node& node, const FieldType& type, void* field, ValueContext& where) override {
    if (node.IsNull()) return type.assignComponent(field, nullptr);
    if (!node.IsScalar())
      return where.fail(node,
                        fmt::format("expected \"path:{}\", found a {}", type.name, node.IsMap() ? "map" : "list"));
    const std::string& text = node.Scalar();
    // The last colon splits the text: "Rig/Head:Light#1" means the second Light on Rig/Head, and
    // ":Light" has an empty path and stays on the object whose field is being read. Without a
    // colon the whole text is a path, and the first component there that the field accepts is
    // taken.
    const auto colon = text.rfind(':');
    SceneObject* object = current_;
    if (colon == std::string::npos) {
      if (!findObject(node, object, where, text)) return false;
      for (const auto& c : object->components()) {
        if (type.assignComponent(field, c.get())) return true;
      }
      return where.fail(node, fmt::format("'{}' has no {}", object->path(), type.name));
    }
    const std::string path = text.substr(0, colon);
    const ComponentName name = parseComponentName(std::string_view(text).substr(colon + 1));
    if (!name.valid)
      return where.fail(node, fmt::format("'{}' is not a component name; write \"path:{}\" or \"path:{}#1\"",
                                          echo(text.substr(colon + 1)), type.name, type.name));
    if (!path.empty() && !findObject(node, object, where, path)) return false;
    const std::vector<Component*> found = componentsNamed(*object, name.type);
    if (found.empty()) return where.fail(node, fmt::format("'{}' has no {}", object->path(), name.type));
    if (static_cast<std::size_t>(name.index) >= found.size()) {
      return where.fail(node, fmt::format("'{}' has {} {}, so #{} does not exist (they count from #0)", object->path(),
                                          found.size(), name.type, name.index));
    }
    if (!type.assignComponent(field, found[static_cast<std::size_t>(name.index)])) {
      return where.fail(node, fmt::format("a {} is not a {}", name.type, type.name));
    }
    return true;
  }

  bool resolveAsset(const YAML::Node& node, const FieldType& type, void* field, ValueContext& where) override {
    if (node.IsNull()) return type.assignAsset(field, nullptr);
    if (!node.IsScalar()) return where.fail(node, fmt::format("expected the name of a {} asset", type.name));
    const std::string& name = node.Scalar();
    std::shared_ptr<Asset> asset = context_.assets.find(name);
    // Loads a template on demand, so that a field can name one that no object has placed yet.
    // templateNamed has by then recorded its own failure, hence the plain return.
    if (!asset && !context_.assets.templateFile(name).empty()) {
      asset = templateNamed(node, name, where);
      if (!asset) return false;
    }
    if (!asset)
      return where.fail(
          node, fmt::format("there is no asset named '{}'; {}", echo(name), suggest(name, context_.assets.names())));
    if (!type.assignAsset(field, asset)) {
      return where.fail(node, fmt::format("'{}' is a {}, not a {}", name, context_.assets.kindOf(name), type.name));
    }
    return true;
  }

  bool resolveEvent(const YAML::Node& node, EventBase& event, ValueContext& where) override {
    // The file's list replaces the bindings the event had; null leaves the event with none.
    event.bindings().clear();
    if (node.IsNull()) return true;
    if (!node.IsSequence())
      return where.fail(node, "expected a list of bindings (target, component, method, argument)");
    bool ok = true;
    for (std::size_t i = 0; i < node.size(); ++i) {
      ValueContext item = where;
      item.field = fmt::format("{}[{}]", where.field, i);
      // readBinding stands before `&& ok` so that the bindings after a bad one are still read and
      // their problems reported.
      ok = readBinding(node[i], event, item) && ok;
    }
    return ok;
  }

 private:
  struct Pending {
    // Not owned here: the object must keep the component until finishFields has run.
    Component* component;
    YAML::Node node;
    std::string objectPath;
  };

  ValueContext context() {
    ValueContext where{file_, problems_};
    where.resolver = this;
    where.layers = &context_.engine.layers();
    return where;
  }

  // Makes the objects of one list under `parent` (null for roots), each with its whole subtree
  // before the next. A bad item is reported and skipped together with everything below it.
  void readChildren(const YAML::Node& list, Transform* parent, ValueContext& where) {
    if (list.IsNull()) return;
    if (!list.IsSequence()) {
      where.fail(list, "expected a list of objects, each with a name");
      return;
    }
    for (const YAML::Node& item : list) {
      std::string name;
      ValueContext nameWhere = where;
      nameWhere.field = "name";
      MapReader probe(item, nameWhere);
      if (!probe.isMap()) {
        nameWhere.field.clear();
        nameWhere.fail(item, "an object is a map with at least a name");
        continue;
      }
      std::shared_ptr<Template> placed;
      if (probe.has("template")) {
        std::string templateName;
        ValueContext at = where;
        MapReader keys(item, at);
        if (!keys.read("template", templateName)) continue;
        // A problem with the template names the object that would have been its copy.
        std::string shownName = templateName;
        if (probe.has("name")) probe.read("name", shownName);
        at.object = parent ? parent->object().path() + "/" + shownName : shownName;
        at.field = "template";
        placed = templateNamed(keys.get("template"), templateName, at);
        if (!placed) continue;
        // Only a proposal: it stands when the item has no name of its own, and the read below
        // replaces it otherwise.
        name = unusedName(templateName, parent);
      } else if (!probe.has("name")) {
        probe.missing("name");
        continue;
      }
      if (!probe.read("name", name)) continue;
      // '/' separates the names in a path, so findObject could never reach an object with one in
      // its name.
      if (name.empty() || name.find('/') != std::string::npos) {
        nameWhere.fail(item["name"], "an object's name must not be empty or contain '/'");
        continue;
      }
      SceneObject& object = placed ? placeTemplate(*placed, name, parent) : store_.createObject(name, parent);
      readObject(item, object, false);
    }
  }

  // Applies one YAML map to an object that already exists: a new one, a placed copy or a
  // template's root. It recurses through readChildren, so a subtree is complete when it returns,
  // except for the component fields, which wait in pending_.
  void readObject(const YAML::Node& node, SceneObject& object, bool isTemplateRoot) {
    ValueContext where = context();
    where.object = object.path();
    MapReader keys(node, where);
    if (!isTemplateRoot) keys.get("template");  // placed by the caller
    std::string name = object.name();
    if (keys.read("name", name) && isTemplateRoot && keys.has("name") && name != object.name()) {
      where.field = "name";
      where.fail(keys.get("name"), fmt::format("a template's root takes the template's name '{}'", object.name()));
      where.field.clear();
    }
    std::string tag = object.tag();
    if (keys.read("tag", tag)) object.setTag(tag);
    if (const YAML::Node layer = keys.get("layer"); layer.IsDefined()) {
      int number = 0;
      ValueContext at = where;
      at.field = "layer";
      if (readLayer(layer, number, at)) object.setLayer(number);
    }
    // A key left out keeps what the object has: a placed template copy its root's own pose and state.
    bool active = true;
    if (keys.has("active") && keys.read("active", active)) object.setActive(active);
    Vec3 position(0.0f), rotation(0.0f), scale(1.0f);
    if (keys.has("position") && keys.read("position", position)) {
      ValueContext at = where;
      at.field = "position";
      // A position outside kWorldLimit is reported and not applied.
      if (checkRange(keys.get("position"), fieldTypeOf<Vec3>(), &position, FieldRange{-kWorldLimit, kWorldLimit}, at))
        object.transform().setLocalPosition(position);
    }
    if (keys.has("rotation") && keys.read("rotation", rotation)) object.transform().setLocalEulerAngles(rotation);
    if (keys.has("scale") && keys.read("scale", scale)) object.transform().setLocalScale(scale);
    const YAML::Node components = keys.get("components");
    const YAML::Node children = keys.get("children");
    const YAML::Node scaleNode = keys.get("scale");
    keys.finish(kObjectKeys);
    if (components.IsDefined()) readComponents(components, object, where);
    // Must follow readComponents, because the check looks for colliders and renderers on the
    // object, both those just attached and those a template copy brought along.
    if (scaleNode.IsDefined()) checkScale(scaleNode, object, where);
    if (children.IsDefined()) readChildren(children, &object.transform(), where);
  }

  // A collider or renderer on an object flattened or turned inside out by its scale cannot work.
  static void checkScale(const YAML::Node& node, const SceneObject& object, ValueContext& where) {
    const Vec3 scale = object.transform().localScale();
    // Testing for above 0, not for 0 or below, also catches NaN. A scale of [1, 0, 1] passes on an
    // object that only groups others but fails on one with a Renderer.
    if (scale.x > 0.0f && scale.y > 0.0f && scale.z > 0.0f) return;
    for (const auto& c : object.components()) {
      const bool shaped = dynamic_cast<const Collider*>(c.get()) || dynamic_cast<const Renderer*>(c.get());
      if (!shaped) continue;
      ValueContext at = where;
      at.field = "scale";
      at.fail(node, fmt::format("[{}, {}, {}] is out of range for an object with a {}: each part above 0", scale.x,
                                scale.y, scale.z, c->typeInfo().name));
      return;
    }
  }

  // Each valid item attaches a new component, even on a placed copy whose template brought one of
  // the same class; the fields of the template's own component stay as they are.
  void readComponents(const YAML::Node& list, SceneObject& object, ValueContext& where) {
    if (list.IsNull()) return;
    if (!list.IsSequence()) {
      where.field = "components";
      where.fail(list, "expected a list of components, each with a type");
      where.field.clear();
      return;
    }
    for (const YAML::Node& item : list) {
      ValueContext at = where;
      at.field = "components";
      MapReader keys(item, at);
      if (!keys.isMap()) {
        at.fail(item, "a component is a map with its type and fields");
        continue;
      }
      std::string typeName;
      if (!keys.require("type", typeName)) continue;
      const TypeInfo* type = context_.registry.find(typeName);
      if (!type) {
        at.field = "type";
        at.fail(keys.get("type"), fmt::format("unknown component '{}'; {}", echo(typeName),
                                              suggest(typeName, context_.registry.names())));
        continue;
      }
      if (!type->create) {
        at.fail(item, fmt::format("{} cannot be created from a file", typeName));
        continue;
      }
      at.field = typeName;
      bool enabled = true;
      MapReader flags(item, at);
      // The result is not used: with a bad `enabled` the component is attached all the same, so
      // that references to it do not fail as well.
      flags.read("enabled", enabled);
      Component& component = object.attach(type->create());
      component.setEnabled(enabled);
      pending_.push_back({&component, item, object.path()});
    }
  }

  bool finishFields() {
    for (const Pending& p : pending_) {
      const TypeInfo& type = p.component->typeInfo();
      // Must be set before any field is read, since resolveComponent and readBinding fall back to
      // this object when a reference gives no path.
      current_ = &p.component->object();
      ValueContext where = context();
      where.object = p.objectPath;
      where.field = type.name;
      MapReader keys(p.node, where);
      keys.get("type");
      keys.get("enabled");
      std::vector<std::string> known = {"type", "enabled"};
      for (const FieldInfo& f : type.fields) {
        // Fields the file leaves out count as known too, and keep the value the component was
        // created with.
        known.push_back(f.name);
        const YAML::Node value = keys.get(f.name);
        if (!value.IsDefined()) continue;
        ValueContext at = where;
        at.field = type.name + "." + f.name;
        const auto range = rangeOf(f);
        // The range is tested on the value already stored in the component, so it makes sense only
        // once readValue has succeeded.
        if (readValue(value, *f.type, f.in(*p.component), at) && range)
          checkRange(value, *f.type, f.in(*p.component), *range, at);
      }
      keys.finish(known);
    }
    current_ = nullptr;
    // Problems the caller had before this reader was made do not count against it. The flag covers
    // what the count misses: when "Tree" has already failed and a template "Grove" places it,
    // Grove's own problem list stays empty, yet Grove must not succeed without its tree.
    return problems_.size() == problemsBefore_ && !placedBrokenTemplate_;
  }

  // A path starts at a root of this file's store and names every level; an empty `path` means the
  // node's own text. Exactly one object must match: siblings may share a name, and only a
  // reference through that name fails.
  bool findObject(const YAML::Node& node, SceneObject*& out, ValueContext& where, std::string_view path = {}) {
    if (path.empty()) {
      if (!node.IsScalar()) return where.fail(node, "expected an object path such as \"Rig/Head\"");
      path = node.Scalar();
    }
    std::vector<SceneObject*> matches;
    for (SceneObject* root : store_.roots()) collectMatches(*root, path, matches);
    if (matches.size() == 1) {
      out = matches.front();
      return true;
    }
    if (matches.size() > 1) {
      return where.fail(node,
                        fmt::format("the path '{}' names {} objects; give them different names", path, matches.size()));
    }
    std::vector<std::string> paths;
    for (SceneObject* root : store_.roots()) collectPaths(*root, paths);
    return where.fail(node, fmt::format("no object at the path '{}'; {}", echo(path), suggest(path, paths)));
  }

  static void collectMatches(SceneObject& object, std::string_view path, std::vector<SceneObject*>& out) {
    const auto slash = path.find('/');
    // Takes one name per level: for "Rig/Head" the root "Rig" matches, its children are tried with
    // "Head", and that last name, having no slash, is a match. The walk goes on after a match so
    // that findObject can tell when a path is ambiguous.
    if (object.name() != path.substr(0, slash)) return;
    if (slash == std::string_view::npos) {
      out.push_back(&object);
      return;
    }
    for (Transform* child : object.transform().children()) collectMatches(child->object(), path.substr(slash + 1), out);
  }

  bool readBinding(const YAML::Node& node, EventBase& event, ValueContext& where) {
    MapReader keys(node, where);
    if (!keys.isMap()) return where.fail(node, "a binding is a map with target, component, method and argument");
    std::string targetPath, componentName, methodName;
    const bool read =
        keys.read("target", targetPath) && keys.read("component", componentName) && keys.require("method", methodName);
    const YAML::Node argument = keys.get("argument");
    // finish comes first in the test so that it runs even when a value could not be read.
    if (!keys.finish(kBindingKeys) || !read) return false;
    SceneObject* target = current_;
    if (!targetPath.empty() && !findObject(keys.get("target"), target, where, targetPath)) return false;
    Component* component = nullptr;
    if (!componentName.empty()) {
      const ComponentName name = parseComponentName(componentName);
      const std::vector<Component*> found =
          name.valid ? componentsNamed(*target, name.type) : std::vector<Component*>{};
      // An invalid name gives an empty list, so this test refuses it whatever its index.
      if (static_cast<std::size_t>(name.index) >= found.size()) {
        return where.fail(keys.get("component"), fmt::format("'{}' has no {}", target->path(), componentName));
      }
      component = found[static_cast<std::size_t>(name.index)];
    } else {
      // With no component named, the first one on the target that has the method gets the binding,
      // so the order of components decides when several have it.
      for (const auto& c : target->components()) {
        if (c->typeInfo().findMethod(methodName)) {
          component = c.get();
          break;
        }
      }
      if (!component) {
        return where.fail(keys.get("method"),
                          fmt::format("no component on '{}' has a method '{}'", target->path(), echo(methodName)));
      }
    }
    const TypeInfo& type = component->typeInfo();
    const MethodInfo* method = type.findMethod(methodName);
    if (!method) {
      std::vector<std::string> names;
      for (const MethodInfo& m : type.methods) names.push_back(m.name);
      return where.fail(keys.get("method"), fmt::format("{} has no bindable method '{}'; {}", type.name,
                                                        echo(methodName), suggest(methodName, names)));
    }
    Value value;
    if (argument.IsDefined()) {
      if (!method->argument) return where.fail(argument, fmt::format("{}.{} takes no argument", type.name, methodName));
      if (!readArgument(argument, *method->argument, value, where)) return false;
    }
    event.addBinding({Ref<Component>(component), method, std::move(value)});
    return true;
  }

  // The template of that name, read from its file when the library does not have it yet.
  std::shared_ptr<Template> templateNamed(const YAML::Node& node, const std::string& name, ValueContext& where) {
    // A template enters the library only after it has been read whole, so one still being read is
    // not found here. The test against the open list below is therefore needed: without it a
    // template that places itself would be read again without end.
    if (const auto asset = context_.assets.find(name)) {
      if (auto found = std::dynamic_pointer_cast<Template>(asset)) return found;
      where.fail(node, fmt::format("'{}' is a {}, not a template", name, context_.assets.kindOf(name)));
      return nullptr;
    }
    if (context_.assets.templateFile(name).empty()) {
      where.fail(node, fmt::format("there is no template named '{}' (templates/{}.yaml); {}", echo(name), echo(name),
                                   suggest(name, context_.assets.templateNames())));
      return nullptr;
    }
    if (std::find(templates_.open.begin(), templates_.open.end(), name) != templates_.open.end()) {
      // When "Grove" places "Tree" and "Tree" places "Grove", the open list is Grove, Tree and the
      // message shows "Grove -> Tree -> Grove".
      std::string cycle;
      for (const std::string& t : templates_.open) cycle += t + " -> ";
      where.fail(node, fmt::format("templates refer to each other in a cycle: {}{}", cycle, name));
      return nullptr;
    }
    if (templates_.failed.contains(name)) {
      // Said where it was first placed; a copy adds a problem without repeating it.
      placedBrokenTemplate_ = true;
      return nullptr;
    }
    return std::dynamic_pointer_cast<Template>(loadTemplateFile(name, node, where));
  }

  // `base`, or "base (2)", "base (3)"... so that unnamed copies of one template have paths of
  // their own. The names in use are indexed as objects appear and each base's numbering goes on
  // where it stopped, so that placing many copies stays linear.
  std::string unusedName(const std::string& base, Transform* parent) {
    const auto& objects = store_.objects();
    // Indexes only the objects added since the last call; a copy placed in between has its final
    // name by then.
    for (; namesIndexed_ < objects.size(); ++namesIndexed_) {
      const SceneObject& o = *objects[namesIndexed_];
      namesInUse_[o.transform().parent()].insert(o.name());
    }
    const std::unordered_set<std::string>& taken = namesInUse_[parent];
    if (!taken.contains(base)) return base;
    // Names are only added while a file is read: a number once found taken stays taken.
    int& next = nextNumber_[{parent, base}];
    // A new entry is 0, and numbering begins at 2. Three unnamed copies of "Tree" become "Tree",
    // "Tree (2)" and "Tree (3)": the third call tries 2 again, finds it taken and moves to 3. The
    // number is not advanced on return because the caller may not use the name.
    next = std::max(next, 2);
    for (;; ++next) {
      std::string name = fmt::format("{} ({})", base, next);
      if (!taken.contains(name)) return name;
    }
  }

  // Copies a template's objects into this file's store, references inside it remapped.
  SceneObject& placeTemplate(const Template& source, const std::string& name, Transform* parent) {
    // The copy lives in store_ and only its root is renamed, so `source` stays unchanged for
    // further copies.
    SceneObject& root = copyObjectTree(source.root(), store_, parent);
    root.setName(name);
    return root;
  }

  std::shared_ptr<Asset> loadTemplateFile(const std::string& name, const YAML::Node& node, ValueContext& where) {
    // The nested reader gets a list of its own. On failure its problems are passed on first,
    // followed by one at the place that asked for the template, and the name goes into `failed` so
    // that later copies do not read the file again.
    ContentProblems own;
    auto loaded = loadTemplateNested(name, own);
    if (!loaded) {
      templates_.failed.insert(name);
      for (const ContentProblem& p : own.all()) problems_.add(p);
      where.fail(node, fmt::format("the template '{}' could not be loaded", name));
    }
    return loaded;
  }

  // Defined after readTemplateFile, since the two call each other: that function builds a
  // DocumentReader, and this one calls it.
  std::shared_ptr<Template> loadTemplateNested(const std::string& name, ContentProblems& problems);

  const SceneFileContext& context_;
  std::string file_;
  Scene& store_;
  // For unusedName: the names under each parent (null: the roots), indexed up to an object count.
  std::unordered_map<const Transform*, std::unordered_set<std::string>> namesInUse_;
  // How many of store_.objects() are in namesInUse_. This relies on new objects going to the end
  // of that list and none leaving it during the read.
  std::size_t namesIndexed_ = 0;
  // An ordered map, because the standard library has no hash for std::pair.
  std::map<std::pair<const Transform*, std::string>, int> nextNumber_;
  ContentProblems& problems_;
  TemplateReads& templates_;
  std::size_t problemsBefore_;
  bool placedBrokenTemplate_ = false;
  std::vector<Pending> pending_;
  // Null except while finishFields runs, so the resolve methods that fall back to it must not be
  // called earlier.
  SceneObject* current_ = nullptr;
};

// Gives a template only when it was read without a problem and the library took it. A broken one
// is dropped with all its objects, so that no later lookup finds half a template.
std::shared_ptr<Template> readTemplateFile(const SceneFileContext& context, const std::string& name,
                                           ContentProblems& problems, TemplateReads& templates) {
  const std::string path = context.assets.templateFile(name);
  const std::string shown = "templates/" + name + ".yaml";
  if (path.empty()) {
    problems.add({shown, 0, {}, {}, fmt::format("there is no template named '{}'", name)});
    return nullptr;
  }
  // Comes before the file is read, so that a path leading out of the content folder is refused
  // unopened.
  if (auto inside = checkInsideFolder(context.assets.contentDir(), path, shown); !inside) {
    problems.add({shown, 0, {}, {}, inside.error()});
    return nullptr;
  }
  YAML::Node document;
  if (!readYamlFile(path, shown, document, problems, context.limits)) return nullptr;
  auto made = std::make_shared<Template>(context.engine, name);
  // The name is open exactly while its document is read. It is popped before the result is tested,
  // so that a failed template does not later look like part of a cycle.
  templates.open.push_back(name);
  DocumentReader reader(context, shown, made->objects(), problems, templates);
  const bool ok = reader.readTemplate(document, made->root());
  templates.open.pop_back();
  if (!ok) return nullptr;
  if (auto added = context.assets.add(made, "Template"); !added) {
    problems.add({shown, 0, {}, {}, added.error()});
    return nullptr;
  }
  return made;
}

std::shared_ptr<Template> DocumentReader::loadTemplateNested(const std::string& name, ContentProblems& problems) {
  return readTemplateFile(context_, name, problems, templates_);
}

}  // namespace

// A false result can leave objects in `scene`, because they are created before the fields are
// read; the caller must not take it for a finished scene.
bool readSceneText(const SceneFileContext& context, std::string_view text, const std::string& shownName, Scene& scene,
                   ContentProblems& problems) {
  YAML::Node document;
  if (!parseYaml(text, shownName, document, problems, context.limits)) return false;
  // Shared by all templates this scene pulls in and gone afterwards, so a template that failed is
  // tried again by the next scene that places it.
  TemplateReads templates;
  DocumentReader reader(context, shownName, scene, problems, templates);
  return reader.readScene(document);
}

// Works as readSceneText does once the document is parsed. A file that cannot be read or parsed
// leaves `scene` untouched.
bool readSceneFile(const SceneFileContext& context, const std::string& path, const std::string& shownName, Scene& scene,
                   ContentProblems& problems) {
  YAML::Node document;
  if (!readYamlFile(path, shownName, document, problems, context.limits)) return false;
  TemplateReads templates;
  DocumentReader reader(context, shownName, scene, problems, templates);
  return reader.readScene(document);
}

std::shared_ptr<Template> loadTemplate(const SceneFileContext& context, std::string_view name,
                                       ContentProblems& problems) {
  // A template already in the library is returned without looking at its file, so later changes to
  // the file have no effect here.
  if (auto existing = context.assets.get<Template>(name)) return existing;
  TemplateReads templates;
  return readTemplateFile(context, std::string(name), problems, templates);
}

}  // namespace fernway
