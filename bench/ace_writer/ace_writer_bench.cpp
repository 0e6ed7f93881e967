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
// Beside the real archives, sets of the shapes a release holds are made at
// run time (repetitive text, this program's source tree, a tar of the
// system's C headers, the system's programs, pictures, sound, files that are
// compressed already, zeros) and written at every level.
// The summary lines at the end: `writer-size <set> <level>: <ratio>` (ours over
// the original archive, at the level the original was made with),
// `writer-speed normal: <MB/s>` over the sets that hold only text,
// `writer-monotone: <ratio>` (the largest size of a level over the level
// below it, over all sets), `writer-speed best worst-set` and `writer-speed
// best text` (the real text sets), `writer-threads nonsolid: <ratio>` and
// `writer-threads best-single-file: <ratio>` (wall time on two threads over
// one). `ace_writer_bench export DIR` writes the made sets to DIR, one folder
// each, for frontier.sh.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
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

std::vector<uint8_t> ReadWhole(const fs::path& path, size_t limit) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> data;
  char buffer[65536];
  while (in && data.size() < limit) {
    in.read(buffer, static_cast<std::streamsize>(std::min(sizeof buffer, limit - data.size())));
    data.insert(data.end(), buffer, buffer + in.gcount());
  }
  return data;
}

// Regular files under `root` (names sorted, so every run sees the same set)
// that `take` accepts, until `budget` bytes are collected.
template <typename Take>
std::vector<Member> FilesUnder(const fs::path& root, uint64_t budget, Take&& take) {
  std::vector<fs::path> paths;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    std::error_code kindError;
    if (it->is_regular_file(kindError) && !it->is_symlink(kindError)) paths.push_back(it->path());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<Member> files;
  uint64_t total = 0;
  for (const fs::path& path : paths) {
    if (total >= budget) break;
    std::error_code sizeError;
    const uint64_t size = fs::file_size(path, sizeError);
    if (sizeError || size == 0 || !take(path, size)) continue;
    Member m{fs::relative(path, root).string(), ReadWhole(path, budget - total), false, 0x58B163C5, kAttrArchive};
    total += m.data.size();
    files.push_back(std::move(m));
  }
  return files;
}

FileSet MadeSet(const std::string& name, std::vector<Member> members) {
  FileSet set;
  set.archive = name;
  set.members = std::move(members);
  for (const Member& m : set.members) set.originalBytes += m.data.size();
  return set;
}

Member OneFile(const std::string& name, std::vector<uint8_t> data) {
  return Member{name, std::move(data), false, 0x58B163C5, kAttrArchive};
}

// A tar stream of the files (ustar headers: name, size, checksum), as a
// release of sources would be packed.
std::vector<uint8_t> Tar(const std::vector<Member>& files, size_t limit) {
  std::vector<uint8_t> tar;
  for (const Member& m : files) {
    if (tar.size() >= limit) break;
    uint8_t header[512] = {};
    std::snprintf(reinterpret_cast<char*>(header), 100, "%s", m.name.c_str());
    std::snprintf(reinterpret_cast<char*>(header) + 100, 8, "%07o", 0644u);
    std::snprintf(reinterpret_cast<char*>(header) + 108, 8, "%07o", 0u);
    std::snprintf(reinterpret_cast<char*>(header) + 116, 8, "%07o", 0u);
    std::snprintf(reinterpret_cast<char*>(header) + 124, 12, "%011llo", static_cast<unsigned long long>(m.data.size()));
    std::snprintf(reinterpret_cast<char*>(header) + 136, 12, "%011o", 1700000000u);
    std::memset(header + 148, ' ', 8);
    header[156] = '0';
    std::memcpy(header + 257, "ustar", 6);
    std::memcpy(header + 263, "00", 2);
    unsigned sum = 0;
    for (uint8_t b : header) sum += b;
    std::snprintf(reinterpret_cast<char*>(header) + 148, 8, "%06o", sum);
    tar.insert(tar.end(), header, header + 512);
    tar.insert(tar.end(), m.data.begin(), m.data.end());
    tar.resize((tar.size() + 511) / 512 * 512, 0);
  }
  tar.resize(std::min(tar.size(), limit));
  return tar;
}

