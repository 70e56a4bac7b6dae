#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <list>
#include <optional>
#include <string>
#include <vector>

namespace fernway {

class Log;
struct NavGeometry;
struct NavMeshBuildSettings;

// Detour's mesh data kept by what it was built from, so that a scene's mesh is built once: in
// memory for the run, and, when given a folder, in one file per key that later runs read. A file
// whose header, size or checksum does not hold is not used (the mesh is built again and the file
// replaced); a folder that cannot be written leaves the cache in memory, said once.
class NavMeshCache {
 public:
  // Two 64-bit hashes with different seeds over the build settings and every vertex and index.
  using Key = std::array<std::uint64_t, 2>;
  using Data = std::vector<unsigned char>;

  static Key keyOf(const NavGeometry& geometry, const NavMeshBuildSettings& settings);
  static std::string fileName(const Key& key);

  // Where the files go; an empty path keeps the cache in memory only.
  void useFolder(std::filesystem::path folder);
  const std::filesystem::path& folder() const { return folder_; }

  // The data built for `key`, from memory or the folder; nothing when neither holds a sound copy.
  std::optional<Data> find(const Key& key, Log& log);
  void store(const Key& key, const Data& data, Log& log);

  // Meshes kept in memory; the least recently used goes first.
  static constexpr std::size_t kMemoryEntries = 16;
  // Files kept in the folder (a designer's every edit of a scene makes one); the oldest go first.
  static constexpr std::size_t kFilesKept = 32;

 private:
  struct Entry {
    Key key;
    Data data;
  };
  void remember(const Key& key, Data data);
  std::optional<Data> readFile(const Key& key, Log& log) const;
  void removeOldestFiles() const;

  std::list<Entry> memory_;
  std::filesystem::path folder_;
  bool writeFailureSaid_ = false;
};

}  // namespace fernway
