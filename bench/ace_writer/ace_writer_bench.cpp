// Compresses the contents of the real archives in the test data again and
// prints, per file set, our archive size beside the original archiver's and
// the speed, then the wall time of a non-solid archive written on two
// threads over one. Usage: ace_writer_bench [threads] [REPEATS]
// Speed is MB of original data per second of processor time of this thread,
// the best of REPEATS batches of writes (a batch lasts at least kMinBatch, so
// that small sets are not lost in the clock's noise). The sets are written on
// one thread (the calling one: threads = 1 starts no workers).
// Writes after the first in a process find the match finder's memory ready
// (as every file after the first of an archive does); the first archive of a
// process also pays for mapping it.
// The summary lines at the end: `writer-size <set> <level>: <ratio>` (ours over
// the original archive, at the level the original was made with),
// `writer-speed normal: <MB/s>` over the sets that hold only text, and
// `writer-threads nonsolid: <ratio>`.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "ace/archive.h"
#include "ace/decoder.h"
#include "ace/writer/archive_writer.h"
#include "bench_timing.h"

namespace fs = std::filesystem;
using namespace vesk::ace;

namespace {

struct Member {
  std::string name;
  std::vector<uint8_t> data;
  bool folder = false;
  uint32_t time = 0;
  uint32_t attributes = 0;
};

struct FileSet {
  std::string archive;
  bool solid = false;
  int quality = 0;          // what the original archiver used
  uint64_t volumeSize = 0;  // the original volume size, 0 for a single file
  uint64_t realSize = 0;    // all volumes
  std::vector<Member> members;
  uint64_t originalBytes = 0;
};

// Reads every member of a real archive into memory with the engine.
FileSet Load(const std::string& path) {
  FileSet set;
  set.archive = fs::path(path).filename().string();
  ArchiveReader reader(path);
  reader.Open();
  set.solid = reader.mainHeader().IsSolid();
  Decoder decoder;
  Entry entry;
  while (reader.Next(entry)) {
    Member m{entry.name, {}, entry.IsDirectory(), entry.time, entry.attributes};
    if (!m.folder) {
      set.quality = std::max<int>(set.quality, entry.quality);
      decoder.StartFile(reader.PackedData(), entry.method, entry.dictionaryBits, entry.originalSize, set.solid);
      m.data.resize(entry.originalSize);
      size_t got = 0;
      while (got < m.data.size()) {
        const size_t n = decoder.Read(m.data.data() + got, m.data.size() - got);
        if (n == 0) break;
        got += n;
      }
      set.originalBytes += m.data.size();
    }
    set.members.push_back(std::move(m));
  }
  const unsigned volumes = reader.volumesOpened();
  for (unsigned v = 0; v < std::max(volumes, 1u); ++v) set.realSize += fs::file_size(VolumeFileName(path, v));
  if (volumes > 1) set.volumeSize = fs::file_size(path);
  return set;
}

// Processor time of one batch, by which the speed is taken.
constexpr double kMinBatch = 0.05;

// Writes the set as an archive; returns its total size (all volumes).
uint64_t Write(const FileSet& set, int quality, const std::string& out) {
  WriterOptions options;
  options.quality = quality;
  options.threads = 1;
  options.solid = set.solid;
  options.volumeSize = set.volumeSize;
  ArchiveWriter writer;
  bool ok = writer.Create(out, options);
  for (const Member& m : set.members) {
    if (!ok) break;
    if (m.folder) {
      ok = writer.AddFolder(m.name, m.time, m.attributes);
    } else {
      ok = writer.BeginFile(m.name, m.time, m.attributes) && writer.Write(m.data.data(), m.data.size()) &&
           writer.EndFile();
    }
  }
  if (!ok || !writer.Close()) {
    std::fprintf(stderr, "writing %s failed: %s\n", set.archive.c_str(), writer.Error().c_str());
    std::exit(1);
  }
  uint64_t size = 0;
  for (const std::string& v : writer.Volumes()) size += fs::file_size(v);
  for (const std::string& v : writer.Volumes()) fs::remove(v);
  return size;
}

// 200 files of text and table-like binary data, 16 to 256 KiB each, the
// same on every run.
std::vector<Member> ManyFiles() {
  static const char* const kWords[] = {"install ", "the ", "release ", "volume ", "archive ", "folder ", "music\n",
                                       "light ",   "of ",  "size ",    "a ",      "with ",    "0x1F ",   "program.\n"};
  std::mt19937 rng(2024);
  std::vector<Member> files;
  for (int i = 0; i < 200; ++i) {
    Member m{"set/file" + std::to_string(i), {}, false, 0x58B163C5, kAttrArchive};
    const size_t size = 16384 + rng() % (240 * 1024);
    while (m.data.size() < size) {
      if (i % 3 == 2) {
        const uint32_t v = rng() % 4096;
        m.data.insert(m.data.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), 0, 0});
      } else {
        const char* w = kWords[rng() % std::size(kWords)];
        m.data.insert(m.data.end(), w, w + std::char_traits<char>::length(w));
      }
    }
    files.push_back(std::move(m));
  }
  return files;
}

