/*
 * Turns YAML text into a checked node tree and words the problems it finds as messages. Scans of
 * the raw text come first (size, NUL bytes, UTF-8, nesting), because the parser recurses and must
 * not meet text nested too deeply. One parser pass then counts documents, a second builds the
 * tree, and Checker walks the result. The first failure adds one problem to the caller's list and
 * ends the work, with the output node left as it was.
 */
#include "content/yaml_reader.hpp"

#include <cstdint>
#include <set>
#include <sstream>

#include <fmt/format.h>
#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/eventhandler.h>

#include "platform/core/files.hpp"

namespace fernway {

std::string echo(std::string_view input) {
  constexpr std::size_t kShown = 60;
  // The slack of 20 keeps a text just over the limit whole, since the suffix would take about as
  // much room as the cut saves: 80 bytes come back unchanged, 81 are cut to 60.
  if (input.size() <= kShown + 20) return std::string(input);
  std::size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(input[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
  return fmt::format("{}... ({} characters)", input.substr(0, cut), input.size());
}

std::string ContentProblem::text() const {
  std::string out = file;
  if (line > 0) out += fmt::format(":{}", line);
  out += ": ";
  if (!object.empty()) out += fmt::format("object '{}'", echo(object));
  if (!field.empty()) out += fmt::format("{}field '{}'", object.empty() ? "" : ", ", echo(field));
  if (!object.empty() || !field.empty()) out += ": ";
  return out + message;
}

std::string ContentProblems::message() const {
  constexpr std::size_t kShown = 10;
  std::string out;
  for (std::size_t i = 0; i < problems_.size() && i < kShown; ++i) {
    if (i) out += '\n';
    out += problems_[i].text();
  }
  if (problems_.size() > kShown) out += fmt::format("\n... and {} more problems", problems_.size() - kShown);
  return out;
}

int lineOf(const YAML::Node& node) {
  if (!node.IsDefined()) return 0;
  const YAML::Mark mark = node.Mark();
  return mark.is_null() ? 0 : mark.line + 1;
}

namespace {

// An upper bound of the nesting the parser will meet: block nesting needs a deeper column at
// each level, flow nesting a bracket. Scanning is cheap; the parser would recurse without limit.
struct NestingEstimate {
  int column = 0;  // deepest column at which a line's content starts
  int columnLine = 0;
  int flow = 0;
  int flowLine = 0;
};

// A single pass with two states: the open quote character (0 for none) decides whether brackets
// count, and lineStart whether a character still belongs to the indentation. Each maximum keeps
// the line that first reached it, for the error message.
NestingEstimate estimateNesting(std::string_view text) {
  NestingEstimate est;
  int line = 1;
  int flow = 0;
  char quote = 0;
  bool lineStart = true;
  int column = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      lineStart = true;
      column = 0;
      continue;
    }
    if (quote) {
      if (quote == '"' && c == '\\') {
        ++i;
      } else if (c == quote) {
        if (quote == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
          ++i;
        } else {
          quote = 0;
        }
      }
      continue;
    }
    if (lineStart) {
      // Indentation and the indicators that open a nested block node on the same line.
      const bool indicator =
          (c == '-' || c == '?' || c == ':') && (i + 1 >= text.size() || text[i + 1] == ' ' || text[i + 1] == '\n');
      if (c == ' ' || c == '\t' || indicator) {
        // Spaces and indicators count alike: "- - a" reaches column 4 before the 'a' ends the
        // start of the line, though it nests just two lists.
        ++column;
        if (column > est.column) est.column = column, est.columnLine = line;
        continue;
      }
      lineStart = false;
    }
    // The skip stops in front of the newline, which the next round must see to count the line and
    // reset the column.
    if (c == '#' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\t' || text[i - 1] == '\n')) {
      while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
    } else if (c == '"' || c == '\'') {
      // A quote opens a scalar only where a scalar can start; inside plain text it is a letter.
      const char before = i == 0 ? ' ' : text[i - 1];
      if (before == ' ' || before == '\t' || before == '[' || before == '{' || before == ',' || before == ':' ||
          before == '-' || before == '\n')
        quote = c;
    } else if (c == '[' || c == '{') {
      ++flow;
      if (flow > est.flow) est.flow = flow, est.flowLine = line;
    } else if ((c == ']' || c == '}') && flow > 0) {
      // Unmatched closing brackets are ignored at zero; a negative count would hide the depth of
      // brackets opened later.
      --flow;
    }
  }
  return est;
}

// Counts documents without building them. yaml-cpp 0.7 loops forever, making empty documents,
// when a document ends on a token it cannot use (a ',' at the top level): so never ask for more
// than two.
class DocumentCounter final : public YAML::EventHandler {
 public:
  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
  void OnAlias(const YAML::Mark&, YAML::anchor_t) override {}
  void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t, const std::string&) override {}
  void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
  void OnSequenceEnd() override {}
  void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
  void OnMapEnd() override {}
};

// The line of the first byte that is not part of well-formed UTF-8 (no overlong forms, no
// surrogates), or 0. Other bytes could decode to a different text when the file is written back.
int firstBadUtf8Line(std::string_view text) {
  int line = 1;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') ++line;
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t code = 0, minimum = 0;
    // The lead byte gives the length and the first bits of the code; minimum is the smallest code
    // that needs that length. C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9, and passes; C0 80 gives 0,
    // below 0x80, and is refused as overlong. A stray continuation byte matches no lead pattern
    // and ends in the last branch.
    if ((c & 0xE0) == 0xC0)
      length = 2, code = c & 0x1Fu, minimum = 0x80;
    else if ((c & 0xF0) == 0xE0)
      length = 3, code = c & 0x0Fu, minimum = 0x800;
    else if ((c & 0xF8) == 0xF0)
      length = 4, code = c & 0x07u, minimum = 0x10000;
    else
      return line;
    // A sequence cut off by the end of the text is refused before the loop below could read past
    // it.
    if (i + length > text.size()) return line;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return line;
      code = (code << 6) | (next & 0x3Fu);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return line;
    i += length;
  }
  return 0;
}

