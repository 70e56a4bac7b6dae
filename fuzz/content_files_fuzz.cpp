// The other YAML files a user or designer hands to fernway: the assets file, the scene list and
// input scripts. The first byte picks which; each must refuse bad input with a problem.
#include <cstdio>
#include <cstdlib>

#include "app/input_script.hpp"
#include "content/asset_library.hpp"
#include "content/content.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  using namespace fernway;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  ContentProblems problems;
  YAML::Node document;
  if (!parseYaml(text, "fuzz.yaml", document, problems)) return 0;
  bool ok = true;
  switch (data[0] % 3) {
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
    default: {
      std::vector<ScriptStep> steps;
      ok = readInputScript(document, "fuzz.yaml", eHMD::Rift, steps, problems);
      SimulatedHeadset device;
      for (const ScriptStep& s : steps) s.apply(device);
      break;
    }
  }
  if (!ok && problems.empty()) {
    std::fputs("refused without a problem\n", stderr);
    std::abort();
  }
  return 0;
}