// Smooth shading, edges and a little sensor noise, as photographs and
// rendered pictures stored uncompressed (24-bit RGB rows).
std::vector<uint8_t> Picture(int width, int height, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double fx = x / static_cast<double>(width), fy = y / static_cast<double>(height);
      const bool disc = (fx - 0.6) * (fx - 0.6) + (fy - 0.4) * (fy - 0.4) < 0.04;
      const double light = 0.5 + 0.5 * std::sin(6.0 * fx + 3.0 * fy + seed);
      for (int c = 0; c < 3; ++c) {
        double v = disc ? 200 - 60 * fy + 20 * c : 40 + 150 * light * (0.6 + 0.2 * c) + 30 * fy;
        v += static_cast<double>(rng() % 7) - 3.0;
        rgb.push_back(static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)));
      }
    }
  }
  return rgb;
}

// Music-like 16-bit stereo samples: a few tones with vibrato and decay, and
// noise.
std::vector<uint8_t> Sound(size_t frames, uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 200.0);
  std::vector<uint8_t> pcm;
  pcm.reserve(frames * 4);
  const double kTau = 6.283185307179586;
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / 44100.0;
    const double beat = std::fmod(t, 0.5);
    const double decay = std::exp(-4.0 * beat);
    const double tone = 6000 * decay * std::sin(kTau * 220.0 * t + 2.0 * std::sin(kTau * 5.0 * t)) +
                        3000 * std::sin(kTau * 330.0 * t) + 1500 * decay * std::sin(kTau * 880.0 * t);
    for (int channel = 0; channel < 2; ++channel) {
      const double v = std::clamp(tone * (channel ? 0.8 : 1.0) + noise(rng), -32768.0, 32767.0);
      const auto sample = static_cast<uint16_t>(static_cast<int16_t>(v));
      pcm.push_back(static_cast<uint8_t>(sample));
      pcm.push_back(static_cast<uint8_t>(sample >> 8));
    }
  }
  return pcm;
}

// The sets of the shapes a release holds; those taken from the system are
// left out where the system has none.
std::vector<FileSet> MadeSets() {
  std::vector<FileSet> sets;
  std::vector<uint8_t> text;
  for (int n = 0; text.size() < 1140000; ++n) {
    const std::string line =
        "line " + std::to_string(n) + " the quick brown fox jumps over the lazy dog " + std::to_string(n) + "\n";
    text.insert(text.end(), line.begin(), line.end());
  }
  sets.push_back(MadeSet("text", {OneFile("lines.txt", std::move(text))}));
  sets.push_back(MadeSet("source", FilesUnder(VESK_SOURCE_DIR "/src", 8 << 20, [](const fs::path& p, uint64_t) {
                           return p.extension() == ".cpp" || p.extension() == ".h";
                         })));
  const std::vector<Member> headers =
      FilesUnder("/usr/include", 8 << 20, [](const fs::path& p, uint64_t) { return p.extension() == ".h"; });
  if (!headers.empty()) sets.push_back(MadeSet("headers", {OneFile("include.tar", Tar(headers, 4 << 20))}));
  sets.push_back(MadeSet("binaries", FilesUnder("/usr/bin", 4 << 20, [](const fs::path& p, uint64_t size) {
                           if (size > (1 << 20)) return false;
                           const std::vector<uint8_t> magic = ReadWhole(p, 4);
                           return magic.size() == 4 && std::memcmp(magic.data(),
                                                                   "\x7f"
                                                                   "ELF",
                                                                   4) == 0;
                         })));
  sets.push_back(MadeSet("pictures", {OneFile("a.rgb", Picture(640, 480, 1)), OneFile("b.rgb", Picture(800, 600, 2))}));
  sets.push_back(MadeSet("audio", {OneFile("tune.pcm", Sound(44100 * 12, 3))}));
  sets.push_back(MadeSet("compressed", FilesUnder("/usr/share/doc", 2 << 20, [](const fs::path& p, uint64_t) {
                           return p.extension() == ".gz" || p.extension() == ".xz" || p.extension() == ".bz2";
                         })));
  sets.push_back(MadeSet("zeros", {OneFile("zeros.bin", std::vector<uint8_t>(4 << 20, 0))}));
  std::erase_if(sets, [](const FileSet& set) { return set.originalBytes == 0; });
  return sets;
}

