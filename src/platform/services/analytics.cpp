/*
 * Turns usage events into JSON lines and appends them to a size-limited file. The calling thread
 * stamps and formats an event, then adds its line to pending_ under the mutex; the writer thread
 * swaps that buffer out and writes it with the mutex released. A failed write leaves its text in
 * memory for a timed retry, and afterRender logs the change of state. Until writeTo succeeds there
 * is no thread, and events collect in sent_ instead.
 */
#include "platform/services/analytics.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>

#include <fmt/format.h>

#include "platform/services/preferences.hpp"
#include "platform/services/private_files.hpp"

namespace fernway {

namespace {

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      fmt::format_to(std::back_inserter(out), "\\u{:04x}", u);
    } else {
      out += c;
    }
  }
  out += '"';
}

// JSON has no NaN or infinity.
void appendJsonNumber(std::string& out, double value) {
  if (std::isfinite(value)) {
    fmt::format_to(std::back_inserter(out), "{}", value);
  } else {
    out += "null";
  }
}

// Removes whole lines from `from` on until `text` is within `bound` bytes (or no line is left to
// remove); the number removed.
std::int64_t dropOldestLines(std::string& text, std::size_t from, std::size_t bound) {
  // With "aa\nbb\ncc\n" (9 bytes), from 0 and bound 4, the cut moves to 3 and then 6, leaving
  // "cc\n" and returning 2. The text is erased once, after the loop.
  std::size_t cut = from;
  std::int64_t removed = 0;
  while (text.size() - (cut - from) > bound) {
    const std::size_t end = text.find('\n', cut);
    if (end == std::string::npos) break;
    cut = end + 1;
    ++removed;
  }
  text.erase(from, cut - from);
  return removed;
}

double secondsSinceEpoch() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string toJsonLine(const AnalyticsEvent& event) {
  std::string out;
  appendJsonLine(out, event);
  return out;
}

void appendJsonLine(std::string& out, const AnalyticsEvent& event) {
  out += "{\"event\":";
  appendJsonString(out, event.name);
  out += ",\"parameters\":{";
  for (std::size_t i = 0; i < event.parameters.size(); ++i) {
    if (i) out += ',';
    appendJsonString(out, event.parameters[i].first);
    out += ':';
    appendJsonNumber(out, static_cast<double>(event.parameters[i].second));
  }
  out += "},\"time\":";
  // The doubled brace at the end is fmt's escape for a single one, closing the object.
  fmt::format_to(std::back_inserter(out), "{:.3f},\"session\":{}}}", event.time, event.session);
}

