#pragma once
// The stored preferences: typed keys (int, float, string) that survive between runs. Reads take
// a default, also when the key holds another type. Writes land in memory at once and reach the
// file at the end of the frame, all of a frame's writes in one transaction, so a crash loses
// at most the frame in progress.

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

// Where the preferences persist.
class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;
  virtual std::map<std::string, PreferenceValue, std::less<>> loadAll() = 0;
  // Applies the changes all together or not at all.
  virtual Result<void> commit(const std::vector<PreferenceChange>& changes) = 0;
};

// An SQLite 3 file in write-ahead-log mode. A file that cannot be read as a preference store is
// moved aside under a timestamped name (reported in `log`) and a fresh one is made in its place.
// Fails only when no store can be made at the path at all.
Result<std::unique_ptr<PreferenceStore>> openSqliteStore(const std::filesystem::path& file, Log& log);

class Preferences : public EngineSystem {
 public:
  static constexpr ServiceId kService = ServiceId::Preferences;

  // In memory only (tests, and the fallback when no file can be opened).
  Preferences() = default;
  explicit Preferences(std::unique_ptr<PreferenceStore> store);
  // Commits what is pending.
  ~Preferences() override;

  // Persists from now on in `store`, whose values replace the ones in memory.
  void useStore(std::unique_ptr<PreferenceStore> store);
  bool persistent() const { return store_ != nullptr; }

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
  // when the store refused them. The engine calls it at the end of every frame.
  bool commit(Log* log = nullptr);
  std::size_t pendingChanges() const { return pending_.size(); }

  void input(Engine& engine) override;
  void afterRender(Engine& engine) override;

 private:
  void set(std::string_view key, PreferenceValue value);
  const PreferenceValue* find(std::string_view key) const;

  std::unique_ptr<PreferenceStore> store_;
  std::map<std::string, PreferenceValue, std::less<>> values_;
  std::vector<PreferenceChange> pending_;
  bool commitFailureReported_ = false;
};

}  // namespace fernway
