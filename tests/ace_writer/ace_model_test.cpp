// vesk-ace against a model: random sequences of creating, updating, listing,
// testing and extracting, with faults between the steps (volumes removed,
// truncated or damaged, a full disk, an interrupt, a foreign file at a volume
// name, a destination that cannot be made). After every step:
//  - a failure leaves the archive set and everything else in the work folder
//    byte-identical, and no temporary behind;
//  - a success lists and extracts to exactly the model's files (names, bytes,
//    modes), and leaves no stale volume of the old set behind;
//  - the exit status says which of the two it was (0, 1, 2, 128 + n).
//
// The sequences come from seeds: VESK_MODEL_SEED (first seed, default 1),
// VESK_MODEL_SEQUENCES (how many) and VESK_MODEL_STEPS (steps in each). A
// failing sequence prints its seed and the commands run so far; replay it with
// VESK_MODEL_SEED=<seed> VESK_MODEL_SEQUENCES=1. scripts/model-test runs many
// more sequences than the suite does.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ace/extract.h"
#include "round_trip_support.h"

namespace vesk::ace {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const std::string kExe = VESK_ACE_EXE;

unsigned EnvNumber(const char* name, unsigned fallback) {
  const char* text = std::getenv(name);
  return text && *text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fallback;
}

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const fs::path& path, const Bytes& data) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

unsigned ModeOf(const fs::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Everything below a folder: files with bytes and mode, folders, and links as
// their targets, so that any change shows.
struct TreeItem {
  char kind = 'f';  // f file, d folder, l link
  Bytes bytes;
  unsigned mode = 0;
  bool operator==(const TreeItem&) const = default;
};
using Tree = std::map<std::string, TreeItem>;

Tree Snapshot(const fs::path& root) {
  Tree tree;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string name = fs::relative(it->path(), root).generic_string();
    TreeItem item;
    item.mode = ModeOf(it->path());
    if (it->is_symlink()) {
      item.kind = 'l';
      const std::string target = fs::read_symlink(it->path()).string();
      item.bytes.assign(target.begin(), target.end());
    } else if (it->is_directory()) {
      item.kind = 'd';
    } else {
      item.bytes = ReadBytes(it->path());
    }
    tree[name] = std::move(item);
  }
  return tree;
}

std::string DescribeDifference(const Tree& before, const Tree& after) {
  std::ostringstream out;
  for (const auto& [name, item] : before) {
    const auto found = after.find(name);
    if (found == after.end()) out << " removed " << name << ";";
    else if (!(found->second == item)) out << " changed " << name << ";";
  }
  for (const auto& [name, item] : after)
    if (!before.count(name)) out << " added " << name << ";";
  return out.str();
}

// Temporaries of the writer and of extraction are hidden names; the test makes none.
std::vector<std::string> HiddenNames(const Tree& tree) {
  std::vector<std::string> hidden;
  for (const auto& [name, item] : tree) {
    const std::string base = fs::path(name).filename().string();
    if (!base.empty() && base[0] == '.') hidden.push_back(name);
  }
  return hidden;
}

struct Outcome {
  int status = -1;
  std::string err;
};

struct RunSettings {
  long fileSizeLimit = 0;         // bytes, 0: none (writes past it fail with EFBIG)
  int interruptAfterMicros = -1;  // SIGINT after this long, -1: never
};