// Walks the built tree depth first; a false return passes straight up and ends the walk at the
// first problem. It keeps references to the caller's name, problem list and limits, so it must not
// outlive them.
class Checker {
 public:
  Checker(const std::string& file, ContentProblems& problems, const YamlLimits& limits)
      : file_(file), problems_(problems), limits_(limits) {}

  bool check(const YAML::Node& node, int depth) {
    // An alias used ten times costs its whole subtree ten times, so a small text that expands
    // hugely runs out of budget. Map keys are not counted, as they are not passed to check.
    if (++visited_ > limits_.maxNodes) {
      fail(node, fmt::format("the file has more than {} nodes (counting every use of an alias)", limits_.maxNodes));
      return false;
    }
    // The root has depth 0, so with the default limit a node at depth 48 passes and one at 49
    // fails. This also ends the recursion if a node contains itself through an alias.
    if (depth > limits_.maxDepth) {
      fail(node, fmt::format("nested more than {} levels deep", limits_.maxDepth));
      return false;
    }
    if (node.IsSequence()) {
      for (const YAML::Node& item : node) {
        if (!check(item, depth + 1)) return false;
      }
    } else if (node.IsMap()) {
      // One set for each map, so a nested or sibling map may repeat a key. Scalar text is
      // compared, which makes a and "a" duplicates.
      std::set<std::string, std::less<>> keys;
      for (const auto& kv : node) {
        if (!kv.first.IsScalar()) {
          fail(kv.first, "a key must be a plain name");
          return false;
        }
        if (!keys.insert(kv.first.Scalar()).second) {
          fail(kv.first, fmt::format("the key '{}' appears twice in the same map", echo(kv.first.Scalar())));
          return false;
        }
        if (!check(kv.second, depth + 1)) return false;
      }
    }
    return true;
  }

 private:
  void fail(const YAML::Node& node, std::string message) {
    problems_.add({file_, lineOf(node), {}, {}, std::move(message)});
  }

  const std::string& file_;
  ContentProblems& problems_;
  const YamlLimits& limits_;
  std::size_t visited_ = 0;
};

}  // namespace

bool parseYaml(std::string_view text, const std::string& file, YAML::Node& out, ContentProblems& problems,
               const YamlLimits& limits) {
  if (text.size() > limits.maxBytes) {
    problems.add({file, 0, {}, {}, fmt::format("the file is larger than {} bytes", limits.maxBytes)});
    return false;
  }
  if (text.find('\0') != std::string_view::npos) {
    problems.add({file, 0, {}, {}, "the file is not text (it holds a NUL byte)"});
    return false;
  }
  if (const int line = firstBadUtf8Line(text)) {
    problems.add({file, line, {}, {}, "the file is not UTF-8 text"});
    return false;
  }
  const NestingEstimate est = estimateNesting(text);
  // Allows four columns for each level, 192 by default. This is a coarse guard for the parser;
  // Checker applies the exact depth once the tree exists.
  const int maxColumn = 4 * limits.maxDepth;
  if (est.column > maxColumn) {
    problems.add({file, est.columnLine, {}, {}, fmt::format("indented or nested deeper than {} columns", maxColumn)});
    return false;
  }
  if (est.flow > limits.maxDepth) {
    problems.add(
        {file, est.flowLine, {}, {}, fmt::format("brackets nested more than {} levels deep", limits.maxDepth)});
    return false;
  }
  YAML::Node document;
  // DeepRecursion derives from Exception, so its handler has to stand before the general one to be
  // reached.
  try {
    std::istringstream in{std::string(text)};
    YAML::Parser parser(in);
    DocumentCounter counter;
    // Counting comes first because Load returns just the first document and would drop any others
    // silently; for an empty text it would give a null node.
    int documents = 0;
    while (documents < 2 && parser.HandleNextDocument(counter)) ++documents;
    if (documents != 1) {
      problems.add(
          {file, 0, {}, {}, documents == 0 ? "the file is empty" : "the file holds more than one YAML document"});
      return false;
    }
    document = YAML::Load(std::string(text));
  } catch (const YAML::DeepRecursion& e) {
    // The parser's own guard, for nesting the estimate above could not see (inside what it took
    // for a quoted text).
    problems.add({file,
                  e.mark.is_null() ? 0 : e.mark.line + 1,
                  {},
                  {},
                  fmt::format("nested more than {} levels deep", limits.maxDepth)});
    return false;
  } catch (const YAML::Exception& e) {
    problems.add({file, e.mark.is_null() ? 0 : e.mark.line + 1, {}, {}, "YAML syntax error: " + e.msg});
    return false;
  }
  Checker checker(file, problems, limits);
  if (!checker.check(document, 0)) return false;
  out = document;
  return true;
}

// Problems carry shownName, not the path that is opened. The byte limit goes to the read as well
// as to parseYaml.
bool readYamlFile(const std::string& path, const std::string& shownName, YAML::Node& out, ContentProblems& problems,
                  const YamlLimits& limits) {
  auto text = readRegularFile(path, limits.maxBytes);
  if (!text) {
    problems.add({shownName, 0, {}, {}, text.error()});
    return false;
  }
  return parseYaml(text.value(), shownName, out, problems, limits);
}

}  // namespace fernway
