#include "platform/services/preferences.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <system_error>

#include <fmt/format.h>
#include <sqlite3.h>

#include "platform/services/private_files.hpp"

namespace fernway {

namespace {

namespace fs = std::filesystem;

// These numbers are stored in the type column, so changing one would alter how existing files are
// read.
enum class StoredType { Int = 0, Float = 1, String = 2 };

// The one table of the store.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS preferences(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);";

bool damaged(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// What keeps `file` from being used, from SQLite's code and the system's error behind it.
StoreProblem problemOf(int code, int systemError, const std::string& message, const fs::path& file) {
  const std::string detail = fmt::format("'{}': {}", file.string(), message);
  const int primary = code & 0xff;
  std::error_code ec;
  // SQLite keeps the system's error for some failures only; a write or a growth of the shared
  // index that failed without one is a full disk (or a file-size limit) in practice.
  const bool spaceRefused = (code == SQLITE_IOERR_WRITE || code == SQLITE_IOERR_SHMSIZE) && systemError == 0;
  if (primary == SQLITE_FULL || systemError == ENOSPC || systemError == EFBIG || systemError == EDQUOT ||
      spaceRefused) {
    return {StoreFault::Full, detail};
  }
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return {StoreFault::Locked, detail};
  if (fs::is_directory(file, ec)) return {StoreFault::FolderInItsPlace, detail};
  // access() answers a read-only mount truthfully for root too.
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (::access(folder.c_str(), W_OK) != 0) return {StoreFault::ReadOnlyFolder, detail};
  if (primary == SQLITE_READONLY || (fs::exists(file, ec) && ::access(file.c_str(), W_OK) != 0)) {
    return {StoreFault::ReadOnlyFile, detail};
  }
  return {StoreFault::Other, detail};
}

StoreProblem problemOf(sqlite3* db, int code, const fs::path& file) {
  return problemOf(code, db ? sqlite3_system_errno(db) : 0, db ? sqlite3_errmsg(db) : sqlite3_errstr(code), file);
}

// A file: URI for `file`, for opening it with query parameters.
std::string fileUri(const fs::path& file) {
  std::string uri = "file:";
  for (const unsigned char c : fs::absolute(file).string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += fmt::format("%{:02X}", c);
    }
  }
  return uri;
}

// Reads every row of the table; false when the rows cannot be read.
bool readRows(sqlite3* db, PreferenceValues& out) {
  sqlite3_stmt* select = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM preferences", -1, &select, nullptr) != SQLITE_OK) {
    return false;
  }
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
    if (!key) continue;
    switch (static_cast<StoredType>(sqlite3_column_int(select, 1))) {
      case StoredType::Int: out[key] = sqlite3_column_int(select, 2); break;
      case StoredType::Float: out[key] = static_cast<float>(sqlite3_column_double(select, 2)); break;
      case StoredType::String: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 2));
        out[key] = std::string(text ? text : "");
        break;
      }
      default: break;  // a type this build does not know reads as missing
    }
  }
  sqlite3_finalize(select);
  return rc == SQLITE_DONE;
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

