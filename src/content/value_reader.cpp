/*
 * Converts YAML nodes into typed memory, choosing the conversion by the kind in a FieldType.
 * readValue is the centre: it handles numbers, text, vectors, colours, enums, masks and lists
 * itself, recurses for list elements, and hands references, assets and events to the resolver in
 * the ValueContext. MapReader sits above it, finding keys, keeping the dotted field name in the
 * shared context while a value is read, and remembering which keys were asked for so that finish
 * can report the rest. checkRange is a separate step that needs a value readValue has already
 * accepted. Failures are recorded in the context's problem list and returned as false, and the
 * target may by then be partly written.
 */
#include "content/value_reader.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "platform/core/event.hpp"
#include "platform/core/layers.hpp"

namespace fernway {

namespace {

// Strips spaces only; a tab stays part of the text. The result is a view into the caller's string,
// so it must not outlive it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The whole text must be a decimal number: "12" passes, while "12px" stops at the p and "0x10" at
// the x, so both are refused. The wide result lets callers tell a number that does not fit an int,
// such as 3000000000, from text that is no number.
bool parseInt(std::string_view text, long long& out) {
  // from_chars does not accept a leading plus sign, so it is removed first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Same whole-text rule as parseInt. from_chars ignores the locale, so the decimal separator is a
// point on every machine. It also accepts "inf" and "nan", which readReal has to turn away
// afterwards.
bool parseReal(std::string_view text, double& out) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Names the shape of a node for "expected X, found Y" messages; a scalar is what remains after the
// other three tests.
const char* kindWord(const YAML::Node& node) {
  if (node.IsMap()) return "a map";
  if (node.IsSequence()) return "a list";
  if (node.IsNull()) return "nothing";
  return "a single value";
}

// On false, `out` may already hold an infinity or NaN, so the value must not be used then.
bool readReal(const YAML::Node& node, double& out, ValueContext& where) {
  if (!node.IsScalar()) return where.fail(node, fmt::format("expected a number, found {}", kindWord(node)));
  if (!parseReal(node.Scalar(), out)) {
    // A number too large for a double (1e400) is a number all the same.
    std::string_view text = node.Scalar();
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // parseReal says only yes or no, so the text is parsed again to learn why it failed. For a
    // value out of range, from_chars still moves `end` past the number, so "1e400" gets the range
    // message while "1e400x" falls through to "is not a number".
    double ignored = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ignored);
    if (ec == std::errc::result_out_of_range && end == text.data() + text.size()) {
      return where.fail(
          node, fmt::format("'{}' is out of range: no number that large or that small is usable", echo(node.Scalar())));
    }
    return where.fail(node, fmt::format("'{}' is not a number", echo(node.Scalar())));
  }
  if (!std::isfinite(out)) return where.fail(node, fmt::format("'{}' is not a finite number", echo(node.Scalar())));
  return true;
}

bool readFloat(const YAML::Node& node, float& out, ValueContext& where) {
  double v = 0.0;
  if (!readReal(node, v, where)) return false;
  // Compared while still a double, because converting a double beyond the float range is undefined
  // behaviour. 1e39 is refused here; 0.1 passes and is merely rounded.
  if (std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) {
    return where.fail(node, fmt::format("'{}' is too large for a float", echo(node.Scalar())));
  }
  out = static_cast<float>(v);
  return true;
}

// Writes up to N consecutive floats starting at `out`, so the caller must own that many. Vector
// fields pass the address of x, which relies on their parts lying side by side in order. With a
// lower `minimum`, parts left out of the file keep what the caller put there. Parts are stored one
// by one, so a bad third number leaves the first two changed.
template <int N>
bool readFloats(const YAML::Node& node, float* out, ValueContext& where, int minimum = N) {
  if (!node.IsSequence() || static_cast<int>(node.size()) < minimum || static_cast<int>(node.size()) > N) {
    const std::string count = minimum == N ? fmt::format("{}", N) : fmt::format("{} or {}", minimum, N);
    return where.fail(node, fmt::format("expected a list of {} numbers, like [{}]", count,
                                        minimum == 3 && N == 4 ? "1, 0.5, 0.2, 1"
                                        : N == 2               ? "0, 1"
                                        : N == 3               ? "0, 1.5, 2"
                                                               : "0, 0, 0, 1"));
  }
  for (std::size_t i = 0; i < node.size(); ++i) {
    if (!readFloat(node[i], out[i], where)) return false;
  }
  return true;
}

// Returns 0 to 15, or -1 for a character that is not a hex digit, which readColor tests before
// combining the pair.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool readColor(const YAML::Node& node, Color& out, ValueContext& where) {
  // The text has to be quoted in the file, since YAML takes a bare # after a space as the start of
  // a comment and the value would arrive as null.
  if (node.IsScalar() && !node.Scalar().empty() && node.Scalar().front() == '#') {
    const std::string& s = node.Scalar();
    if (s.size() != 7 && s.size() != 9)
      return where.fail(node, fmt::format("'{}' is not a colour: write #RRGGBB or #RRGGBBAA", echo(s)));
    float parts[4] = {0, 0, 0, 1};
    // Each step takes the two digits after position i, so a 7-character text gives i = 0, 2, 4 and
    // a 9-character one also 6, the alpha. "#FF8000" becomes 255/255 = 1, 128/255 = about 0.502
    // and 0, with alpha left at its preset 1.
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
      const int hi = hexDigit(s[i + 1]), lo = i + 2 < s.size() ? hexDigit(s[i + 2]) : -1;
      if (hi < 0 || lo < 0)
        return where.fail(node, fmt::format("'{}' is not a colour: write #RRGGBB or #RRGGBBAA", echo(s)));
      parts[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = Color(parts[0], parts[1], parts[2], parts[3]);
    return true;
  }
  // The preset alpha of 1 survives when the list has only three numbers.
  float parts[4] = {0, 0, 0, 1};
  if (!readFloats<4>(node, parts, where, 3)) return false;
  out = Color(parts[0], parts[1], parts[2], parts[3]);
  return true;
}

std::vector<std::string> memberNames(const EnumInfo& info) {
  std::vector<std::string> out;
  for (const auto& m : info.members) out.push_back(m.first);
  return out;
}

// Tries a number first, then names joined by bars. `out` is written only once the whole text has
// been accepted.
bool readEnum(const YAML::Node& node, const EnumInfo& info, int& out, ValueContext& where) {
  if (!node.IsScalar())
    return where.fail(node, fmt::format("expected a member of {}, found {}", info.name, kindWord(node)));
  long long number = 0;
  if (parseInt(node.Scalar(), number)) {
    // The int limits are tested before the cast, so a large number cannot wrap round to the value
    // of a real member. A number must match one listed member; combinations are written by name.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max() ||
        !info.find(static_cast<int>(number))) {
      return where.fail(node, fmt::format("{} has no member numbered {}", info.name, node.Scalar()));
    }
    out = static_cast<int>(number);
    return true;
  }
  // Members of a flag set may be combined: "LeftTouch | RightTouch".
  std::string_view rest = node.Scalar();
  int value = 0;
  // Takes one name per pass, up to the next bar or the end. With members valued 1 and 2, "A | B"
  // gives 1, then 1 | 2 = 3. Spaces round a bar are trimmed, and one unknown name refuses the
  // whole value.
  while (true) {
    const auto bar = rest.find('|');
    const std::string_view part = trim(rest.substr(0, bar));
    const auto* member = info.find(part);
    if (!member) {
      return where.fail(
          node, fmt::format("{} has no member '{}'; {}", info.name, echo(part), suggest(part, memberNames(info))));
    }
    // The bits are joined as unsigned so that a member using the top bit is combined as a plain
    // bit pattern.
    value = static_cast<int>(static_cast<unsigned>(value) | static_cast<unsigned>(member->second));
    if (bar == std::string_view::npos) break;
    rest = rest.substr(bar + 1);
  }
  out = value;
  return true;
}

}  // namespace

