// Decoding speed per compression mode, in memory, on the fixture archives.
// Every member of an archive is decoded in order (solid archives need it);
// the time of each stretch of members of one mode is booked to that mode.
// Each round gives one figure per mode; printed is the median round with the
// spread (min-max) as `ace-decode <mode>: <MB/s> (<min>-<max>)` (MB = 10^6
// bytes of output). For scale, the text of the LZ77 (method 1) members is also
// compressed with zlib (level 6) and inflated: `ace-vs-zlib lz77: <ratio>` is
// our MB/s over zlib's on the same text, both timed as whole passes over the
// members, in turns within each round.
// `sizes SMALL.ace LARGE.ace`: each archive decoded as an extraction does it
// (a fresh decoder, every member in order), in turns; `ace-small-vs-large`
// is the small one's time per byte over the large one's.
// All times are processor time of this thread (bench/common/bench_timing.h).

#include "ace/archive.h"
#include "ace/decoder.h"
#include "bench_timing.h"

#include <zlib.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace vesk::ace;
using vesk::bench::ThreadSeconds;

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

struct Tally {
  double seconds = 0;
  uint64_t bytes = 0;
};

// The mode of every member, "" for stored ones (not counted), from a first
// decoding: the timed passes read the clock only where the mode changes.
std::vector<std::string> MemberModes(const Archive& a, Decoder& decoder, std::vector<uint8_t>& out) {
  std::vector<std::string> modes;
  for (const Member& m : a.members) {
    MemorySource source(m.packed);
    decoder.StartFile(source, m.method, m.dictionaryBits, m.originalSize, a.KeepsHistory(m));
    while (decoder.Read(out.data(), out.size())) {}
    modes.push_back(m.method == 0 ? "" : Category(m, decoder.modesSeen()));
  }
  return modes;
}

