/*
 * Keeps the bytes of navigation meshes under a 128-bit key hashed from the geometry and the build
 * settings. A lookup tries the list in memory, then the file named after the key, and a file that
 * passes its checks joins the list. Storing goes to the list first and then to the folder, after
 * which surplus files are removed. Both ways share the file header, which ties the bytes to a
 * format, a Detour version, a key and a checksum.
 */
#include "platform/nav/nav_mesh_cache.hpp"

#include <DetourNavMesh.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "platform/core/log.hpp"
#include "platform/nav/nav_mesh.hpp"

namespace fernway {

namespace {

constexpr char kMagic[8] = {'F', 'W', 'N', 'A', 'V', 'M', 'S', 'H'};
// Raised whenever what is stored or how it is built changes, so older files miss.
constexpr std::uint32_t kFormat = 1;
// A scene's mesh is a few hundred kilobytes; a file far larger is not one of ours.
constexpr std::uint64_t kMostBytes = std::uint64_t{256} << 20;

// Written and read as raw memory, so the order and width of the fields are the file format: 48
// bytes without padding, in the machine's own byte order.
struct FileHeader {
  char magic[8];
  std::uint32_t format;
  std::uint32_t detourVersion;
  std::uint64_t key[2];
  std::uint64_t size;
  std::uint64_t checksum;
};

// A word-at-a-time multiply-xorshift hash: fast over the megabyte of a large terrain, and two
// seeds give the key 128 bits.
class Hasher {
 public:
  explicit Hasher(std::uint64_t seed) : h_(seed) {}
  // Takes eight bytes at a time, then one last word for the rest: 12 bytes make one full word and
  // a tail of four. Bytes split differently over several calls hash differently. Copying with
  // memcpy lets the input have any alignment.
  void add(const void* bytes, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (; size >= 8; p += 8, size -= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      mix(word);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, p, size);
    // At most seven bytes are left, so on a little-endian machine the top byte is free for their
    // number. It tells a short tail from the same tail with zeros after it.
    mix(tail ^ (std::uint64_t{size} << 56));
  }
  // Scrambles a copy of the state, so taking the value does not disturb the hash.
  std::uint64_t value() const {
    std::uint64_t h = h_;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
  }

