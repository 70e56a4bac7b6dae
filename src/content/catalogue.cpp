/*
 * Turns the reflection data of registered components into a plain listing or a Markdown page.
 * componentCatalogue settles which names to show, then calls markdown or text for each; both lay
 * out the rows that fieldLines builds. The defaults shown are read from a newly created component,
 * so they follow what its construction sets.
 */
#include "content/catalogue.hpp"

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "content/scene_file.hpp"
#include "content/value_reader.hpp"
#include "platform/core/component.hpp"

namespace fernway {

namespace {

struct FieldLine {
  std::string name, type, value, range, doc;
};

// An enum type carries its members with it: a type "Mode" with members A and B reads "Mode (A,
// B)".
std::string typeText(const FieldType& type) {
  if (type.kind == FieldKind::Enum) {
    std::string members;
    for (const auto& [name, value] : type.enumInfo->members) members += (members.empty() ? "" : ", ") + name;
    return type.name + " (" + members + ")";
  }
  return type.name;
}

std::vector<FieldLine> fieldLines(const TypeInfo& info) {
  // The instance is needed only while the rows are built, since each value is turned into a string
  // at once. A class without a create function still gets its rows, with empty defaults.
  std::unique_ptr<Component> sample = info.create ? info.create() : nullptr;
  std::vector<FieldLine> lines;
  for (const FieldInfo& f : info.fields) {
    const auto range = rangeOf(f);
    lines.push_back({f.name, typeText(*f.type), sample ? writeValueText(*f.type, f.in(*sample)) : "",
                     range ? range->text() : "", f.doc});
  }
  return lines;
}

// A bare '|' would end a Markdown table cell early, so "A|B" gets a backslash before the bar.
std::string escape(std::string text) {
  std::string out;
  for (char c : text) out += c == '|' ? std::string("\\|") : std::string(1, c);
  return out;
}

std::string markdown(const TypeInfo& info) {
  std::string out = fmt::format("## {}\n\n", info.name);
  // The full stop is added here, so a summary is stored without one.
  if (!info.summary.empty()) out += info.summary + ".\n\n";
  const auto lines = fieldLines(info);
  if (lines.empty()) return out + "No fields.\n\n";
  out += "| field | type | default | range | meaning |\n|---|---|---|---|---|\n";
  for (const FieldLine& l : lines) {
    out += fmt::format("| `{}` | {} | `{}` | {} | {} |\n", l.name, escape(l.type), escape(l.value), l.range,
                       escape(l.doc));
  }
  return out + "\n";
}

std::string text(const TypeInfo& info) {
  std::string out = info.name + (info.summary.empty() ? "" : ": " + info.summary) + "\n";
  for (const FieldLine& l : fieldLines(info)) {
    // The widths are minimums: a longer name or type is printed whole and pushes the rest of its
    // line to the right.
    out += fmt::format("  {:<22} {:<14} default {}", l.name, l.type, l.value);
    if (!l.range.empty()) out += fmt::format(", {}", l.range);
    if (!l.doc.empty()) out += fmt::format(" - {}", l.doc);
    out += "\n";
  }
  return out;
}

}  // namespace

Result<std::string> componentCatalogue(const ComponentRegistry& registry, std::string_view only,
                                       CatalogueFormat format) {
  std::vector<std::string> names = registry.names();
  if (!only.empty()) {
    if (!registry.find(only))
      return Failure{fmt::format("unknown component '{}'; {}", echo(only), suggest(only, names))};
    names = {std::string(only)};
  }
  std::string out;
  if (format == CatalogueFormat::Markdown) {
    out =
        "# Components\n\n"
        "Every component a scene file may use, with its fields (see [scene-files.md](scene-files.md) for\n"
        "how values are written). Generated from the code: after adding or changing a component,\n"
        "run `fernway --components --markdown > docs/components.md`.\n\n";
  }
  for (const std::string& name : names) {
    // Dereferencing is sound because each name came from the registry itself or passed the find
    // check above.
    const TypeInfo& info = *registry.find(name);
    // The '+' belongs to the text branch alone: a blank line follows each plain entry when all are
    // listed, none when one was asked for.
    out += format == CatalogueFormat::Markdown ? markdown(info) : text(info) + (only.empty() ? "\n" : "");
  }
  return out;
}

}  // namespace fernway