// Moves the file and its write-ahead log aside; the name of the moved file, or why not.
Result<fs::path> moveAside(const fs::path& file) {
  const std::string stamp = timestamp();
  fs::path aside = file;
  aside += ".damaged-" + stamp;
  std::error_code ec;
  for (int n = 2; fs::exists(aside, ec); ++n) {
    aside = file;
    aside += fmt::format(".damaged-{}-{}", stamp, n);
  }
  fs::rename(file, aside, ec);
  if (ec) return Failure{ec.message()};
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

class SqliteStore : public PreferenceStore {
 public:
  SqliteStore(fs::path file, Log& log, std::chrono::milliseconds reconnectEvery)
      : file_(std::move(file)), log_(log), reconnectEvery_(reconnectEvery) {}
  ~SqliteStore() override { disconnect(); }
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  StoreRead load() override {
    StoreRead read;
    if (auto problem = connect()) {
      read.exact = false;
      read.problem = std::move(problem);
    } else if (!readRows(db_, read.values)) {
      read.exact = false;
      read.problem = problemOf(db_, sqlite3_extended_errcode(db_), file_);
      read.values.clear();
      disconnect();
    }
    // Read past the fault once: later reads only matter when they are exact.
    if (!read.exact && !readPast_) {
      readPast_ = true;
      readPast(read.values);
    }
    return read;
  }

  std::optional<StoreProblem> commit(const std::vector<PreferenceChange>& changes) override {
    if (auto problem = connect()) return problem;
    if (auto problem = transaction(changes)) {
      lastFailure_ = std::chrono::steady_clock::now();
      // A lock passes by itself; anything else may need a new connection (a file made
      // writable again is still read-only to the connection that found it so).
      if (problem->fault != StoreFault::Locked) disconnect();
      return problem;
    }
    return std::nullopt;
  }

  bool due() const override {
    const auto now = std::chrono::steady_clock::now();
    return now - lastFailure_ >= reconnectEvery_ && (!lastProblem_ || now - lastAttempt_ >= reconnectEvery_);
  }

  // Connects now, or says why not (a failed attempt is repeated only after reconnectEvery).
  std::optional<StoreProblem> connect() {
    if (db_) return std::nullopt;
    const auto now = std::chrono::steady_clock::now();
    if (lastProblem_ && now - lastAttempt_ < reconnectEvery_) return lastProblem_;
    lastAttempt_ = now;
    lastProblem_ = tryConnect();
    if (lastProblem_ && damaged_) {
      damaged_ = false;
      if (auto aside = moveAside(file_)) {
        log_.error(
            fmt::format("The preference store '{}' is damaged ({}); it was moved to '{}' and a fresh one started",
                        file_.string(), lastProblem_->detail, aside.value().string()));
        lastProblem_ = tryConnect();
      } else {
        log_.error(fmt::format("The preference store '{}' is damaged ({}) and cannot be moved aside ({})",
                               file_.string(), lastProblem_->detail, aside.error()));
      }
    }
    return lastProblem_;
  }

 private:
  std::optional<StoreProblem> tryConnect() {
    damaged_ = false;
    createPrivateFile(file_);  // SQLite gives its -wal and -shm files the store's own mode
    const int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    // WAL with NORMAL sync: a commit is an append to the log, no flush to disk, and it survives
    // the process being killed (only a power loss can take the last commits). No busy timeout:
    // a lock held elsewhere is tried again at a later frame, never waited for.
    if (const int setup =
            sqlite3_exec(db_, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr);
        setup != SQLITE_OK) {
      return fail(sqlite3_extended_errcode(db_));
    }
    // A store that can only be read needs no table made: one that has none reads as empty.
    if (sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK &&
        (sqlite3_extended_errcode(db_) & 0xff) != SQLITE_READONLY) {
      return fail(sqlite3_extended_errcode(db_));
    }
    sqlite3_stmt* check = nullptr;
    if (const int prc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr); prc != SQLITE_OK) {
      return fail(sqlite3_extended_errcode(db_));
    }
    std::string verdict;
    const int step = sqlite3_step(check);
    if (step == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
      verdict = text ? text : "";
    }
    sqlite3_finalize(check);
    if (step != SQLITE_ROW) return fail(sqlite3_extended_errcode(db_));
    if (verdict != "ok") {
      disconnect();
      damaged_ = true;
      return StoreProblem{StoreFault::Other, fmt::format("'{}': {}", file_.string(), verdict)};
    }
    if (sqlite3_prepare_v2(db_,
                           "INSERT INTO preferences(key, type, value) VALUES (?1, ?2, ?3) "
                           "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                           -1, &upsert_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "DELETE FROM preferences WHERE key = ?1", -1, &remove_, nullptr) != SQLITE_OK) {
      // A read-only store without the table: nothing to read, and writes wait.
      return fail(sqlite3_extended_errcode(db_));
    }
    return std::nullopt;
  }

  StoreProblem fail(int code) {
    StoreProblem problem = problemOf(db_, code, file_);
    damaged_ = damaged(code);
    disconnect();
    return problem;
  }

  void disconnect() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(remove_);
    upsert_ = remove_ = nullptr;
    sqlite3_close(db_);
    db_ = nullptr;
  }

  // The main file alone, as it is, without locks or the write-ahead log: what can be read of a
  // store that is locked, or whose log cannot be opened (a full disk, a read-only folder).
  void readPast(PreferenceValues& out) const {
    sqlite3* db = nullptr;
    const std::string uri = fileUri(file_) + "?immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK &&
        !readRows(db, out)) {
      out.clear();
    }
    sqlite3_close(db);
  }

  std::optional<StoreProblem> transaction(const std::vector<PreferenceChange>& changes) {
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return rollback();
    for (const PreferenceChange& c : changes) {
      if (!apply(c)) return rollback();
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return rollback();
    return std::nullopt;
  }

  StoreProblem rollback() {
    StoreProblem problem = problemOf(db_, sqlite3_extended_errcode(db_), file_);
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return problem;
  }

  // Keys and values are bound as parameters, never written into the statement.
  bool apply(const PreferenceChange& c) {
    sqlite3_stmt* s = c.value ? upsert_ : remove_;
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    sqlite3_bind_text(s, 1, c.key.data(), static_cast<int>(c.key.size()), SQLITE_TRANSIENT);
    if (c.value) {
      if (const int* i = std::get_if<int>(&*c.value)) {
        sqlite3_bind_int(s, 2, static_cast<int>(StoredType::Int));
        sqlite3_bind_int(s, 3, *i);
      } else if (const float* f = std::get_if<float>(&*c.value)) {
        sqlite3_bind_int(s, 2, static_cast<int>(StoredType::Float));
        sqlite3_bind_double(s, 3, static_cast<double>(*f));
      } else {
        const std::string& text = std::get<std::string>(*c.value);
        sqlite3_bind_int(s, 2, static_cast<int>(StoredType::String));
        sqlite3_bind_text(s, 3, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      }
    }
    const int rc = sqlite3_step(s);
    const bool done = rc == SQLITE_DONE;
    if (!done) sqlite3_reset(s);  // keeps the step's error for the caller's message
    return done;
  }

  fs::path file_;
  Log& log_;
  std::chrono::milliseconds reconnectEvery_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* remove_ = nullptr;
  std::chrono::steady_clock::time_point lastAttempt_{}, lastFailure_{};
  std::optional<StoreProblem> lastProblem_;
  bool damaged_ = false;
  bool readPast_ = false;
};

}  // namespace