// Reads the stored value, not the text, so readValue must have succeeded for the same node and
// field first. The node supplies the line for the message and the count of elements as written.
bool checkRange(const YAML::Node& node, const FieldType& type, const void* at, const FieldRange& range,
                ValueContext& where) {
  std::vector<double> parts;
  switch (type.kind) {
    case FieldKind::Int: parts = {static_cast<double>(*static_cast<const int*>(at))}; break;
    case FieldKind::Float: parts = {*static_cast<const float*>(at)}; break;
    case FieldKind::Double: parts = {*static_cast<const double*>(at)}; break;
    case FieldKind::Vector2: {
      const Vec2& v = *static_cast<const Vec2*>(at);
      parts = {v.x, v.y};
      break;
    }
    case FieldKind::Vector3: {
      const Vec3& v = *static_cast<const Vec3*>(at);
      parts = {v.x, v.y, v.z};
      break;
    }
    case FieldKind::Vector4: {
      const Vec4& v = *static_cast<const Vec4*>(at);
      parts = {v.x, v.y, v.z, v.w};
      break;
    }
    case FieldKind::Color: {
      const Color& c = *static_cast<const Color*>(at);
      parts = {c.r, c.g, c.b, c.a};
      // Alpha left out reads as 1; the message shows what was written.
      if (node.IsSequence() && node.size() == 3) parts.pop_back();
      break;
    }
    case FieldKind::List:
      if (!node.IsSequence()) return true;
      // Bounded by both the field's size and the node's, so neither is indexed past its end. Stops
      // at the first element outside the range. The const_cast is there because `at` takes a
      // mutable pointer; the element is only read.
      for (std::size_t i = 0, n = type.size(at); i < n && i < node.size(); ++i) {
        if (!checkRange(node[i], *type.element, type.at(const_cast<void*>(at), i), range, where)) return false;
      }
      return true;
    // Kinds without numeric parts have nothing to compare, so a range on them is accepted.
    default: return true;
  }
  // Compared in the field's own type: 0.01 read into a float is a little below the double 0.01.
  const bool wide = type.kind == FieldKind::Int || type.kind == FieldKind::Double;
  const auto inside = [&](double v) { return wide ? range.contains(v) : range.containsFloat(static_cast<float>(v)); };
  if (std::all_of(parts.begin(), parts.end(), inside)) return true;
  // Formatted as a float so that 0.01 stored in a float is shown as 0.01 and not with the extra
  // digits its double form has.
  const auto written = [](double v) { return fmt::format("{}", static_cast<float>(v)); };
  std::string value;
  for (double v : parts) value += (value.empty() ? "" : ", ") + written(v);
  if (parts.size() > 1) value = "[" + value + "]";
  std::string message = fmt::format("{} is out of range: {}", value, range.text());
  // Colours in 0-255 are a common slip; alpha is often left at 1.
  const bool bytes = std::all_of(parts.begin(), parts.end(), [](double v) { return v >= 0.0 && v <= 255.0; });
  if (type.kind == FieldKind::Color && range.min == 0.0 && range.max == 1.0 && bytes) {
    std::string scaled;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      // The fourth part is kept when it is at most 1, as it is then already a usable alpha. For
      // [255, 128, 0, 1] the hint reads [1, 0.502, 0, 1]; with an alpha of 255 the last part is
      // divided too and also gives 1.
      const double v = i == 3 && parts[i] <= 1.0 ? parts[i] : parts[i] / 255.0;
      scaled += (scaled.empty() ? "" : ", ") + fmt::format("{:.3g}", v);
    }
    message += fmt::format("; did you mean [{}] (0-255 divided by 255)?", scaled);
  }
  return where.fail(node, message);
}

