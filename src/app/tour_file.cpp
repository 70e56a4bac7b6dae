/*
 * Finds tour files in the content folder and turns one into a validated tour. readTourFile checks
 * the name, the file and its place before parsing, then hands the document to readTour, which
 * checks the fields and passes the steps to the input script reader. Failures come back as
 * messages that use the short path under tours/ and not the full one.
 */
#include "app/tour_file.hpp"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "content/value_reader.hpp"
#include "content/yaml_reader.hpp"
#include "platform/core/files.hpp"

namespace fernway {

namespace fs = std::filesystem;

namespace {

// Dots and slashes are refused, so "../x" cannot pass. The 64-character limit applies to listed
// files as well as to requested names.
bool plainName(const std::string& name) {
  return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

}  // namespace

std::vector<std::string> tourNames(const std::string& contentDir) {
  std::vector<std::string> names;
  std::error_code ec;
  // With an error code, a missing tours folder gives an empty list and no exception.
  for (const fs::directory_entry& e : fs::directory_iterator(fs::path(contentDir) / "tours", ec)) {
    if (e.is_regular_file(ec) && e.path().extension() == ".yaml" && plainName(e.path().stem().string()))
      names.push_back(e.path().stem().string());
  }
  // Directory order is unspecified; sorting keeps the list in messages stable.
  std::sort(names.begin(), names.end());
  return names;
}

Result<TourFile> readTourFile(const std::string& contentDir, const std::string& name) {
  // Comes before the name is joined into a path, which relies on it.
  if (!plainName(name)) return Failure{fmt::format("--tour '{}': a tour name is letters, digits, '-' and '_'", name)};
  const fs::path path = fs::path(contentDir) / "tours" / (name + ".yaml");
  const std::string shown = "tours/" + name + ".yaml";
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    std::string known;
    for (const std::string& n : tourNames(contentDir)) known += (known.empty() ? "" : ", ") + n;
    return Failure{
        fmt::format("--tour: there is no tour '{}'; the tours are: {}", name, known.empty() ? "none" : known)};
  }
  if (auto inside = checkInsideFolder(contentDir, path.string(), shown); !inside) return Failure{inside.error()};
  ContentProblems problems;
  YAML::Node document;
  if (!readYamlFile(path.string(), shown, document, problems)) return Failure{problems.message()};
  return readTour(document, shown, name);
}

Result<TourFile> readTour(const YAML::Node& document, const std::string& shown, const std::string& name) {
  ContentProblems problems;
  ValueContext where(shown, problems);
  MapReader top(document, where);
  if (!top.isMap()) return Failure{fmt::format("{}: a tour is a map with 'scene', 'steps' and maybe 'headset'", shown)};
  TourFile tour;
  tour.name = name;
  std::string headset = "touch";
  bool ok = top.require("scene", tour.scene);
  // The read stands before "&& ok" so that it runs even after an earlier failure; one message can
  // then name several problems.
  ok = top.read("headset", headset) && ok;
  // Tested only when the reads succeeded, so that a failed read does not lead to a second
  // complaint about its value.
  if (ok && headset != "touch" && headset != "go") {
    ok = where.fail(top.get("headset"), fmt::format("a tour's headset is touch or go, not '{}'", echo(headset)));
  }
  YAML::Node script;
  if (const YAML::Node steps = top.get("steps"); steps.IsDefined()) {
    // The script reader gets a document of its own holding just the steps, without the tour's
    // "scene" and "headset".
    script["steps"] = steps;
  } else {
    ok = top.missing("steps") && ok;
  }
  ok = top.finish({"scene", "headset", "steps"}) && ok;
  if (!ok) return Failure{problems.message()};
  tour.headset = headset == "go" ? eHMD::Go : eHMD::Rift;
  if (!readInputScript(script, shown, tour.headset, tour.steps, problems)) return Failure{problems.message()};
  // With no steps, lastStep stays 0; with steps at 0.5, 2 and 7 s it becomes 7.
  for (const ScriptStep& s : tour.steps) tour.lastStep = std::max(tour.lastStep, s.at);
  return tour;
}

}  // namespace fernway
