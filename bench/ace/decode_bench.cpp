// Decoding speed per compression mode, in memory, on the fixture archives.
// Every member of an archive is decoded in order (solid archives need it);
// the time of each member is booked to the mode it uses. Rounds repeat until
// the figures are stable; the median round is printed per mode as
// `ace-decode <mode>: <MB/s>` (MB = 10^6 bytes of output). For scale, the
// text of the LZ77 (method 1) members is also compressed with zlib (level 6)
// and inflated in the same rounds: `ace-vs-zlib lz77: <ratio>` is our MB/s
// over zlib's on the same text, both timed as whole passes over the members
// in this thread's CPU time.

#include "ace/archive.h"
#include "ace/decoder.h"

#include <zlib.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

using namespace vesk::ace;

namespace {

struct Member {
  uint8_t method;
  unsigned dictionaryBits;
  uint64_t originalSize;
  std::vector<uint8_t> packed;
};

struct Archive {
  bool solid;
  std::vector<Member> members;

  // A solid archive's members see the ones before them; its first member,
  // like every member of another archive, starts without history (the
  // decoder is reused across archives and passes).
  bool KeepsHistory(const Member& m) const { return solid && &m != &members.front(); }
};

// The same text as the LZ77 members decode to, deflated by zlib.
struct ZlibText {
  std::vector<uint8_t> deflated;
  uLong size = 0;
};

Archive Load(const std::string& path) {
  ArchiveReader reader(path);
  reader.Open();
  Archive a{reader.mainHeader().IsSolid(), {}};
  Entry e;
  while (reader.Next(e)) {
    if (e.IsDirectory() || e.IsEncrypted()) continue;
    Member m{e.method, e.dictionaryBits, e.originalSize, {}};
    uint8_t buffer[65536];
    while (size_t n = reader.PackedData().Read(buffer, sizeof buffer))
      m.packed.insert(m.packed.end(), buffer, buffer + n);
    a.members.push_back(std::move(m));
  }
  return a;
}

std::string Category(const Member& m, unsigned modes) {
  if (m.method == 1) return "lz77-v1";
  if (modes & (1u << unsigned(BlockMode::Exe))) return "exe";
  if (modes & 0x78u) return "sound";
  if (modes & (1u << unsigned(BlockMode::Delta))) return "delta";
  if (modes & (1u << unsigned(BlockMode::Pic))) return "pic";
  return "blocked-lz77";
}

// Per member: monotonic wall time, read through the vDSO. The thread's CPU
// clock is a system call (a microsecond or two in a virtual machine), as long
// as decoding a small member; read around every member it would be booked to
// every member's time. The median round keeps the moments other processes
// run out of the per-mode figures.
double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Per pass over many members: this thread's CPU time, which other processes
// on a shared machine do not inflate.
double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Tally {
  double seconds = 0;
  uint64_t bytes = 0;
};

void DecodeOnce(const Archive& a, Decoder& decoder, std::vector<uint8_t>& out, std::map<std::string, Tally>& tally) {
  for (const Member& m : a.members) {
    MemorySource source(m.packed);
    const double start = WallSeconds();
    decoder.StartFile(source, m.method, m.dictionaryBits, m.originalSize, a.KeepsHistory(m));
    uint64_t total = 0;
    while (size_t n = decoder.Read(out.data(), out.size())) total += n;
    const double s = WallSeconds() - start;
    if (m.method == 0) continue;
    Tally& t = tally[Category(m, decoder.modesSeen())];
    t.seconds += s;
    t.bytes += total;
  }
}

// Decoded text of every LZ77 (method 1) member, each deflated on its own.
std::vector<ZlibText> DeflateLz77Text(const std::vector<Archive>& archives) {
  std::vector<ZlibText> texts;
  std::vector<uint8_t> out(64 * 1024);
  for (const Archive& a : archives) {
    Decoder decoder;
    for (const Member& m : a.members) {
      MemorySource source(m.packed);
      decoder.StartFile(source, m.method, m.dictionaryBits, m.originalSize, a.KeepsHistory(m));
      std::vector<uint8_t> text;
      while (size_t n = decoder.Read(out.data(), out.size())) text.insert(text.end(), out.data(), out.data() + n);
      if (m.method != 1 || text.empty()) continue;
      ZlibText z;
      z.size = uLong(text.size());
      uLongf packed = compressBound(z.size);
      z.deflated.resize(packed);
      if (compress2(z.deflated.data(), &packed, text.data(), z.size, 6) != Z_OK) std::abort();
      z.deflated.resize(packed);
      texts.push_back(std::move(z));
    }
  }
  return texts;
}

// One pass over the LZ77 (method 1) archives, all members in order as a
// solid archive needs; only the LZ77 members' bytes count.
void Lz77PassOnce(const std::vector<const Archive*>& lz77, Decoder& decoder, std::vector<uint8_t>& out, Tally& tally) {
  const double start = CpuSeconds();
  for (const Archive* a : lz77) {
    for (const Member& m : a->members) {
      MemorySource source(m.packed);
      decoder.StartFile(source, m.method, m.dictionaryBits, m.originalSize, a->KeepsHistory(m));
      while (size_t n = decoder.Read(out.data(), out.size()))
        if (m.method == 1) tally.bytes += n;
    }
  }
  tally.seconds += CpuSeconds() - start;
}

void InflatePassOnce(const std::vector<ZlibText>& texts, std::vector<uint8_t>& out, Tally& tally) {
  const double start = CpuSeconds();
  for (const ZlibText& z : texts) {
    if (out.size() < z.size) out.resize(z.size);
    uLongf size = z.size;
    if (uncompress(out.data(), &size, z.deflated.data(), uLong(z.deflated.size())) != Z_OK || size != z.size)
      std::abort();
    tally.bytes += size;
  }
  tally.seconds += CpuSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string root = std::string(VESK_TESTDATA_DIR) + "/ace/";
  std::vector<Archive> archives;
  for (const char* name : {"v1/onefile.ace", "v1/zdir.ace", "v1/multivolume.ace", "v2/dir2.ace"})
    archives.push_back(Load(root + name));

  // "profile PASSES": only our whole passes over the LZ77 archives, a fixed
  // amount of work for a profiler or an instruction counter to watch.
  if (argc > 2 && std::string(argv[1]) == "profile") {
    std::vector<const Archive*> lz77;
    for (const Archive& a : archives)
      if (a.members.front().method == 1) lz77.push_back(&a);
    std::vector<uint8_t> out(64 * 1024);
    Decoder decoder;
    Tally t;
    for (int pass = std::atoi(argv[2]); pass > 0; --pass) Lz77PassOnce(lz77, decoder, out, t);
    std::printf("ace-decode lz77-v1 whole passes: %.1f\n", double(t.bytes) / t.seconds / 1e6);
    return 0;
  }
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const double minSeconds = 0.25;  // per round and archive
  std::map<std::string, std::vector<double>> rates;
  std::vector<uint8_t> out(64 * 1024);
  Decoder decoder;
  const std::vector<ZlibText> zlibTexts = DeflateLz77Text(archives);
  std::vector<uint8_t> inflated;
  std::vector<const Archive*> lz77Archives;
  for (const Archive& a : archives)
    if (std::any_of(a.members.begin(), a.members.end(), [](const Member& m) { return m.method == 1; }))
      lz77Archives.push_back(&a);
  for (int r = 0; r < rounds; ++r) {
    std::map<std::string, Tally> tally;
    for (const Archive& a : archives) {
      const double start = WallSeconds();
      do {
        DecodeOnce(a, decoder, out, tally);
      } while (WallSeconds() - start < minSeconds);
    }
    for (int pass = 0; pass < 3; ++pass) {
      Tally ours, zlib;
      double start = CpuSeconds();
      do {
        Lz77PassOnce(lz77Archives, decoder, out, ours);
      } while (CpuSeconds() - start < minSeconds);
      start = CpuSeconds();
      do {
        InflatePassOnce(zlibTexts, inflated, zlib);
      } while (CpuSeconds() - start < minSeconds);
      rates["pass lz77-v1"].push_back(double(ours.bytes) / ours.seconds / 1e6);
      rates["pass zlib"].push_back(double(zlib.bytes) / zlib.seconds / 1e6);
    }
    for (const auto& [mode, t] : tally) rates[mode].push_back(double(t.bytes) / t.seconds / 1e6);
  }
  for (auto& [mode, list] : rates) {
    std::sort(list.begin(), list.end());
    std::printf("%-14s rounds %zu  min %.1f  max %.1f MB/s\n", mode.c_str(), list.size(), list.front(), list.back());
  }
  auto median = [&](const char* mode) {
    const auto it = rates.find(mode);
    return it == rates.end() ? 0.0 : it->second[it->second.size() / 2];
  };
  for (const char* mode : {"lz77-v1", "blocked-lz77", "exe", "sound"})
    if (rates.count(mode)) std::printf("ace-decode %s: %.1f\n", mode, median(mode));
  std::printf("ace-decode lz77-v1 whole passes: %.1f\n", median("pass lz77-v1"));
  std::printf("zlib-inflate lz77 text: %.1f\n", median("pass zlib"));
  std::printf("ace-vs-zlib lz77: %.2f\n", median("pass lz77-v1") / median("pass zlib"));
  return 0;
}
