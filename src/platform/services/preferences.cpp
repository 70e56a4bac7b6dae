/*
 * Holds typed preferences in a map and carries changes over to an SQLite file in batches. Reads
 * are answered from the map alone. A set or delete changes the map and queues the change, and
 * commit() hands the queue to the store in order, as one transaction. Commits run from the two
 * engine hooks, before a store is replaced and on destruction. Opening a store checks the file's
 * contents first; an existing file that fails is renamed and the opening is tried once more.
 */
#include "platform/services/preferences.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <system_error>

#include <fmt/format.h>
#include <sqlite3.h>

namespace fernway {

namespace {

// These numbers are stored in the type column, so changing one would alter how existing files are
// read.
enum class StoredType { Int = 0, Float = 1, String = 2 };

// Owns the connection and two prepared statements. prepare() has to succeed before commit() is
// used, since commit() runs those statements.
class SqliteStore : public PreferenceStore {
 public:
  explicit SqliteStore(sqlite3* db) : db_(db) {}
  ~SqliteStore() override {
    // Statements go before the connection, because sqlite3_close refuses to close while any are
    // left. Finalizing null does nothing, so this also works when prepare() was never reached.
    sqlite3_finalize(upsert_);
    sqlite3_finalize(remove_);
    sqlite3_close(db_);
  }
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  Result<void> prepare() {
    // One statement serves new and existing keys. It replaces the type together with the value, so
    // a key can change from int to string.
    if (sqlite3_prepare_v2(db_,
                           "INSERT INTO preferences(key, type, value) VALUES (?1, ?2, ?3) "
                           "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                           -1, &upsert_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "DELETE FROM preferences WHERE key = ?1", -1, &remove_, nullptr) != SQLITE_OK) {
      return Failure{sqlite3_errmsg(db_)};
    }
    return {};
  }

  std::map<std::string, PreferenceValue, std::less<>> loadAll() override {
    std::map<std::string, PreferenceValue, std::less<>> out;
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, type, value FROM preferences", -1, &select, nullptr) != SQLITE_OK) {
      return out;
    }
    while (sqlite3_step(select) == SQLITE_ROW) {
      const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
      if (!key) continue;
      switch (static_cast<StoredType>(sqlite3_column_int(select, 1))) {
        case StoredType::Int: out[key] = sqlite3_column_int(select, 2); break;
        case StoredType::Float: out[key] = static_cast<float>(sqlite3_column_double(select, 2)); break;
        case StoredType::String: {
          // The text belongs to SQLite and is valid only until the next step, so it is copied into
          // a string of its own.
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 2));
          out[key] = std::string(text ? text : "");
          break;
        }
        default: break;  // a type this build does not know reads as missing
      }
    }
    sqlite3_finalize(select);
    return out;
  }

  Result<void> commit(const std::vector<PreferenceChange>& changes) override {
    // IMMEDIATE takes the write lock at the start, so a competing writer is met here, before any
    // change has been applied.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
      return Failure{sqlite3_errmsg(db_)};
    for (const PreferenceChange& c : changes) {
      if (!apply(c)) {
        // The message is copied first, because the rollback is another call on the same connection
        // and would replace it.
        std::string message = sqlite3_errmsg(db_);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return Failure{std::move(message)};
      }
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      std::string message = sqlite3_errmsg(db_);
      // A failed COMMIT can leave the transaction open, and the BEGIN of the next try would then
      // be refused.
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return Failure{std::move(message)};
    }
    return {};
  }

