/*
 * Parses the input after its first byte as YAML and hands the document to one of four readers,
 * chosen by that byte. A refusal that gives no reason aborts, as does an accepted step outside the
 * time limit.
 */
#include "content_files_target.hpp"

#include <cstdio>
#include <cstdlib>

#include "app/input_script.hpp"
#include "app/tour_file.hpp"
#include "content/asset_library.hpp"
#include "content/content.hpp"

namespace fernway {

namespace {

void stepsWithinTheLimit(const std::vector<ScriptStep>& steps) {
  SimulatedHeadset device;
  for (const ScriptStep& s : steps) {
    // Negated so that a NaN time, which fails both comparisons, aborts too.
    if (!(s.at >= 0.0 && s.at <= kMaxScriptSeconds)) {
      std::fprintf(stderr, "a step at %g s was accepted\n", s.at);
      std::abort();
    }
    s.apply(device);
  }
}

}  // namespace

void fuzzContentFiles(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  ContentProblems problems;
  YAML::Node document;
  if (!parseYaml(text, "fuzz.yaml", document, problems)) return;
  bool ok = true;
  // A first byte of 6 gives 6 % 4 = 2, the input script.
  switch (data[0] % 4) {
    case 0: {
      AssetLibrary library;
      ok = library.loadDefinitions(document, "fuzz.yaml", "/nonexistent", problems);
      break;
    }
    case 1: {
      std::vector<SceneListEntry> entries;
      ok = readSceneList(document, "fuzz.yaml", entries, problems);
      break;
    }
    case 2: {
      std::vector<ScriptStep> steps;
      ok = readInputScript(document, "fuzz.yaml", eHMD::Rift, steps, problems);
      // Runs whatever ok says, so steps left by a refused script are checked too.
      stepsWithinTheLimit(steps);
      break;
    }
    default: {
      auto tour = readTour(document, "tours/fuzz.yaml", "fuzz");
      if (tour) {
        stepsWithinTheLimit(tour.value().steps);
      } else if (tour.error().empty()) {
        std::fputs("a tour refused without a problem\n", stderr);
        std::abort();
      }
      // A tour reports through its own error, so the check of ok and problems below does not
      // apply.
      return;
    }
  }
  if (!ok && problems.empty()) {
    std::fputs("refused without a problem\n", stderr);
    std::abort();
  }
}

}  // namespace fernway