// Runs vesk-ace in `folder` with no terminal and no input.
Outcome RunAce(const fs::path& folder, const std::vector<std::string>& args, const RunSettings& settings) {
  char errName[] = "/tmp/vesk-model-err-XXXXXX";
  const int err = mkstemp(errName);
  unlink(errName);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err, 2);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(s, SIG_DFL);
    if (settings.fileSizeLimit > 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(settings.fileSizeLimit), static_cast<rlim_t>(settings.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv{const_cast<char*>(kExe.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (settings.interruptAfterMicros >= 0) {
    std::this_thread::sleep_for(std::chrono::microseconds(settings.interruptAfterMicros));
    kill(pid, SIGINT);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  Outcome outcome;
  outcome.status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  lseek(err, 0, SEEK_SET);
  char buf[4096];
  for (ssize_t n; (n = read(err, buf, sizeof buf)) > 0;) outcome.err.append(buf, static_cast<size_t>(n));
  close(err);
  return outcome;
}

struct ModelFile {
  Bytes bytes;
  unsigned mode = 0644;
};

// What the archive must hold, and how it was made.
struct Model {
  bool exists = false;
  std::map<std::string, ModelFile> files;  // stored name ('/') -> file
  std::string password;                    // empty: none
  std::vector<std::string> makeSwitches;   // level, solid, volumes, password, comment
};

const char* const kNames[] = {
    "a.txt",         "b.bin",         "sub/c.txt", "sub/d.dat", "sub/deep/e.txt", "sub/deep/f.bin",
    "two words.txt", "naïve/ünï.txt", "empty.txt", "x86.exe",   "sub/g.txt",      "h.bin",
};
const unsigned kModes[] = {0644, 0600, 0755, 0444, 0640};

class Sequence {
 public:
  Sequence(uint64_t seed, const fs::path& root) : seed_(seed), random_(seed), root_(root) {
    fs::create_directories(root_ / "work/src");
  }

  // Runs `steps` random steps; returns the first violation, empty when none.
  std::string Run(unsigned steps) {
    for (unsigned step = 0; step < steps && failure_.empty(); ++step) Step();
    return failure_.empty() ? "" : failure_ + "\n  seed " + std::to_string(seed_) + ", commands:" + log_;
  }

 private:
  fs::path Work() const { return root_ / "work"; }
  fs::path ArchivePath() const { return Work() / "arch.ace"; }
  unsigned Pick(unsigned n) { return static_cast<unsigned>(random_() % n); }
  bool Chance(unsigned percent) { return Pick(100) < percent; }

  void Fail(const std::string& what) {
    if (failure_.empty()) failure_ = what;
  }

  // The archive's own files on disk: arch.ace and arch.cNN, less the foreign ones.
  std::vector<fs::path> SetFiles() const {
    std::vector<fs::path> files;
    if (fs::exists(ArchivePath())) files.push_back(ArchivePath());
    for (unsigned i = 0; i < 100; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "arch.c%02u", i);
      if (fs::exists(Work() / name) && !foreign_.count(name)) files.push_back(Work() / name);
    }
    return files;
  }

  Outcome Ace(std::vector<std::string> args, const RunSettings& settings = {}) {
    log_ += "\n    vesk-ace";
    for (const std::string& a : args) log_ += " '" + a + "'";
    if (settings.fileSizeLimit) log_ += "  [file size limit " + std::to_string(settings.fileSizeLimit) + "]";
    if (settings.interruptAfterMicros >= 0)
      log_ += "  [SIGINT after " + std::to_string(settings.interruptAfterMicros) + " us]";
    const Outcome outcome = RunAce(Work(), args, settings);
    log_ += "  -> " + std::to_string(outcome.status);
    return outcome;
  }

  void Note(const std::string& text) { log_ += "\n    # " + text; }

  // --- the source tree -------------------------------------------------

  Bytes NewContent() {
    const size_t size = Chance(10) ? 0 : Pick(Chance(20) ? 60000 : 9000);
    const uint32_t seed = static_cast<uint32_t>(random_());
    switch (Pick(4)) {
      case 0: return test::TextData(size, seed);
      case 1: return test::BinaryData(size, seed);
      case 2: return test::X86Data(size, seed);
      default: return test::RandomData(size, seed);
    }
  }

  // Changes, adds and removes files in src/ and changes their modes.
  void ChangeSources() {
    const unsigned changes = 1 + Pick(4);
    for (unsigned i = 0; i < changes; ++i) {
      const std::string name = kNames[Pick(std::size(kNames))];
      const fs::path path = Work() / "src" / fs::path(name);
      if (fs::exists(path) && Chance(20)) {
        fs::remove(path);
        continue;
      }
      if (fs::exists(path)) fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
      WriteBytes(path, NewContent());
      fs::permissions(path, static_cast<fs::perms>(kModes[Pick(std::size(kModes))]));
    }
  }

  std::map<std::string, ModelFile> SourceFiles() {
    std::map<std::string, ModelFile> files;
    for (const auto& [name, item] : Snapshot(Work() / "src"))
      if (item.kind == 'f') files["src/" + name] = ModelFile{item.bytes, item.mode};
    return files;
  }

  // --- the steps ---------------------------------------------------------

  void Step() {
    if (!model_.exists) return Create();
    const unsigned roll = Pick(100);
    if (roll < 10) return Create();
    if (roll < 30) return Update();
    if (roll < 38) return List();
    if (roll < 46) return TestArchive();
    if (roll < 66) return ExtractStep();
    if (roll < 74) return DamageStep();
    if (roll < 82) return FullDiskStep();
    if (roll < 90) return InterruptStep();
    if (roll < 95) return ForeignVolumeStep();
    return UnusableDestinationStep();
  }

  std::vector<std::string> RandomMakeSwitches() {
    std::vector<std::string> s;
    s.push_back("-m" + std::to_string(Chance(8) ? 5 : Pick(5)));
    if (Chance(30)) s.push_back("-s");
    if (Chance(40)) s.push_back("-v" + std::to_string(6 + Pick(20)) + "K");
    if (Chance(30)) s.push_back("-ppw" + std::to_string(Pick(1000)));
    if (Chance(15)) s.push_back("-cmade by the model");
    if (Chance(30)) s.push_back("-mt" + std::to_string(1 + Pick(3)));
    return s;
  }

  static std::string PasswordOf(const std::vector<std::string>& switches) {
    for (const std::string& s : switches)
      if (s.starts_with("-p")) return s.substr(2);
    return "";
  }

  // Removes the old set (its own files only) and makes a new archive of src/.
  void Create() {
    for (const fs::path& f : SetFiles()) fs::remove(f);
    model_ = Model{};  // until the new archive is made, there is none
    ChangeSources();
    Model next;
    next.exists = true;
    next.makeSwitches = RandomMakeSwitches();
    next.password = PasswordOf(next.makeSwitches);
    next.files = SourceFiles();
    std::vector<std::string> args{"a", "-y"};
    args.insert(args.end(), next.makeSwitches.begin(), next.makeSwitches.end());
    args.insert(args.end(), {"arch.ace", "src"});
    Change(args, next, {});
  }

  // Adds src/ again after changing it: its files replace the entries of the
  // same name, the other entries stay.
  void Update(const RunSettings& settings = {}) {
    ChangeSources();
    Model next = model_;
    for (auto& [name, file] : SourceFiles()) next.files[name] = file;
    Change(UpdateArgs(), next, settings);
  }

  // `a` with the switches the archive was made with, as a user updates it.
  std::vector<std::string> UpdateArgs() const {
    std::vector<std::string> args{"a", "-y"};
    args.insert(args.end(), model_.makeSwitches.begin(), model_.makeSwitches.end());
    args.insert(args.end(), {"arch.ace", "src"});
    return args;
  }

  // `x -y` of everything into `destination`.
  std::vector<std::string> ExtractAllArgs(const std::string& destination) const {
    std::vector<std::string> args{"x", "-y"};
    for (const std::string& p : PasswordSwitch()) args.push_back(p);
    args.insert(args.end(), {"arch.ace", destination});
    return args;
  }

  // Runs a command that writes the archive; checks it against `next` on
  // success and against the state before on failure.
  void Change(const std::vector<std::string>& args, const Model& next, const RunSettings& settings) {
    const Tree before = Snapshot(Work());
    const Outcome outcome = Ace(args, settings);
    if (outcome.status == 0) {
      model_ = next;
      CheckArchive("after success");
    } else if (outcome.status == 2 || outcome.status == 128 + SIGINT) {
      CheckUnchanged(before, "after failure " + std::to_string(outcome.status));
    } else {
      Fail("writing ended with status " + std::to_string(outcome.status) + ": " + outcome.err);
    }
    CheckNoTemporaries();
  }

  bool Expected(const Outcome& outcome, std::initializer_list<int> statuses, const std::string& what) {
    for (int s : statuses)
      if (outcome.status == s) return true;
    Fail(what + " ended with status " + std::to_string(outcome.status) + ": " + outcome.err);
    return false;
  }

  std::vector<std::string> PasswordSwitch() const {
    return model_.password.empty() ? std::vector<std::string>{} : std::vector<std::string>{"-p" + model_.password};
  }

  void List() {
    const Tree before = Snapshot(Work());
    Expected(Ace({"l", "arch.ace"}), {0}, "listing a sound archive");
    CheckUnchanged(before, "after l");
  }

  void TestArchive() {
    const Tree before = Snapshot(Work());
    Expected(Ace(TestArgs()), {0}, "testing a sound archive");
    CheckUnchanged(before, "after t");
  }

  std::vector<std::string> TestArgs() const {
    std::vector<std::string> args{"t"};
    for (const std::string& p : PasswordSwitch()) args.push_back(p);
    args.push_back("arch.ace");
    return args;
  }

  // Extracts everything or a mask, into a new folder or over an earlier
  // extraction, with one of the overwrite modes.
  void ExtractStep() {
    const std::string folder = "out" + std::to_string(Pick(3));
    const fs::path destination = Work() / folder;
    const Tree before = Snapshot(destination);
    const bool existed = fs::exists(destination);
    // Files already there are changed first, so a kept file shows.
    if (existed)
      for (const auto& [name, item] : before)
        if (item.kind == 'f' && Chance(30)) {
          fs::permissions(destination / fs::path(name), fs::perms::owner_write, fs::perm_options::add);
          WriteBytes(destination / fs::path(name), Bytes{'o', 'l', 'd'});
        }
    const Tree old = Snapshot(destination);

    const char* const modes[] = {"-y", "-o+", "-o-", ""};
    const std::string mode = modes[Pick(4)];
    const char* const masks[] = {"", "*.txt", "*.bin", "*.none"};
    const std::string mask = Chance(60) ? "" : masks[1 + Pick(3)];
    std::vector<std::string> args{"x"};
    if (!mode.empty()) args.push_back(mode);
    for (const std::string& p : PasswordSwitch()) args.push_back(p);
    args.push_back("arch.ace");
    if (!mask.empty()) args.push_back(mask);
    args.push_back(folder + "/");

    if (model_.files.empty()) return;  // only folders: nothing to compare
    std::map<std::string, ModelFile> selected;
    for (const auto& [name, file] : model_.files)
      if (mask.empty() || name.ends_with(mask.substr(1))) selected[name] = file;

    const Outcome outcome = Ace(args);
    if (selected.empty()) {
      Expected(outcome, {1}, "extracting a mask that matches nothing");
      if (!existed && fs::exists(destination)) Fail("a mask that matches nothing made " + folder);
      return;
    }
    // What must be there now: existing files kept unless overwriting.
    const bool overwrite = mode == "-y" || mode == "-o+";
    size_t kept = 0;
    for (const auto& [name, file] : selected) {
      const fs::path path = destination / fs::path(name);
      const auto found = old.find(name);
      const bool keep = !overwrite && found != old.end();
      if (keep) {
        ++kept;
        if (!(ReadBytes(path) == found->second.bytes)) Fail("extraction replaced kept file " + name);
      } else {
        if (!fs::is_regular_file(path) || ReadBytes(path) != file.bytes)
          Fail("extraction gave wrong bytes for " + name);
        else if (ModeOf(path) != file.mode)
          Fail("extraction gave " + name + " mode " + std::to_string(ModeOf(path)) + ", not " +
               std::to_string(file.mode));
      }
    }
    // Files that were there and are not selected stay as they were.
    for (const auto& [name, item] : old)
      if (item.kind == 'f' && !selected.count(name) && !(ReadBytes(destination / fs::path(name)) == item.bytes))
        Fail("extraction changed unselected file " + name);
    if (mode == "-o-") Expected(outcome, {0, 1}, "extracting without overwriting");
    else if (mode.empty())
      Expected(outcome, {kept ? 1 : 0}, "extracting with no terminal, " + std::to_string(kept) + " kept");
    else Expected(outcome, {0}, "extracting with " + mode);
    CheckNoTemporaries();
  }

  // Keeps the sound set aside, damages it, checks that each command says so
  // and that an update changes nothing, then puts the sound set back.
  void DamageStep() {
    const std::vector<fs::path> set = SetFiles();
    std::map<fs::path, Bytes> saved;
    for (const fs::path& f : set) saved[f] = ReadBytes(f);
    const fs::path victim = set[Pick(static_cast<unsigned>(set.size()))];
    Bytes bytes = saved[victim];
    const unsigned kind = set.size() > 1 ? Pick(3) : 1 + Pick(2);
    if (kind == 0) {
      Note("removed " + victim.filename().string());
      fs::remove(victim);
    } else if (kind == 1 && bytes.size() > 8) {
      // Flip a byte inside the volume's first header (its CRC covers it).
      const size_t headerSize = bytes[2] | bytes[3] << 8;
      const size_t at = 4 + Pick(static_cast<unsigned>(std::min<size_t>(headerSize, bytes.size() - 4)));
      bytes[at] ^= static_cast<uint8_t>(1 + Pick(255));
      Note("flipped byte " + std::to_string(at) + " of " + victim.filename().string());
      WriteBytes(victim, bytes);
    } else {
      // Cut inside a header or inside data that a header announces. A cut just
      // before a header, or within its first four bytes (which readers take for
      // stray bytes at a volume's end), leaves a shorter archive that nothing
      // can tell from a whole one: the format has no end mark.
      size_t keep = Pick(static_cast<unsigned>(bytes.size()));
      for (const size_t start : HeaderStarts(victim)) {
        if (keep >= start && keep < start + 4) keep = start + 4 < bytes.size() ? start + 4 : start - 1;
      }
      Note("cut " + victim.filename().string() + " to " + std::to_string(keep) + " bytes");
      bytes.resize(keep);
      WriteBytes(victim, bytes);
    }
    unsigned probe = Pick(4);
    // Without its first volume there is no archive of that name: `a` makes a
    // new one (and leaves the old set's later volumes alone, which the other
    // steps check), so that is no update of a damaged set.
    if (probe == 3 && kind == 0 && victim == ArchivePath()) probe = 0;
    switch (probe) {
      case 0: Expected(Ace({"l", "arch.ace"}), {2}, "listing a damaged set"); break;
      case 1: Expected(Ace(TestArgs()), {2}, "testing a damaged set"); break;
      case 2: {
        Expected(Ace(ExtractAllArgs("damaged/")), {1, 2}, "extracting a damaged set");
        CheckNoTemporaries();
        fs::remove_all(Work() / "damaged");
        break;
      }
      default: {
        ChangeSources();
        const Tree changedSources = Snapshot(Work());
        Expected(Ace(UpdateArgs()), {2}, "updating a damaged set");
        CheckUnchanged(changedSources, "after refusing to update a damaged set");
        break;
      }
    }
    for (const auto& [path, data] : saved) WriteBytes(path, data);
    Note("put the sound set back");
  }

  static std::set<size_t> HeaderStarts(const fs::path& volume) {
    const Bytes bytes = ReadBytes(volume);
    std::set<size_t> starts;
    size_t pos = 0;
    for (const test::RawHeader& h : test::ReadRawHeaders(volume.string())) {
      starts.insert(pos);
      pos += 4 + (bytes[pos + 2] | bytes[pos + 3] << 8) + h.dataSize;
    }
    return starts;
  }

  // Writes with a small file size limit: the archive or the files do not fit.
  void FullDiskStep() {
    const long limit = 512 + Pick(20000);
    if (Chance(50)) {
      Update(RunSettings{.fileSizeLimit = limit});
    } else {
      const Outcome outcome = Ace(ExtractAllArgs("small/"), RunSettings{.fileSizeLimit = limit});
      size_t largest = 0;
      for (const auto& [name, file] : model_.files) largest = std::max(largest, file.bytes.size());
      if (largest <= static_cast<size_t>(limit)) Expected(outcome, {0}, "extracting files that all fit");
      else Expected(outcome, {1, 2}, "extracting a file larger than the disk allows");
      CheckNoTemporaries();
      fs::remove_all(Work() / "small");
    }
  }

  // An update or an extraction interrupted at a random moment.
  void InterruptStep() {
    const int after = static_cast<int>(Pick(Chance(50) ? 3000 : 40000));
    if (Chance(60)) {
      Update(RunSettings{.interruptAfterMicros = after});
    } else {
      const Outcome outcome = Ace(ExtractAllArgs("cut/"), RunSettings{.interruptAfterMicros = after});
      if (outcome.status == 0) CheckExtractedTree(Work() / "cut", "after an extraction the interrupt missed");
      else Expected(outcome, {128 + SIGINT}, "an interrupted extraction");
      CheckNoTemporaries();
      fs::remove_all(Work() / "cut");
    }
  }

  // A file that is not a volume of this archive at a volume name, then an
  // update: the file is never touched, whether the update needs the name or not.
  void ForeignVolumeStep() {
    char name[16];
    std::snprintf(name, sizeof name, "arch.c%02u", static_cast<unsigned>(SetFiles().size() - 1 + Pick(3)));
    if (fs::exists(Work() / name)) return;
    const Bytes precious{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's', '\n'};
    WriteBytes(Work() / name, precious);
    foreign_[name] = precious;
    Note(std::string("wrote a foreign ") + name);
    Update();
    // Readers go on into a file named like the volume after a set's last one
    // (and report it as damage), so the file goes once the update is checked.
    CheckForeignFiles();
    fs::remove(Work() / name);
    foreign_.erase(name);
    Note(std::string("removed the foreign ") + name);
  }

  // The destination's place is taken by a file: nothing can be extracted, and
  // nothing changes.
  void UnusableDestinationStep() {
    WriteBytes(Work() / "blocked", Bytes{'f', 'i', 'l', 'e'});
    const Tree before = Snapshot(Work());
    Expected(Ace(ExtractAllArgs("blocked/")), {2}, "extracting into a file's place");
    CheckUnchanged(before, "after extracting into a file's place");
    fs::remove(Work() / "blocked");
  }

  // --- the checks --------------------------------------------------------

  void CheckUnchanged(const Tree& before, const std::string& when) {
    const Tree after = Snapshot(Work());
    if (!(after == before)) Fail("the work folder changed " + when + ":" + DescribeDifference(before, after));
  }

  void CheckNoTemporaries() {
    for (const std::string& name : HiddenNames(Snapshot(Work()))) Fail("a temporary was left behind: " + name);
  }

  void CheckForeignFiles() {
    for (const auto& [name, bytes] : foreign_)
      if (!fs::exists(Work() / name) || ReadBytes(Work() / name) != bytes)
        Fail("the foreign file " + name + " changed");
  }

  // The listing and an extraction by the engine equal the model; the set has
  // exactly the volumes the listing read.
  void CheckArchive(const std::string& when) {
    CheckForeignFiles();
    ExtractCallbacks callbacks;
    ArchiveListing listing;
    try {
      listing = ListArchive(ArchivePath().string(), callbacks);
    } catch (const std::exception& e) {
      return Fail(when + ": the archive cannot be listed: " + e.what());
    }
    if (listing.damage != ErrorKind::Ok) return Fail(when + ": the listing ends in damage: " + listing.damageMessage);
    std::map<std::string, uint64_t> listed;
    for (const Entry& e : listing.entries) {
      if (e.IsDirectory()) continue;
      std::string name = e.name;
      for (char& c : name)
        if (c == '\\') c = '/';
      if (!listed.emplace(name, e.originalSize).second) Fail(when + ": " + name + " is listed twice");
    }
    std::map<std::string, uint64_t> expected;
    for (const auto& [name, file] : model_.files) expected[name] = file.bytes.size();
    if (listed != expected) {
      std::string names;
      for (const auto& [n, s] : listed) names += " " + n;
      return Fail(when + ": the listing differs from the model; listed:" + names);
    }
    if (SetFiles().size() != listing.volumes)
      Fail(when + ": " + std::to_string(SetFiles().size()) + " volume files for " + std::to_string(listing.volumes) +
           " volumes read");
    const fs::path out = root_ / "check";
    fs::remove_all(out);
    const ExtractSummary summary =
        test::ExtractArchive(ArchivePath().string(), out.string(),
                             model_.password.empty() ? std::nullopt : std::optional<std::string>(model_.password));
    if (!summary.ok()) return Fail(when + ": the archive does not extract: " + summary.fatalMessage);
    CheckExtractedTree(out, when);
    fs::remove_all(out);
  }

  void CheckExtractedTree(const fs::path& out, const std::string& when) {
    std::set<std::string> seen;
    for (const auto& [name, item] : Snapshot(out)) {
      if (item.kind != 'f') continue;
      seen.insert(name);
      const auto found = model_.files.find(name);
      if (found == model_.files.end()) Fail(when + ": extracted a file the model lacks: " + name);
      else if (item.bytes != found->second.bytes) Fail(when + ": wrong bytes in " + name);
      else if (item.mode != found->second.mode)
        Fail(when + ": " + name + " has mode " + std::to_string(item.mode) + ", not " +
             std::to_string(found->second.mode));
    }
    for (const auto& [name, file] : model_.files)
      if (!seen.count(name)) Fail(when + ": not extracted: " + name);
  }

  uint64_t seed_;
  std::mt19937_64 random_;
  fs::path root_;
  Model model_;
  std::map<std::string, Bytes> foreign_;
  std::string log_;
  std::string failure_;
};

// Runs the sequences of the given seeds; stops after a few failures.
void RunSequences(const std::vector<uint64_t>& seeds, unsigned steps) {
  const mode_t oldMask = umask(022);
  unsigned failed = 0;
  const unsigned maxFailures = EnvNumber("VESK_MODEL_MAX_FAILURES", 3);
  for (const uint64_t seed : seeds) {
    const test::ScratchDir dir;
    const std::string failure = Sequence(seed, dir.path()).Run(steps);
    if (!failure.empty()) {
      ADD_FAILURE() << "sequence " << seed << ": " << failure;
      if (++failed >= maxFailures) break;
    }
  }
  umask(oldMask);
}

// The sanitizer build runs the same code several times slower; fewer sequences
// there keep the suite's time, the release build runs the full number.
#if defined(__SANITIZE_ADDRESS__)
constexpr unsigned kDefaultSequences = 10;
#else
constexpr unsigned kDefaultSequences = 40;
#endif

TEST(AceModel, RandomSequencesKeepTheArchiveAndTheModelEqual) {
  const unsigned first = EnvNumber("VESK_MODEL_SEED", 1);
  std::vector<uint64_t> seeds(EnvNumber("VESK_MODEL_SEQUENCES", kDefaultSequences));
  for (size_t i = 0; i < seeds.size(); ++i) seeds[i] = first + i;
  RunSequences(seeds, EnvNumber("VESK_MODEL_STEPS", 16));
}

// Sequences that once found a fault, each kept whatever the range above covers.
TEST(AceModel, SequencesThatOnceFailedStillPass) {
  const std::vector<uint64_t> seeds = {
      1,     // an update of a set whose first volume was cut reported success
      4,     // a mask that matched nothing made the destination folder
      6,     // listing an archive cut inside its data exited 0; an interrupt after the
             // update had taken its name ended it with 130
      9,     // files kept without a terminal to ask exited 0
      23,    // an update wrote its volume over a foreign file's name and called the set sound
      64,    // an update replaced a foreign file at a volume name
      72,    // listing a set whose second volume lost its header exited 0
      1038,  // (the test itself) a foreign file left after a set made later reads fail
      1162,  // (the test itself) `a` without the first volume makes a new archive
      2570,  // (the test itself) a cut a byte into a header leaves a sound shorter archive
  };
  RunSequences(seeds, 16);
}

}  // namespace
}  // namespace vesk::ace