void DecodeOnce(const Archive& a, const std::vector<std::string>& modes, Decoder& decoder, std::vector<uint8_t>& out,
                std::map<std::string, Tally>& tally) {
  double start = ThreadSeconds();
  for (size_t k = 0; k < a.members.size(); ++k) {
    const Member& m = a.members[k];
    MemorySource source(m.packed);
    decoder.StartFile(source, m.method, m.dictionaryBits, m.originalSize, a.KeepsHistory(m));
    uint64_t total = 0;
    while (size_t n = decoder.Read(out.data(), out.size())) total += n;
    if (!modes[k].empty()) tally[modes[k]].bytes += total;
    if (k + 1 == a.members.size() || modes[k + 1] != modes[k]) {
      const double now = ThreadSeconds();
      if (!modes[k].empty()) tally[modes[k]].seconds += now - start;
      start = now;
    }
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
// solid archive needs; returns the LZ77 members' bytes.
uint64_t Lz77PassOnce(const std::vector<const Archive*>& lz77, Decoder& decoder, std::vector<uint8_t>& out) {
  uint64_t bytes = 0;
  for (const Archive* a : lz77) {
    for (const Member& m : a->members) {
      MemorySource source(m.packed);
      decoder.StartFile(source, m.method, m.dictionaryBits, m.originalSize, a->KeepsHistory(m));
      while (size_t n = decoder.Read(out.data(), out.size()))
        if (m.method == 1) bytes += n;
    }
  }
  return bytes;
}

uint64_t InflatePassOnce(const std::vector<ZlibText>& texts, std::vector<uint8_t>& out) {
  uint64_t bytes = 0;
  for (const ZlibText& z : texts) {
    if (out.size() < z.size) out.resize(z.size);
    uLongf size = z.size;
    if (uncompress(out.data(), &size, z.deflated.data(), uLong(z.deflated.size())) != Z_OK || size != z.size)
      std::abort();
    bytes += size;
  }
  return bytes;
}

// Every member of the archive, as an extraction decodes it: a decoder of its
// own, whose window starts empty. Returns the bytes decoded.
uint64_t ExtractOnce(const Archive& a, std::vector<uint8_t>& out) {
  Decoder decoder;
  uint64_t bytes = 0;
  for (const Member& m : a.members) {
    MemorySource source(m.packed);
    decoder.StartFile(source, m.method, m.dictionaryBits, m.originalSize, a.KeepsHistory(m));
    while (size_t n = decoder.Read(out.data(), out.size())) bytes += n;
  }
  return bytes;
}

int CompareSizes(const std::string& smallPath, const std::string& largePath, int rounds) {
  const Archive small = Load(smallPath), large = Load(largePath);
  std::vector<uint8_t> out(64 * 1024);
  const double smallBytes = double(ExtractOnce(small, out)), largeBytes = double(ExtractOnce(large, out));
  const vesk::bench::Comparison c =
      vesk::bench::Compare([&] { ExtractOnce(small, out); }, [&] { ExtractOnce(large, out); }, rounds, 0.25);
  std::printf("small %.0f bytes: %s MB/s\n", smallBytes, vesk::bench::Show(c.a.Rate(smallBytes / 1e6), "%.1f").c_str());
  std::printf("large %.0f bytes: %s MB/s\n", largeBytes, vesk::bench::Show(c.b.Rate(largeBytes / 1e6), "%.1f").c_str());
  std::printf("ace-small-vs-large: %s\n", vesk::bench::Show(c.ratio.Scaled(largeBytes / smallBytes)).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3 && std::string(argv[1]) == "sizes")
    return CompareSizes(argv[2], argv[3], argc > 4 ? std::max(1, std::atoi(argv[4])) : 7);
  const std::string root = std::string(VESK_TESTDATA_DIR) + "/ace/";
  std::vector<Archive> archives;
  for (const char* name : {"v1/onefile.ace", "v1/zdir.ace", "v1/multivolume.ace", "v2/dir2.ace"})
    archives.push_back(Load(root + name));
  std::vector<const Archive*> lz77Archives;
  for (const Archive& a : archives)
    if (std::any_of(a.members.begin(), a.members.end(), [](const Member& m) { return m.method == 1; }))
      lz77Archives.push_back(&a);
  std::vector<uint8_t> out(64 * 1024);
  Decoder decoder;

  // "profile PASSES": only our whole passes over the LZ77 archives, a fixed
  // amount of work for a profiler or an instruction counter to watch.
  if (argc > 2 && std::string(argv[1]) == "profile") {
    uint64_t bytes = 0;
    const double start = ThreadSeconds();
    for (int pass = std::atoi(argv[2]); pass > 0; --pass) bytes += Lz77PassOnce(lz77Archives, decoder, out);
    std::printf("ace-decode lz77-v1 whole passes: %.1f\n", double(bytes) / (ThreadSeconds() - start) / 1e6);
    return 0;
  }
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const double minSeconds = 0.25;  // per round and archive
  std::vector<std::vector<std::string>> modes;
  for (const Archive& a : archives) modes.push_back(MemberModes(a, decoder, out));
  std::map<std::string, std::vector<double>> rates;
  for (int r = 0; r < rounds; ++r) {
    std::map<std::string, Tally> tally;
    for (size_t k = 0; k < archives.size(); ++k) {
      const double start = ThreadSeconds();
      do {
        DecodeOnce(archives[k], modes[k], decoder, out, tally);
      } while (ThreadSeconds() - start < minSeconds);
    }
    for (const auto& [mode, t] : tally) rates[mode].push_back(double(t.bytes) / t.seconds / 1e6);
  }
  std::printf("thread processor time, %d rounds, median (min-max)\n", rounds);
  for (const char* mode : {"lz77-v1", "blocked-lz77", "exe", "sound", "delta", "pic"})
    if (rates.count(mode))
      std::printf("ace-decode %s: %s\n", mode, vesk::bench::Show(vesk::bench::SpreadOf(rates[mode]), "%.1f").c_str());

  const std::vector<ZlibText> zlibTexts = DeflateLz77Text(archives);
  std::vector<uint8_t> inflated;
  const double lz77Bytes = double(Lz77PassOnce(lz77Archives, decoder, out)) / 1e6;
  const vesk::bench::Comparison c =
      vesk::bench::Compare([&] { InflatePassOnce(zlibTexts, inflated); },
                           [&] { Lz77PassOnce(lz77Archives, decoder, out); }, 3 * rounds, minSeconds);
  std::printf("ace-decode lz77-v1 whole passes: %s\n", vesk::bench::Show(c.b.Rate(lz77Bytes), "%.1f").c_str());
  std::printf("zlib-inflate lz77 text: %s\n", vesk::bench::Show(c.a.Rate(lz77Bytes), "%.1f").c_str());
  std::printf("ace-vs-zlib lz77: %s\n", vesk::bench::Show(c.ratio).c_str());
  return 0;
}