// Wall time of writing one file at "best" on `threads` threads.
double BestSeconds(const Member& file, unsigned threads, const std::string& out);

// writer-threads best-single-file: the tar of headers (else the largest
// single file) at "best" on two threads over one.
void PrintBestThreadScaling(const std::vector<FileSet>& sets, int repeats, const std::string& out) {
  const Member* file = nullptr;
  for (const FileSet& set : sets) {
    for (const Member& m : set.members) {
      if (!file || (set.archive == "headers" && m.data.size() >= file->data.size()) ||
          (file->name != "include.tar" && m.data.size() > file->data.size())) {
        file = &m;
      }
    }
  }
  if (!file) return;
  double one = 1e30, two = 1e30;
  for (int r = 0; r < repeats; ++r) {
    one = std::min(one, BestSeconds(*file, 1, out));
    two = std::min(two, BestSeconds(*file, 2, out));
  }
  std::printf("writer-threads best-single-file: %.2f (%s, %.3f s on one thread, %.3f s on two)\n", two / one,
              file->name.c_str(), one, two);
}

double BestSeconds(const Member& file, unsigned threads, const std::string& out) {
  WriterOptions options;
  options.quality = kQualityBest;
  options.threads = threads;
  // Wall time: with two threads the work is spread, so its processor time says nothing.
  const double start = vesk::bench::WallSeconds();
  ArchiveWriter writer;
  bool ok = writer.Create(out, options) && writer.BeginFile(file.name, file.time, file.attributes) &&
            writer.Write(file.data.data(), file.data.size()) && writer.EndFile();
  if (!ok || !writer.Close()) {
    std::fprintf(stderr, "writing the single file failed: %s\n", writer.Error().c_str());
    std::exit(1);
  }
  const double seconds = vesk::bench::WallSeconds() - start;
  fs::remove(out);
  return seconds;
}