 private:
  // Keys and values are bound as parameters, never written into the statement.
  bool apply(const PreferenceChange& c) {
    // A change with a value runs the upsert and one without runs the delete; both take the key as
    // parameter 1.
    sqlite3_stmt* s = c.value ? upsert_ : remove_;
    sqlite3_reset(s);
    // Resetting a statement keeps its old bindings, so they are cleared separately.
    sqlite3_clear_bindings(s);
    sqlite3_bind_text(s, 1, c.key.data(), static_cast<int>(c.key.size()), SQLITE_TRANSIENT);
    if (c.value) {
      if (const int* i = std::get_if<int>(&*c.value)) {
        sqlite3_bind_int(s, 2, static_cast<int>(StoredType::Int));
        sqlite3_bind_int(s, 3, *i);
      } else if (const float* f = std::get_if<float>(&*c.value)) {
        sqlite3_bind_int(s, 2, static_cast<int>(StoredType::Float));
        // Every float fits a double exactly, so loadAll() gets the same float back when it narrows
        // the number.
        sqlite3_bind_double(s, 3, static_cast<double>(*f));
      } else {
        const std::string& text = std::get<std::string>(*c.value);
        sqlite3_bind_int(s, 2, static_cast<int>(StoredType::String));
        sqlite3_bind_text(s, 3, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      }
    }
    // Neither statement returns rows, so success is SQLITE_DONE. Deleting a key that has no row
    // also ends that way.
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE;
  }

  sqlite3* db_;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* remove_ = nullptr;
};

// Opens `file` as a preference store, creating it when missing; the failure says why not.
Result<std::unique_ptr<SqliteStore>> tryOpen(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  auto store = std::make_unique<SqliteStore>(db);  // closes db on every path out
  // The handle is null only when SQLite could not allocate it; the text then has to come from the
  // result code.
  if (rc != SQLITE_OK) return Failure{db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
  // A lock held by another connection is waited for up to 200 milliseconds before a call fails as
  // busy.
  sqlite3_busy_timeout(db, 200);
  // WAL with NORMAL sync: a commit is an append to the log, no flush to disk, and it survives
  // the process being killed (only a power loss can take the last commits).
  const char* setup =
      "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
      "CREATE TABLE IF NOT EXISTS preferences(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);";
  if (sqlite3_exec(db, setup, nullptr, nullptr, nullptr) != SQLITE_OK) return Failure{sqlite3_errmsg(db)};
  sqlite3_stmt* check = nullptr;
  std::string verdict;
  // A file can open and accept the setup while pages further in are damaged. The check answers
  // with the single row "ok" when it finds nothing wrong, and otherwise its first row becomes the
  // failure text.
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK)
    return Failure{sqlite3_errmsg(db)};
  if (sqlite3_step(check) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    verdict = text ? text : "";
  } else {
    verdict = sqlite3_errmsg(db);
  }
  sqlite3_finalize(check);
  if (verdict != "ok") return Failure{verdict};
  // Comes after the setup because the statements compile only when the table exists.
  if (auto prepared = store->prepare(); !prepared) return Failure{prepared.error()};
  return std::unique_ptr<SqliteStore>(std::move(store));
}

std::string timestamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  // Gives 16 characters in UTC: eight date digits, T, six time digits and Z. There are no colons
  // or spaces, as the text becomes part of a file name.
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

// Moves the file and its write-ahead log aside; the name of the moved file.
std::filesystem::path moveAside(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  const std::string stamp = timestamp();
  fs::path aside = file;
  aside += ".damaged-" + stamp;
  // A second file moved within the same second gets "-2" after the stamp, the next "-3", so an
  // earlier one is not overwritten.
  for (int n = 2; fs::exists(aside); ++n) {
    aside = file;
    aside += fmt::format(".damaged-{}-{}", stamp, n);
  }
  std::error_code ec;
  fs::rename(file, aside, ec);
  // SQLite finds these files by adding the suffix to the database's name. Moving them under the
  // matching name keeps commits that are still only in the log with their database, and keeps the
  // old log away from the fresh one.
  for (const char* suffix : {"-wal", "-shm"}) {
    fs::path side = file;
    side += suffix;
    if (!fs::exists(side, ec)) continue;
    fs::path sideAside = aside;
    sideAside += suffix;
    fs::rename(side, sideAside, ec);
  }
  return aside;
}

}  // namespace