// Digits are taken as a number before any name lookup, so a layer whose name is itself a number
// cannot be reached by that name.
bool readLayer(const YAML::Node& node, int& layer, ValueContext& where) {
  long long number = 0;
  if (node.IsScalar() && parseInt(node.Scalar(), number)) {
    if (number < 0 || number >= kLayerCount)
      return where.fail(node, fmt::format("layer {} is not between 0 and 31", node.Scalar()));
    layer = static_cast<int>(number);
    return true;
  }
  if (!node.IsScalar())
    return where.fail(node, fmt::format("expected a layer name or number, found {}", kindWord(node)));
  // Without a layer table in the context, names cannot be resolved and each is reported as
  // unknown. `layer` is then left at -1, so callers must check the result before using it.
  layer = where.layers ? where.layers->nameToLayer(node.Scalar()) : -1;
  if (layer < 0) return where.fail(node, fmt::format("there is no layer named '{}'", echo(node.Scalar())));
  return true;
}

namespace {

// A bare number is the mask's bits, while a number inside a list is a layer index: 3 sets the two
// lowest bits, but [3] selects layer 3. A single layer name must also stand in a list, since only
// Everything and Nothing are accepted as bare words.
bool readLayerMask(const YAML::Node& node, LayerMask& out, ValueContext& where) {
  if (node.IsScalar()) {
    long long number = 0;
    if (parseInt(node.Scalar(), number)) {
      // Checked before the cast to 32 unsigned bits, which would otherwise turn -1 into a full
      // mask.
      if (number < 0 || number > 0xFFFFFFFFll)
        return where.fail(node, fmt::format("{} is not a 32-bit layer mask", node.Scalar()));
      out.bits = static_cast<std::uint32_t>(number);
      return true;
    }
    if (node.Scalar() == "Everything") return out = LayerMask::all(), true;
    if (node.Scalar() == "Nothing") return out = LayerMask::none(), true;
  }
  if (node.IsNull()) return out = LayerMask::none(), true;
  if (!node.IsSequence()) {
    return where.fail(node, "expected a list of layers, a number, Everything or Nothing");
  }
  // Built in a local so that a bad layer halfway through the list leaves `out` as it was. Naming a
  // layer twice has no further effect.
  LayerMask mask;
  for (const YAML::Node& item : node) {
    int layer = 0;
    if (!readLayer(item, layer, where)) return false;
    mask = mask | LayerMask::of(layer);
  }
  out = mask;
  return true;
}

// Counts the single-character insertions, deletions and replacements that turn `a` into `b`,
// ignoring case. Swapped neighbours cost 2, so "Lyaer" is 2 away from "Layer", and "player" is 0
// away from "Player".
std::size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // One row stands in for the full table: before pass i, row[j] is the distance from the first i
    // - 1 characters of `a` to the first j of `b`. `diagonal` keeps the old value of row[j - 1],
    // which the pass has already overwritten when it is needed.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t up = row[j];
      // tolower is undefined for negative values other than EOF, and a char above 127 may be
      // negative, hence the casts.
      const bool same =
          std::tolower(static_cast<unsigned char>(a[i - 1])) == std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

}  // namespace