Analytics::~Analytics() {
  if (!writer_.joinable()) return;
  {
    // Set under the mutex, so the writer cannot miss it between testing its condition and going to
    // sleep.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  // The writer tries once more to write what is left before it ends; if that fails, the rest is
  // lost.
  writer_.join();
}

Result<void> Analytics::writeTo(const std::filesystem::path& file, Preferences& preferences, AnalyticsLimits limits) {
  if (writer_.joinable()) return Failure{"the analytics client already writes to a file"};
  if (file.has_parent_path()) {
    if (auto folder = makePrivateFolders(file.parent_path()); !folder) {
      return Failure{fmt::format("cannot open '{}' for appending: {}", file.string(), folder.error())};
    }
  }
  auto opened = openPrivateForAppend(file);
  if (!opened) return Failure{opened.error()};
  const int fd = opened.value();
  struct stat st {};
  // What earlier runs left in the file counts towards the rotation size.
  fileBytes_ = ::fstat(fd, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
  file_ = file;
  limits_ = limits;
  // Reached only once the file is open, so a failed call uses up no session number. The first
  // session is 1.
  session_ = static_cast<std::int64_t>(preferences.getInt(kSessionKey, 0)) + 1;
  preferences.setInt(kSessionKey, static_cast<int>(session_));
  // Started last: the writer reads file_, limits_ and fileBytes_ without the lock, so they must be
  // set before it exists. It also takes over closing fd.
  writer_ = std::thread([this, fd] { writerLoop(fd); });
  return {};
}

void Analytics::startEvent(std::string name) {
  // An event started earlier but not ended is discarded here.
  building_.name = std::move(name);
  building_.parameters.clear();
  started_ = true;
}

void Analytics::addParameter(std::string key, float value) {
  if (started_) building_.parameters.emplace_back(std::move(key), value);
}

void Analytics::endEvent() {
  if (!started_) return;
  started_ = false;
  send(building_);
}

void Analytics::sendEvent(std::string name) {
  single_.name = std::move(name);
  single_.parameters.clear();
  send(single_);
}

void Analytics::send(AnalyticsEvent& event) {
  // The time is that of sending, not of startEvent.
  event.time = secondsSinceEpoch();
  event.session = session_;
  if (!writer_.joinable()) {
    sent_.push_back(event);
    return;
  }
  // Formatted before locking, to keep the locked part short. line_, building_ and single_ have no
  // lock, so events must be sent from one thread.
  line_.clear();
  appendJsonLine(line_, event);
  {
    std::lock_guard lock(mutex_);
    pending_ += line_;
    pending_ += '\n';
    // While the writer cannot write, what waits for it is bounded here too.
    if (!writeError_.empty()) dropped_ += dropOldestLines(pending_, 0, limits_.waitingBytes);
  }
  wake_.notify_one();
}

void Analytics::flush() {
  if (!writer_.joinable()) return;
  std::unique_lock lock(mutex_);
  // A standing write error also ends the wait; otherwise a full disk would block the caller until
  // it had room.
  drained_.wait(lock, [this] { return !writing_ && (pending_.empty() || !writeError_.empty()); });
}

std::int64_t Analytics::dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

void Analytics::afterRender(Engine& engine) {
  if (!writer_.joinable()) return;
  std::unique_lock lock(mutex_);
  // Goes on only when the writer's state differs from the one last logged, so each change is
  // logged once.
  if (writeError_.empty() == !errorSaid_) return;
  errorSaid_ = !writeError_.empty();
  if (errorSaid_) {
    const std::string message = fmt::format(
        "Usage events cannot be written to '{}' ({}); up to {} KB of them wait in memory and are "
        "written when they can be",
        file_.string(), writeError_, limits_.waitingBytes / 1024);
    // The message needed the lock for writeError_; logging does not, and would hold up the writer.
    lock.unlock();
    engine.log().error(message);
  } else {
    // Counts every event dropped since the client was made, not just in this outage.
    const std::int64_t dropped = dropped_;
    lock.unlock();
    engine.log().info(dropped > 0 ? fmt::format("Usage events are written to '{}' again ({} could not be kept)",
                                                file_.string(), dropped)
                                  : fmt::format("Usage events are written to '{}' again", file_.string()));
  }
}

void Analytics::writerLoop(int fd) {
  std::unique_lock lock(mutex_);
  while (true) {
    const auto due = [this] { return stop_ || (!pending_.empty() && writeError_.empty()); };
    if (writeError_.empty()) {
      wake_.wait(lock, due);
    } else {
      // After a failure new events do not wake the writer; only stop_ or the end of retryEvery
      // does, so a full disk is not tried again for every event.
      wake_.wait_for(lock, limits_.retryEvery, [this] { return stop_; });
    }
    // The two buffers trade places; after a failure what was sent since follows what waits.
    if (beingWritten_.empty()) {
      beingWritten_.swap(pending_);
    } else {
      beingWritten_ += pending_;
      pending_.clear();
    }
    // Set under the same lock as the swap, so flush cannot find pending_ empty while the write
    // still looks idle.
    writing_ = true;
    lock.unlock();
    const bool written = writeTaken(fd);
    lock.lock();
    writing_ = false;
    if (written) {
      writeError_.clear();
    } else {
      keepWithinBound();
    }
    drained_.notify_all();
    // When stopping, lines that arrived during a successful write get another round; a failed
    // write ends the loop.
    if (stop_ && (pending_.empty() || !written)) break;
  }
  lock.unlock();
  if (fd >= 0) ::close(fd);
}

bool Analytics::writeTaken(int& fd) {
  std::size_t done = 0;
  std::string error;
  // With a limit of 1048576, a file of 1048000 bytes and 1000 to write, the sum of 1049000 rotates
  // first. An empty file is not rotated, so a batch above the limit is still written.
  while (done < beingWritten_.size()) {
    // Rotated only between whole lines, so that every file holds whole events.
    if (fileBytes_ > 0 && fileBytes_ + (beingWritten_.size() - done) > limits_.fileBytes &&
        (done == 0 ? true : beingWritten_[done - 1] == '\n')) {
      rotate(fd);
    }
    if (fd < 0) {
      error = "the file cannot be opened again";
      break;
    }
    const ssize_t n = ::write(fd, beingWritten_.data() + done, beingWritten_.size() - done);
    // A signal interrupted the call before it wrote anything, so it is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? std::strerror(errno) : "nothing written";
      break;
    }
    // write may take only part of the data; the loop goes on from there.
    done += static_cast<std::size_t>(n);
    fileBytes_ += static_cast<std::size_t>(n);
  }
  // Done after an error too, so that a retry does not repeat bytes already in the file.
  beingWritten_.erase(0, done);
  if (error.empty()) return true;
  // writerLoop released the mutex for this call, and send, flush and afterRender read writeError_
  // under it.
  std::lock_guard lock(mutex_);
  writeError_ = error;
  return false;
}

void Analytics::rotate(int& fd) {
  namespace fs = std::filesystem;
  std::error_code ec;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;  // a device or pipe is never rotated
  const auto numbered = [this](int n) {
    fs::path p = file_;
    p += "." + std::to_string(n);
    return p;
  };
  // Works from the oldest down so that each name is free before it is reused: with keptFiles 2, .2
  // is removed, .1 becomes .2 and the file becomes .1. Errors are ignored, as early on the
  // numbered files do not exist yet.
  fs::remove(numbered(limits_.keptFiles), ec);
  for (int n = limits_.keptFiles - 1; n >= 1; --n) fs::rename(numbered(n), numbered(n + 1), ec);
  if (limits_.keptFiles >= 1) {
    fs::rename(file_, numbered(1), ec);
  } else {
    fs::remove(file_, ec);
  }
  ::close(fd);
  // The old descriptor would follow the renamed file, so the path is opened again.
  auto reopened = openPrivateForAppend(file_);
  fd = reopened ? reopened.value() : -1;
  fileBytes_ = 0;
}

// Oldest whole lines go first; a line begun in the file keeps its rest.
void Analytics::keepWithinBound() {
  // With "rest\nb\nc\n" and a bound of 7, "rest" stays, "b" goes and 7 bytes remain. Called with
  // the mutex held, which dropped_ needs.
  const std::size_t firstEnd = beingWritten_.find('\n');
  dropped_ += dropOldestLines(beingWritten_, firstEnd == std::string::npos ? 0 : firstEnd + 1, limits_.waitingBytes);
}

}  // namespace fernway
