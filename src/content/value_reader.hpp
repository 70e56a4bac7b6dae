#pragma once
// Reading YAML values into fields through their described types, with problems that name the
// file, line, object and field.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "content/yaml_reader.hpp"
#include "platform/core/reflection.hpp"

namespace fernway {

class Layers;

// Turns names in a file into objects, components, assets and event bindings.
class ReferenceResolver {
 public:
  virtual ~ReferenceResolver() = default;
  // Each returns false after adding a problem through `where`.
  virtual bool resolveObject(const YAML::Node& node, const FieldType& type, void* field,
                             struct ValueContext& where) = 0;
  virtual bool resolveComponent(const YAML::Node& node, const FieldType& type, void* field, ValueContext& where) = 0;
  virtual bool resolveAsset(const YAML::Node& node, const FieldType& type, void* field, ValueContext& where) = 0;
  virtual bool resolveEvent(const YAML::Node& node, EventBase& event, ValueContext& where) = 0;
};

struct ValueContext {
  ValueContext(const std::string& fileName, ContentProblems& found) : file(fileName), problems(found) {}

  const std::string& file;
  ContentProblems& problems;
  std::string object;  // path of the object being read, if any
  std::string field;
  ReferenceResolver* resolver = nullptr;  // null: references cannot be read here
  const Layers* layers = nullptr;         // for layer masks by name

  bool fail(const YAML::Node& node, std::string message) {
    problems.add({file, lineOf(node), object, field, std::move(message)});
    return false;
  }
};

// Reads `node` into the field at `at` of type `type`. False (with a problem) when it cannot.
bool readValue(const YAML::Node& node, const FieldType& type, void* at, ValueContext& where);

// Checks a value just read from `node` against `range` (each part of a vector or colour, each
// element of a list). False (with a problem) when it is outside.
bool checkRange(const YAML::Node& node, const FieldType& type, const void* at, const FieldRange& range,
                ValueContext& where);

// Reads a layer, by its number (0-31) or name.
bool readLayer(const YAML::Node& node, int& layer, ValueContext& where);

// Reads a fixed argument for a bound method whose argument is of type `type`.
bool readArgument(const YAML::Node& node, const FieldType& type, Value& out, ValueContext& where);

// "did you mean 'X'?" for the candidate nearest to `word`, or the list of candidates.
std::string suggest(std::string_view word, const std::vector<std::string>& candidates);

// Reads the keys of one map, reporting unknown ones at the end.
class MapReader {
 public:
  MapReader(const YAML::Node& node, ValueContext& where);

  bool isMap() const { return node_.IsMap(); }
  bool has(std::string_view key) const;
  YAML::Node get(std::string_view key);
  // An optional key; false when present but bad.
  template <class T>
  bool read(std::string_view key, T& out) {
    const YAML::Node value = get(key);
    if (!value.IsDefined()) return true;
    return readAs(key, value, fieldTypeOf<T>(), &out);
  }
  template <class T>
  bool require(std::string_view key, T& out) {
    if (!has(key)) return missing(key);
    return read(key, out);
  }
  bool missing(std::string_view key);
  // Adds a problem for every key that was not read; false if there was one.
  bool finish(const std::vector<std::string>& known);

 private:
  bool readAs(std::string_view key, const YAML::Node& value, const FieldType& type, void* at);

  YAML::Node node_;
  ValueContext& where_;
  std::set<std::string, std::less<>> used_;
};

}  // namespace fernway
