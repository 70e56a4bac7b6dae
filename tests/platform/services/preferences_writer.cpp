// Usage: preferences_writer STORE
// Each frame writes three keys with the frame's number and commits them, then reports the
// number on stdout once the commit is done. Runs until killed.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/services/preferences.hpp"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  fernway::Log log;
  log.addSink([](const fernway::LogEntry& e) { std::fprintf(stderr, "%s\n", e.message.c_str()); });
  auto store = fernway::openSqliteStore(argv[1], log);
  if (!store) return 3;
  fernway::Preferences preferences(std::move(store.value()));
  for (int frame = preferences.getInt("difficulty", 0) + 1;; ++frame) {
    preferences.setInt("difficulty", frame);
    preferences.setFloat("music-volume", static_cast<float>(frame));
    preferences.setString("Movement", std::to_string(frame));
    if (!preferences.commit(&log)) return 4;
    const std::string line = std::to_string(frame) + "\n";
    if (write(STDOUT_FILENO, line.data(), line.size()) < 0) return 5;
  }
}