int Export(const std::string& dir) {
  for (const FileSet& set : MadeSets()) {
    for (const Member& m : set.members) {
      const fs::path path = fs::path(dir) / set.archive / m.name;
      fs::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(m.data.data()), static_cast<std::streamsize>(m.data.size()));
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // "threads [REPEATS]": only the thread scaling lines; "export DIR": the
  // made sets as files; "made [REPEATS]" and "real [REPEATS]": only
  // the made sets, only the real archives.
  const std::string mode = argc > 1 && !std::isdigit(static_cast<unsigned char>(argv[1][0])) ? argv[1] : "";
  if (mode == "export") return argc > 2 ? Export(argv[2]) : 2;
  if (!mode.empty()) {
    --argc;
    ++argv;
  }
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string dir = VESK_TESTDATA_DIR "/ace";
  const char* const archives[] = {"v1/onefile.ace", "v1/zdir.ace", "v1/multivolume.ace", "v2/dir2.ace"};
  const std::string out =
      (fs::temp_directory_path() / ("ace_writer_bench_" + std::to_string(::getpid()) + ".ace")).string();

  std::vector<FileSet> made = MadeSets();
  if (mode == "threads") {
    PrintThreadScaling(repeats, out);
    PrintBestThreadScaling(made, repeats, out);
    return 0;
  }
  std::vector<FileSet> sets;
  if (mode != "made") {
    for (const char* name : archives) sets.push_back(Load(dir + "/" + name));
  }
  const size_t realSets = sets.size();
  if (mode != "real") {
    for (FileSet& set : made) sets.push_back(std::move(set));
  }
  static const char* const kNames[] = {"store", "fastest", "fast", "normal", "good", "best"};
  std::printf("%-18s %-8s %10s %10s %10s %8s %9s\n", "file set", "quality", "original", "real", "ours", "vs real",
              "MB/s");
  uint64_t normalBytes = 0, textBytes = 0, bestTextBytes = 0;
  double normalSeconds = 0, textSeconds = 0, bestTextSeconds = 0;
  double worstBestSpeed = 1e30, worstMonotone = 0;
  std::string worstBestSet, worstMonotoneAt;
  std::vector<std::string> sizeLines;
  for (size_t index = 0; index < sets.size(); ++index) {
    const FileSet& set = sets[index];
    const bool real = index < realSets;
    const bool text = real && set.archive != "dir2.ace";  // the v1 sets are text
    uint64_t sizes[6] = {};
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
      sizes[quality] = size;
      const double speed = static_cast<double>(set.originalBytes) / best / 1e6;
      if (quality == kQualityNormal && real) {
        normalBytes += set.originalBytes;
        normalSeconds += best;
        if (text) {
          textBytes += set.originalBytes;
          textSeconds += best;
        }
      }
      if (quality == kQualityBest) {
        if (text) {
          bestTextBytes += set.originalBytes;
          bestTextSeconds += best;
        }
        if (speed < worstBestSpeed) {
          worstBestSpeed = speed;
          worstBestSet = set.archive;
        }
      }
      if (quality > 1) {
        const double ratio = static_cast<double>(size) / static_cast<double>(sizes[quality - 1]);
        if (ratio > worstMonotone) {
          worstMonotone = ratio;
          worstMonotoneAt = set.archive + " " + kNames[quality] + " over " + kNames[quality - 1];
        }
      }
      if (real && quality == set.quality) {
        char line[160];
        std::snprintf(line, sizeof line, "writer-size %s %s: %.3f", fs::path(set.archive).stem().c_str(),
                      kNames[quality], static_cast<double>(size) / static_cast<double>(set.realSize));
        sizeLines.push_back(line);
      }
      if (real) {
        const double delta =
            100.0 * (static_cast<double>(size) - static_cast<double>(set.realSize)) / static_cast<double>(set.realSize);
        std::printf("%-18s %-8s %10llu %10llu %10llu %+7.1f%% %9.2f%s\n", set.archive.c_str(), kNames[quality],
                    static_cast<unsigned long long>(set.originalBytes), static_cast<unsigned long long>(set.realSize),
                    static_cast<unsigned long long>(size), delta, speed,
                    quality == set.quality ? "   <- quality of the real archive" : "");
      } else {
        std::printf("%-18s %-8s %10llu %10s %10llu %8s %9.2f\n", set.archive.c_str(), kNames[quality],
                    static_cast<unsigned long long>(set.originalBytes), "-", static_cast<unsigned long long>(size), "",
                    speed);
      }
      std::fflush(stdout);
    }
  }
  if (normalSeconds > 0)
    std::printf("normal, all sets: %.1f MB/s\n", static_cast<double>(normalBytes) / normalSeconds / 1e6);
  for (const std::string& line : sizeLines) std::printf("%s\n", line.c_str());
  if (textSeconds > 0) {
    std::printf("writer-speed normal: %.1f (MB/s of processor time, one thread)\n",
                static_cast<double>(textBytes) / textSeconds / 1e6);
    std::printf("writer-speed best text: %.2f (MB/s of processor time, one thread)\n",
                static_cast<double>(bestTextBytes) / bestTextSeconds / 1e6);
  }
  std::printf("writer-speed best worst-set: %.2f (%s; MB/s of processor time, one thread)\n", worstBestSpeed,
              worstBestSet.c_str());
  std::printf("writer-monotone: %.4f (%s)\n", worstMonotone, worstMonotoneAt.c_str());
  PrintThreadScaling(repeats, out);
  PrintBestThreadScaling(sets, repeats, out);
  return 0;
}