std::string suggest(std::string_view word, const std::vector<std::string>& candidates) {
  if (candidates.empty()) return "there is none to choose from";
  // The allowed distance grows with the word: 2 for words of up to 8 characters, 4 for one of 12.
  const std::size_t near = std::max<std::size_t>(2, word.size() / 3);
  const std::string* best = nullptr;
  std::size_t bestDistance = 0;
  for (const std::string& c : candidates) {
    // The distance is at least the difference in length, so a candidate too far by length alone
    // needs no table (a very long word would make each one slow).
    const std::size_t least = word.size() > c.size() ? word.size() - c.size() : c.size() - word.size();
    // Also skips a candidate whose length alone shows it cannot beat the best so far. On equal
    // distances the earlier candidate stays, so the order of `candidates` decides ties.
    if (least > near || (best && least >= bestDistance)) continue;
    const std::size_t d = editDistance(word, c);
    if (!best || d < bestDistance) best = &c, bestDistance = d;
  }
  // The best candidate may still be too far away, as the loop keeps the first one it measures
  // whatever its distance, so the limit is tested again here.
  if (best && bestDistance <= near) return fmt::format("did you mean '{}'?", *best);
  constexpr std::size_t kListed = 12;
  std::string list;
  for (std::size_t i = 0; i < candidates.size() && i < kListed; ++i) list += (i ? ", " : "") + candidates[i];
  if (candidates.size() > kListed) list += ", ...";
  return "expected one of: " + list;
}

