#pragma once
// The stored preferences: typed keys (int, float, string) that survive between runs. Reads take
// a default, also when the key holds another type. Writes land in memory at once and reach the
// file at the end of the frame, all of a frame's writes in one transaction, so a crash loses
// at most the frame in progress.

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/result.hpp"

namespace fernway {

using PreferenceValue = std::variant<int, float, std::string>;

// A change waiting to be committed: a value, or the key's removal.
struct PreferenceChange {
  std::string key;
  std::optional<PreferenceValue> value;
};

using PreferenceValues = std::map<std::string, PreferenceValue, std::less<>>;

// Why the store cannot be read or written just now. None of these is damage: the file is left
// where it is and tried again later.
enum class StoreFault { Full, Locked, ReadOnlyFolder, ReadOnlyFile, FolderInItsPlace, Other };

// The user's words for a fault: "the disk is full", ...
std::string_view describe(StoreFault fault);

struct StoreProblem {
  StoreFault fault = StoreFault::Other;
  std::string detail;  // the store's own words, for the log
};

// What a store could read. Values that are not `exact` were read past a lock or a failed
// write-ahead log (or not at all), so the latest commits may be missing from them.
struct StoreRead {
  PreferenceValues values;
  bool exact = true;
  std::optional<StoreProblem> problem;
};

// Where the preferences persist.
class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;
  virtual StoreRead load() = 0;
  // Applies the changes all together or not at all; the problem when none was applied.
  virtual std::optional<StoreProblem> commit(const std::vector<PreferenceChange>& changes) = 0;
  // Whether trying again is worth it yet, after a failure (cheap: asked at every frame's end).
  virtual bool due() const { return true; }
};

// An SQLite 3 file in write-ahead-log mode. Only a file SQLite reports as not a database or
// malformed (or that fails its quick check) is moved aside under a timestamped name (reported in
// `log`) and a fresh one made in its place; a locked, read-only or full store stays as it is and
// is tried again, no more often than every `reconnectEvery`. Never waits for a lock. Fails only when the folder for the
// store cannot be made.
Result<std::unique_ptr<PreferenceStore>> openSqliteStore(
    const std::filesystem::path& file, Log& log,
    std::chrono::milliseconds reconnectEvery = std::chrono::milliseconds(1000));

class Preferences : public EngineSystem {
 public:
  static constexpr ServiceId kService = ServiceId::Preferences;

  // In memory only (tests, and the fallback when no file can be opened).
  Preferences() = default;
  explicit Preferences(std::unique_ptr<PreferenceStore> store);
  // Commits what is pending.
  ~Preferences() override;

  // Persists from now on in `store`, whose values replace the ones in memory. What keeps it
  // from being read or written is said once in `log`.
  void useStore(std::unique_ptr<PreferenceStore> store, Log* log = nullptr);
  bool persistent() const { return store_ != nullptr; }
  // Whether the values are the store's own; false while it cannot be read, when writes wait.
  bool readFromStore() const { return exact_; }
  // What keeps the preferences from being saved now; empty while they are.
  const std::optional<StoreProblem>& problem() const { return problem_; }
  // Counts the problems reported so far (each is shown once).
  int problemsReported() const { return problemsReported_; }

  int getInt(std::string_view key, int defaultValue = 0) const;
  float getFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string getString(std::string_view key, std::string_view defaultValue = {}) const;
  bool hasKey(std::string_view key) const;
  std::vector<std::string> keys() const;

  void setInt(std::string_view key, int value) { set(key, value); }
  void setFloat(std::string_view key, float value) { set(key, value); }
  void setString(std::string_view key, std::string_view value) { set(key, std::string(value)); }
  void deleteKey(std::string_view key);

  // Writes the pending changes to the store; false (and the changes kept for the next try)
  // when the store refused them or could not be read yet. The engine calls it at the end of
  // every frame; a store that could not be read is read again first.
  bool commit(Log* log = nullptr);
  std::size_t pendingChanges() const { return pending_.size(); }

  void input(Engine& engine) override;
  void afterRender(Engine& engine) override;

 private:
  void set(std::string_view key, PreferenceValue value);
  const PreferenceValue* find(std::string_view key) const;
  void read(Log* log);
  void adopt(PreferenceValues stored, Log* log);
  void report(const StoreProblem& problem, Log* log);
  void recovered(Log* log);

  std::unique_ptr<PreferenceStore> store_;
  PreferenceValues values_;
  std::vector<PreferenceChange> pending_;
  bool exact_ = true;
  // The keys the store's values held when they were read inexactly.
  std::vector<std::string> knownKeys_;
  std::optional<StoreProblem> problem_;
  int problemsReported_ = 0;
};

}  // namespace fernway