std::string_view describe(StoreFault fault) {
  switch (fault) {
    case StoreFault::Full: return "the disk is full";
    case StoreFault::Locked: return "another program is using the settings file";
    case StoreFault::ReadOnlyFolder: return "the settings folder is read-only";
    case StoreFault::ReadOnlyFile: return "the settings file is read-only";
    case StoreFault::FolderInItsPlace: return "a folder stands where the settings file should be";
    case StoreFault::Other: break;
  }
  return "the settings file cannot be written";
}

Result<std::unique_ptr<PreferenceStore>> openSqliteStore(const fs::path& file, Log& log,
                                                         std::chrono::milliseconds reconnectEvery) {
  if (file.has_parent_path()) {
    if (auto folder = makePrivateFolders(file.parent_path()); !folder) {
      return Failure{fmt::format("cannot create the preference store '{}': {}", file.string(), folder.error())};
    }
  }
  auto store = std::make_unique<SqliteStore>(file, log, reconnectEvery);
  store->connect();  // a damaged file is set aside now, before anything reads it
  return std::unique_ptr<PreferenceStore>(std::move(store));
}

Preferences::Preferences(std::unique_ptr<PreferenceStore> store) { useStore(std::move(store)); }

Preferences::~Preferences() { commit(); }

void Preferences::useStore(std::unique_ptr<PreferenceStore> store, Log* log) {
  commit();
  store_ = std::move(store);
  pending_.clear();
  values_.clear();
  knownKeys_.clear();
  exact_ = true;
  problem_.reset();
  if (!store_) return;
  StoreRead stored = store_->load();
  if (stored.exact) {
    values_ = std::move(stored.values);
    return;
  }
  // What could be read stands in for the store until it can be read exactly.
  exact_ = false;
  if (stored.problem) report(*stored.problem, log);
  for (const auto& [key, value] : stored.values) knownKeys_.push_back(key);
  values_ = std::move(stored.values);
}

void Preferences::read(Log* log) {
  StoreRead stored = store_->load();
  if (stored.exact) {
    adopt(std::move(stored.values), log);
  } else if (stored.problem) {
    report(*stored.problem, log);
  }
}

// The store's values take over. A change made while its key seemed missing (a default written
// because the store could not be read) does not replace a value the store holds.
void Preferences::adopt(PreferenceValues stored, Log* log) {
  std::vector<std::string> kept;
  std::erase_if(pending_, [&](const PreferenceChange& c) {
    const bool known = std::find(knownKeys_.begin(), knownKeys_.end(), c.key) != knownKeys_.end();
    if (known || !stored.contains(c.key)) return false;
    if (std::find(kept.begin(), kept.end(), c.key) == kept.end()) kept.push_back(c.key);
    return true;
  });
  values_ = std::move(stored);
  for (const PreferenceChange& c : pending_) {
    if (c.value) {
      values_.insert_or_assign(c.key, *c.value);
    } else {
      values_.erase(c.key);
    }
  }
  exact_ = true;
  knownKeys_.clear();
  if (!kept.empty() && log) {
    std::string names;
    for (const std::string& k : kept) names += (names.empty() ? "" : ", ") + ("'" + k + "'");
    log->info("The preference store can be read now; its stored " + names +
              " kept over what this run wrote while it could not be read");
  }
}

void Preferences::report(const StoreProblem& problem, Log* log) {
  if (problem_ && problem_->fault == problem.fault) return;
  problem_ = problem;
  ++problemsReported_;
  if (log) {
    log->error(
        fmt::format("The preferences cannot be saved: {} ({}); they are kept for this run and saved when "
                    "it becomes possible",
                    describe(problem.fault), problem.detail));
  }
}

void Preferences::recovered(Log* log) {
  if (!problem_) return;
  problem_.reset();
  if (log) log->info("The preference store can be used again: the preferences are saved");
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
    pending_.clear();
    return true;
  }
  // After a failure the store is tried again only when it is due, which costs a frame nothing.
  if (problem_ && !store_->due()) return false;
  if (!exact_) read(log);
  // Nothing is written over a store that could not be read: it may hold newer values.
  if (!exact_) return pending_.empty();
  if (pending_.empty()) {
    recovered(log);
    return true;
  }
  if (auto problem = store_->commit(pending_)) {
    report(*problem, log);
    return false;
  }
  pending_.clear();
  recovered(log);
  return true;
}

// Writes made after the last commit (in the teardown of the frame just ended) go out here.
void Preferences::input(Engine& engine) { commit(&engine.log()); }
void Preferences::afterRender(Engine& engine) { commit(&engine.log()); }

}  // namespace fernway