// `at` must point to an object of exactly the type that `type` describes, because each case casts
// it without a check. The first switch returns for plain values and lists; only the four kinds
// that need a resolver leave it and go on to the second.
bool readValue(const YAML::Node& node, const FieldType& type, void* at, ValueContext& where) {
  switch (type.kind) {
    case FieldKind::Bool: {
      bool v = false;
      if (!node.IsScalar() || !YAML::convert<bool>::decode(node, v)) {
        return where.fail(node, fmt::format("expected true or false, found {}",
                                            node.IsScalar() ? "'" + echo(node.Scalar()) + "'" : kindWord(node)));
      }
      *static_cast<bool*>(at) = v;
      return true;
    }
    case FieldKind::Int: {
      long long v = 0;
      if (!node.IsScalar()) return where.fail(node, fmt::format("expected a whole number, found {}", kindWord(node)));
      if (!parseInt(node.Scalar(), v))
        return where.fail(node, fmt::format("'{}' is not a whole number", echo(node.Scalar())));
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        return where.fail(node, fmt::format("{} is out of the range of a whole number field", node.Scalar()));
      }
      *static_cast<int*>(at) = static_cast<int>(v);
      return true;
    }
    case FieldKind::Float: return readFloat(node, *static_cast<float*>(at), where);
    case FieldKind::Double: return readReal(node, *static_cast<double*>(at), where);
    case FieldKind::String:
      // An empty value or ~ clears the text. Other scalars are taken as written, so an unquoted 12
      // becomes the text "12".
      if (node.IsNull()) return static_cast<std::string*>(at)->clear(), true;
      if (!node.IsScalar()) return where.fail(node, fmt::format("expected text, found {}", kindWord(node)));
      *static_cast<std::string*>(at) = node.Scalar();
      return true;
    case FieldKind::Vector2: return readFloats<2>(node, &static_cast<Vec2*>(at)->x, where);
    case FieldKind::Vector3: return readFloats<3>(node, &static_cast<Vec3*>(at)->x, where);
    case FieldKind::Vector4: return readFloats<4>(node, &static_cast<Vec4*>(at)->x, where);
    case FieldKind::Color: return readColor(node, *static_cast<Color*>(at), where);
    case FieldKind::Enum: {
      // Read into an int first and stored through the type, so that the field's own storage is
      // touched only after the text has been accepted.
      int v = 0;
      if (!readEnum(node, *type.enumInfo, v, where)) return false;
      type.writeInt(at, v);
      return true;
    }
    case FieldKind::LayerMask: return readLayerMask(node, *static_cast<LayerMask*>(at), where);
    case FieldKind::List: {
      if (node.IsNull()) return type.resize(at, 0), true;
      if (!node.IsSequence()) return where.fail(node, fmt::format("expected a list, found {}", kindWord(node)));
      // Sized once before any element address is taken, since a later resize could move the
      // elements. The old length is not kept: a list of two in the file leaves two elements.
      type.resize(at, node.size());
      bool ok = true;
      // readValue stands to the left of && so that it runs even after an earlier element has
      // failed; swapped round, only the first bad element would be reported.
      for (std::size_t i = 0; i < node.size(); ++i) ok = readValue(node[i], *type.element, type.at(at, i), where) && ok;
      return ok;
    }
    case FieldKind::ObjectRef:
    case FieldKind::ComponentRef:
    case FieldKind::Asset:
    case FieldKind::Event: break;
  }
  // Reached only by references, assets and events. A context without a resolver refuses them here,
  // before the pointer is used below.
  if (!where.resolver) return where.fail(node, fmt::format("a {} cannot be given here", type.name));
  switch (type.kind) {
    case FieldKind::ObjectRef: return where.resolver->resolveObject(node, type, at, where);
    case FieldKind::ComponentRef: return where.resolver->resolveComponent(node, type, at, where);
    case FieldKind::Asset: return where.resolver->resolveAsset(node, type, at, where);
    case FieldKind::Event: return where.resolver->resolveEvent(node, *type.asEvent(at), where);
    default: return false;
  }
}