Result<std::unique_ptr<PreferenceStore>> openSqliteStore(const std::filesystem::path& file, Log& log) {
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  auto opened = tryOpen(file);
  if (opened) return std::unique_ptr<PreferenceStore>(std::move(opened.value()));
  // With no file at the path, the failure lay in creating one, so there is nothing to move aside.
  if (!std::filesystem::exists(file, ec)) {
    return Failure{fmt::format("cannot create the preference store '{}': {}", file.string(), opened.error())};
  }
  // The failed attempt destroyed its store on return, so its connection is closed before the file
  // is renamed.
  const std::filesystem::path aside = moveAside(file);
  log.error(fmt::format("The preference store '{}' is damaged ({}); it was moved to '{}' and a fresh one started",
                        file.string(), opened.error(), aside.string()));
  auto fresh = tryOpen(file);
  if (!fresh) return Failure{fmt::format("cannot create the preference store '{}': {}", file.string(), fresh.error())};
  return std::unique_ptr<PreferenceStore>(std::move(fresh.value()));
}

Preferences::Preferences(std::unique_ptr<PreferenceStore> store) { useStore(std::move(store)); }

Preferences::~Preferences() { commit(); }

void Preferences::useStore(std::unique_ptr<PreferenceStore> store) {
  // Has to run before store_ changes, so that queued changes go to the store they were made under.
  // Without a store they are dropped, and the loaded values replace those in memory.
  commit();
  store_ = std::move(store);
  pending_.clear();
  values_ = store_ ? store_->loadAll() : decltype(values_){};
}

const PreferenceValue* Preferences::find(std::string_view key) const {
  // The map's std::less<> comparator lets a string_view be looked up without building a string.
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

int Preferences::getInt(std::string_view key, int defaultValue) const {
  const PreferenceValue* v = find(key);
  // get_if gives null for another type and nothing is converted: getInt on a key holding the float
  // 2.0 returns the default.
  const int* i = v ? std::get_if<int>(v) : nullptr;
  return i ? *i : defaultValue;
}

float Preferences::getFloat(std::string_view key, float defaultValue) const {
  const PreferenceValue* v = find(key);
  const float* f = v ? std::get_if<float>(v) : nullptr;
  return f ? *f : defaultValue;
}

std::string Preferences::getString(std::string_view key, std::string_view defaultValue) const {
  const PreferenceValue* v = find(key);
  const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
  return s ? *s : std::string(defaultValue);
}

bool Preferences::hasKey(std::string_view key) const { return find(key) != nullptr; }

std::vector<std::string> Preferences::keys() const {
  std::vector<std::string> out;
  for (const auto& [key, value] : values_) out.push_back(key);
  return out;
}

void Preferences::set(std::string_view key, PreferenceValue value) {
  values_.insert_or_assign(std::string(key), value);
  // Repeated writes are not merged. Setting a key to 1 and then 2 queues both, and the order of
  // the queue makes 2 the stored value.
  pending_.push_back({std::string(key), std::move(value)});
}

void Preferences::deleteKey(std::string_view key) {
  auto it = values_.find(key);
  // A key that is not there queues no change, so deleting it again costs no transaction.
  if (it == values_.end()) return;
  values_.erase(it);
  pending_.push_back({std::string(key), std::nullopt});
}

bool Preferences::commit(Log* log) {
  if (!store_) {
    // Nothing will ever take these changes, so the queue is emptied to keep it from growing; this
    // counts as success.
    pending_.clear();
    return true;
  }
  // Frames without writes end here and start no transaction.
  if (pending_.empty()) return true;
  if (auto done = store_->commit(pending_); !done) {
    // Kept in memory and tried again next frame; reported once until a commit succeeds.
    if (log && !commitFailureReported_) log->error("The preferences could not be saved: " + done.error());
    commitFailureReported_ = true;
    return false;
  }
  commitFailureReported_ = false;
  pending_.clear();
  return true;
}

// Writes made after the last commit (in the teardown of the frame just ended) go out here.
void Preferences::input(Engine& engine) { commit(&engine.log()); }
void Preferences::afterRender(Engine& engine) { commit(&engine.log()); }

}  // namespace fernway