// Wall time of writing the files as a non-solid archive at "normal".
double WriteSeconds(const std::vector<Member>& files, unsigned threads, const std::string& out) {
  WriterOptions options;
  options.threads = threads;
  const double start = vesk::bench::WallSeconds();
  ArchiveWriter writer;
  bool ok = writer.Create(out, options);
  for (const Member& m : files) {
    ok = ok && writer.BeginFile(m.name, m.time, m.attributes) && writer.Write(m.data.data(), m.data.size()) &&
         writer.EndFile();
  }
  if (!ok || !writer.Close()) {
    std::fprintf(stderr, "writing the thread test set failed: %s\n", writer.Error().c_str());
    std::exit(1);
  }
  const double seconds = vesk::bench::WallSeconds() - start;
  fs::remove(out);
  return seconds;
}

// writer-threads nonsolid: wall time with two threads over one thread.
void PrintThreadScaling(int repeats, const std::string& out) {
  const std::vector<Member> files = ManyFiles();
  double one = 1e30, two = 1e30;
  for (int r = 0; r < repeats; ++r) {
    one = std::min(one, WriteSeconds(files, 1, out));
    two = std::min(two, WriteSeconds(files, 2, out));
  }
  std::printf("writer-threads nonsolid: %.2f (%.3f s on one thread, %.3f s on two)\n", two / one, one, two);
}

}  // namespace

int main(int argc, char** argv) {
  // "threads [REPEATS]": only the thread scaling line.
  const bool threadsOnly = argc > 1 && std::string(argv[1]) == "threads";
  if (threadsOnly) {
    --argc;
    ++argv;
  }
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string dir = VESK_TESTDATA_DIR "/ace";
  const char* const archives[] = {"v1/onefile.ace", "v1/zdir.ace", "v1/multivolume.ace", "v2/dir2.ace"};
  const std::string out =
      (fs::temp_directory_path() / ("ace_writer_bench_" + std::to_string(::getpid()) + ".ace")).string();

  if (threadsOnly) {
    PrintThreadScaling(repeats, out);
    return 0;
  }
  static const char* const kNames[] = {"store", "fastest", "fast", "normal", "good", "best"};
  std::printf("%-18s %-8s %10s %10s %10s %8s %9s\n", "file set", "quality", "original", "real", "ours", "vs real",
              "MB/s");
  uint64_t normalBytes = 0, textBytes = 0;
  double normalSeconds = 0, textSeconds = 0;
  std::vector<std::string> sizeLines;
  for (const char* name : archives) {
    const FileSet set = Load(dir + "/" + name);
    for (int quality = 1; quality <= 5; ++quality) {
      double best = 1e30;
      uint64_t size = 0;
      for (int r = 0; r < repeats; ++r) {
        // Processor time of this thread: the figures stay meaningful
        // on a machine busy with other work.
        const double start = vesk::bench::ThreadSeconds();
        double seconds = 0;
        int writes = 0;
        do {
          size = Write(set, quality, out);
          ++writes;
          seconds = vesk::bench::ThreadSeconds() - start;
        } while (seconds < kMinBatch);
        best = std::min(best, seconds / writes);
      }
      if (quality == kQualityNormal) {
        normalBytes += set.originalBytes;
        normalSeconds += best;
        if (fs::path(name).parent_path() == "v1") {  // the v1 sets are text
          textBytes += set.originalBytes;
          textSeconds += best;
        }
      }
      if (quality == set.quality) {
        char line[160];
        std::snprintf(line, sizeof line, "writer-size %s %s: %.3f", fs::path(name).stem().c_str(), kNames[quality],
                      static_cast<double>(size) / static_cast<double>(set.realSize));
        sizeLines.push_back(line);
      }
      const double delta =
          100.0 * (static_cast<double>(size) - static_cast<double>(set.realSize)) / static_cast<double>(set.realSize);
      std::printf("%-18s %-8s %10llu %10llu %10llu %+7.1f%% %9.1f%s\n", fs::path(name).filename().c_str(),
                  kNames[quality], static_cast<unsigned long long>(set.originalBytes),
                  static_cast<unsigned long long>(set.realSize), static_cast<unsigned long long>(size), delta,
                  static_cast<double>(set.originalBytes) / best / 1e6,
                  quality == set.quality ? "   <- quality of the real archive" : "");
    }
  }
  std::printf("normal, all sets: %.1f MB/s\n", static_cast<double>(normalBytes) / normalSeconds / 1e6);
  for (const std::string& line : sizeLines) std::printf("%s\n", line.c_str());
  std::printf("writer-speed normal: %.1f (MB/s of processor time, one thread)\n",
              static_cast<double>(textBytes) / textSeconds / 1e6);
  PrintThreadScaling(repeats, out);
  return 0;
}