bool readArgument(const YAML::Node& node, const FieldType& type, Value& out, ValueContext& where) {
  // The value passed in serves to pick T, which has to match the field kind because readValue
  // casts the address to that type. `out` is assigned only after a successful read.
  auto as = [&]<class T>(T value) {
    if (!readValue(node, type, &value, where)) return false;
    out = value;
    return true;
  };
  switch (type.kind) {
    case FieldKind::Bool: return as(false);
    case FieldKind::Int: return as(0);
    case FieldKind::Float: return as(0.0f);
    case FieldKind::Double: return as(0.0);
    case FieldKind::String: return as(std::string());
    case FieldKind::Vector2: return as(Vec2(0.0f));
    case FieldKind::Vector3: return as(Vec3(0.0f));
    case FieldKind::Vector4: return as(Vec4(0.0f));
    case FieldKind::Color: return as(Color());
    default: return where.fail(node, fmt::format("a {} argument cannot be given in a scene file", type.name));
  }
}

// Keeps a reference to the context, which must outlive the reader. Nested readers can share one
// context because each change to its field name is undone after use.
MapReader::MapReader(const YAML::Node& node, ValueContext& where) : node_(node), where_(where) {}

// Does not mark the key as used, so a key that is only tested here is still reported by finish.
bool MapReader::has(std::string_view key) const {
  if (!node_.IsMap()) return false;
  for (const auto& kv : node_) {
    if (kv.first.Scalar() == key) return true;
  }
  return false;
}

YAML::Node MapReader::get(std::string_view key) {
  if (!node_.IsMap()) return YAML::Node(YAML::NodeType::Undefined);
  for (const auto& kv : node_) {
    if (kv.first.Scalar() == key) {
      // Marked as used even if its value later proves bad, so finish does not add an "unknown key"
      // problem on top. An absent key gives an undefined node, which `read` takes as "leave the
      // default alone".
      used_.insert(std::string(key));
      return kv.second;
    }
  }
  return YAML::Node(YAML::NodeType::Undefined);
}

// An absent key has no line of its own, so the problem points at the map that should hold it.
// Returns false so that `require` can pass the result straight on.
bool MapReader::missing(std::string_view key) {
  const std::string saved = where_.field;
  where_.field = std::string(key);
  where_.fail(node_, "this key is required");
  where_.field = saved;
  return false;
}

bool MapReader::readAs(std::string_view key, const YAML::Node& value, const FieldType& type, void* at) {
  const std::string saved = where_.field;
  // Extends the name for nested values: reading "size" while the context is at "shape" reports
  // "shape.size". The saved name is put back on success and failure alike, as the next key shares
  // the context.
  where_.field = saved.empty() ? std::string(key) : saved + "." + std::string(key);
  const bool ok = readValue(value, type, at, where_);
  where_.field = saved;
  return ok;
}

// Call it last, after `get` or `read` has been tried for each key the caller understands, because
// a key counts as unknown when it was never fetched. `known` only feeds the suggestion; listing a
// key there does not make it accepted.
bool MapReader::finish(const std::vector<std::string>& known) {
  if (!node_.IsMap()) return true;
  bool ok = true;
  for (const auto& kv : node_) {
    const std::string& key = kv.first.Scalar();
    if (used_.contains(key)) continue;
    const std::string saved = where_.field;
    where_.field = saved.empty() ? key : saved + "." + key;
    // Added directly and not through `fail`, so that the line is that of the key itself and the
    // loop goes on to report the remaining ones.
    where_.problems.add(
        {where_.file, lineOf(kv.first), where_.object, where_.field, "unknown key; " + suggest(key, known)});
    where_.field = saved;
    ok = false;
  }
  return ok;
}

}  // namespace fernway