 private:
  void mix(std::uint64_t word) {
    word *= 0x87c37b91114253d5ull;
    word = (word << 31) | (word >> 33);
    h_ ^= word * 0x4cf5ad432745937full;
    h_ = ((h_ << 27) | (h_ >> 37)) * 5 + 0x52dce729;
  }
  std::uint64_t h_;
};

std::uint64_t checksumOf(const NavMeshCache::Data& data) {
  Hasher hasher(0x9e3779b97f4a7c15ull);
  hasher.add(data.data(), data.size());
  return hasher.value();
}

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
constexpr std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// Detour reads a tile by the counts in its header and trusts them; they must describe exactly
// the bytes there are.
bool isWholeDetourTile(const NavMeshCache::Data& data) {
  if (data.size() < sizeof(dtMeshHeader)) return false;
  dtMeshHeader h;
  std::memcpy(&h, data.data(), sizeof h);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return false;
  const int counts[] = {h.vertCount,       h.polyCount,      h.maxLinkCount, h.detailMeshCount,
                        h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
  // Checked before the counts become sizes: a negative one would turn into a huge size_t, and the
  // upper bound keeps the products below far from overflow.
  for (int count : counts) {
    if (count < 0 || count > (1 << 24)) return false;
  }
  const auto n = [](int count) { return static_cast<std::size_t>(count); };
  const std::size_t expected = align4(sizeof(dtMeshHeader)) + align4(sizeof(float) * 3 * n(h.vertCount)) +
                               align4(sizeof(dtPoly) * n(h.polyCount)) + align4(sizeof(dtLink) * n(h.maxLinkCount)) +
                               align4(sizeof(dtPolyDetail) * n(h.detailMeshCount)) +
                               align4(sizeof(float) * 3 * n(h.detailVertCount)) + align4(4 * n(h.detailTriCount)) +
                               align4(sizeof(dtBVNode) * n(h.bvNodeCount)) +
                               align4(sizeof(dtOffMeshConnection) * n(h.offMeshConCount));
  // Both too few and too many bytes are refused. As an example of one section, 5 vertices take 5 *
  // 3 * 4 = 60 bytes.
  return expected == data.size();
}

}  // namespace

// Runs the same input through two seeds. The floats and indices are hashed as raw bytes, so the
// same triangles in another order get another key.
NavMeshCache::Key NavMeshCache::keyOf(const NavGeometry& geometry, const NavMeshBuildSettings& settings) {
  Key key{};
  const std::uint64_t seeds[2] = {0x243f6a8885a308d3ull, 0x13198a2e03707344ull};
  for (std::size_t i = 0; i < key.size(); ++i) {
    Hasher hasher(seeds[i]);
    hasher.add(&kFormat, sizeof kFormat);
    const float build[] = {settings.agentRadius,   settings.agentHeight, settings.agentMaxClimb,
                           settings.agentMaxSlope, settings.cellSize,    settings.cellHeight};
    hasher.add(build, sizeof build);
    // The counts go in ahead of the contents, so the border between vertices and indices is part
    // of the key.
    const std::uint64_t sizes[] = {geometry.vertices.size(), geometry.triangles.size()};
    hasher.add(sizes, sizeof sizes);
    hasher.add(geometry.vertices.data(), geometry.vertices.size() * sizeof(Vec3));
    hasher.add(geometry.triangles.data(), geometry.triangles.size() * sizeof(int));
    key[i] = hasher.value();
  }
  return key;
}

// Each half is padded to 16 digits; without that, the halves 1 and 23 would give the same name as
// 12 and 3.
std::string NavMeshCache::fileName(const Key& key) { return fmt::format("{:016x}{:016x}.navmesh", key[0], key[1]); }

// A new folder gets its own chance to report a failed write. Meshes already in memory stay.
void NavMeshCache::useFolder(std::filesystem::path folder) {
  folder_ = std::move(folder);
  writeFailureSaid_ = false;
}

std::optional<NavMeshCache::Data> NavMeshCache::find(const Key& key, Log& log) {
  for (auto it = memory_.begin(); it != memory_.end(); ++it) {
    if (it->key != key) continue;
    // Moves the entry to the front without copying its bytes, which keeps the list in order of
    // last use.
    memory_.splice(memory_.begin(), memory_, it);
    return memory_.front().data;
  }
  std::optional<Data> read = readFile(key, log);
  if (read) remember(key, *read);
  return read;
}

void NavMeshCache::remember(const Key& key, Data data) {
  // The newest entry stands in front and the back is the one unused for longest, so a 17th entry
  // pushes that one out.
  memory_.push_front(Entry{key, std::move(data)});
  if (memory_.size() > kMemoryEntries) memory_.pop_back();
}

std::optional<NavMeshCache::Data> NavMeshCache::readFile(const Key& key, Log& log) const {
  if (folder_.empty()) return std::nullopt;
  const std::filesystem::path path = folder_ / fileName(key);
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  FileHeader header{};
  Data data;
  // The order matters: the header is matched and its size bounded before that size is used to
  // allocate, and the checksum is compared before the counts in the tile are looked at.
  const bool sound = [&] {
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return false;
    if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.format != kFormat ||
        header.detourVersion != DT_NAVMESH_VERSION || header.key[0] != key[0] || header.key[1] != key[1] ||
        header.size > kMostBytes) {
      return false;
    }
    data.resize(static_cast<std::size_t>(header.size));
    if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()))) return false;
    // Nothing may follow the mesh.
    if (in.peek() != std::char_traits<char>::eof()) return false;
    return checksumOf(data) == header.checksum && isWholeDetourTile(data);
  }();
  if (sound) return data;
  log.info(fmt::format("Navigation mesh cache: '{}' is damaged; the mesh is built again", path.string()));
  return std::nullopt;
}

void NavMeshCache::removeOldestFiles() const {
  std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
    // A file still being written ends in ".part" and a number, so it is neither counted nor
    // removed here.
    if (entry.path().extension() != ".navmesh" || !entry.is_regular_file(error)) continue;
    files.emplace_back(entry.last_write_time(error), entry.path());
  }
  if (files.size() <= kFilesKept) return;
  std::sort(files.begin(), files.end());
  // With 40 files and 32 kept, indices 0 to 7 go. Age is the time of writing; reading a file does
  // not renew it.
  for (std::size_t i = 0; i + kFilesKept < files.size(); ++i) std::filesystem::remove(files[i].second, error);
}

void NavMeshCache::store(const Key& key, const Data& data, Log& log) {
  // Memory comes first, so the mesh is kept for this run even when the file cannot be written.
  remember(key, data);
  if (folder_.empty()) return;
  const std::filesystem::path path = folder_ / fileName(key);
  // Written beside the file and renamed over it, so a reader never sees half a file.
  const std::filesystem::path part = path.string() + fmt::format(".part{}", ::getpid());
  FileHeader header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.format = kFormat;
  header.detourVersion = DT_NAVMESH_VERSION;
  header.key[0] = key[0];
  header.key[1] = key[1];
  header.size = data.size();
  header.checksum = checksumOf(data);
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  bool written = !error;
  if (written) {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // Closing flushes the stream, so a full disk shows in its state before the rename can replace
    // a good file.
    out.close();
    written = static_cast<bool>(out);
    if (written) std::filesystem::rename(part, path, error);
    written = written && !error;
  }
  if (written) {
    removeOldestFiles();
    return;
  }
  // A failed write or rename may leave the partial file behind.
  std::filesystem::remove(part, error);
  if (writeFailureSaid_) return;
  writeFailureSaid_ = true;
  log.info(
      fmt::format("Navigation mesh cache: cannot write to '{}'; meshes are kept for this run only", folder_.string()));
}

}  // namespace fernway
