#pragma once
// Reading YAML content files defensively: a size limit, a nesting limit checked before the
// parser (which recurses) sees the text, a node budget against alias bombs, and duplicate keys,
// which yaml-cpp 0.7 accepts silently.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <yaml-cpp/yaml.h>

namespace fernway {

// Input quoted back in a message, cut to a readable length: its first characters, then how
// long it was ("AAAA... (500000 characters)").
std::string echo(std::string_view input);

// One problem found in a content file. Line 0: no line (a missing or unreadable file).
struct ContentProblem {
  std::string file;
  int line = 0;
  std::string object;  // object path, if the problem lies in one
  std::string field;   // "Component.field", "transform.position", ...
  std::string message;

  // "menu.yaml:12: object 'Menu/Loader', field 'KOVA_UI_LoadLevel.SceneNam1': unknown field"
  std::string text() const;
};

// The problems of one load, in the order found.
class ContentProblems {
 public:
  void add(ContentProblem problem) { problems_.push_back(std::move(problem)); }
  bool empty() const { return problems_.empty(); }
  std::size_t size() const { return problems_.size(); }
  const std::vector<ContentProblem>& all() const { return problems_; }
  // One message: every problem on its own line (at most ten, then how many more).
  std::string message() const;

 private:
  std::vector<ContentProblem> problems_;
};

struct YamlLimits {
  std::size_t maxBytes = 1u << 20;
  int maxDepth = 48;              // nesting of maps and lists
  std::size_t maxNodes = 200000;  // nodes visited, aliases counted at each use
};

// The 1-based line of a node, 0 when it has none.
int lineOf(const YAML::Node& node);

// Parses `text` as one YAML document and checks it; on a problem adds it and returns false.
bool parseYaml(std::string_view text, const std::string& file, YAML::Node& out, ContentProblems& problems,
               const YamlLimits& limits = {});
// The same for a file on disk.
bool readYamlFile(const std::string& path, const std::string& shownName, YAML::Node& out, ContentProblems& problems,
                  const YamlLimits& limits = {});

}  // namespace fernway
