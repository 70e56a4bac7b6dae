#pragma once
// A world's tour: a scripted visit kept in the content folder as tours/NAME.yaml, naming the
// scene it starts in, the simulated controllers it needs and the input script's steps.

#include <string>
#include <vector>

#include "app/input_script.hpp"
#include "platform/core/result.hpp"

namespace fernway {

struct TourFile {
  std::string name;
  std::string scene;
  eHMD headset = eHMD::Rift;
  std::vector<ScriptStep> steps;
  double lastStep = 0.0;
};

// The tour `name` of the content folder `contentDir`. A name is letters, digits, '-' and '_',
// so that it cannot reach outside tours/.
Result<TourFile> readTourFile(const std::string& contentDir, const std::string& name);

// A tour from its parsed file, `shown` as its name in messages.
Result<TourFile> readTour(const YAML::Node& document, const std::string& shown, const std::string& name);

// The names of the content folder's tours, sorted.
std::vector<std::string> tourNames(const std::string& contentDir);

}  // namespace fernway
