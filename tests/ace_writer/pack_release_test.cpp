// vesk-pack: a small release built and read back with the engine.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <csignal>
#include <map>

#include "ace/extract.h"
#include "process_support.h"
#include "release_folder.h"
#include "release_packer.h"
#include "round_trip_support.h"
#include "state/package_password.h"

namespace vesk::pack {
namespace {

namespace fs = std::filesystem;
using vesk::test::ReadFile;
using vesk::test::ScratchDir;
using vesk::test::WriteFile;

// Copies the characters of `text` as bytes, without a terminator, for small file contents and
// expected values.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Source files of a small release in `dir`/src.
struct Sources {
  // Builds the same tree on every call: a game folder of text, random and binary data, two crack
  // files, an NFO padded with blank lines, a module and an installer script. OptionsFor points
  // each option at one of these paths.
  explicit Sources(const ScratchDir& dir) : root(dir.path() / "src") {
    WriteFile(root / "game/readme.txt", ace::test::TextData(120000, 50));
    WriteFile(root / "game/data/level.bin", ace::test::RandomData(200000, 51));
    WriteFile(root / "game/data/table.bin", ace::test::BinaryData(90000, 52));
    WriteFile(root / "crack/game.exe", ace::test::RandomData(3000, 53));
    WriteFile(root / "crack/keygen.txt", Bytes("serial 1234\n"));
    WriteFile(root / "vesk.nfo.txt", Bytes("\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n    Vesk Demo   \n"));
    WriteFile(root / "tune.mod", ace::test::BinaryData(20000, 54));
    WriteFile(root / "Install", Bytes("#!/bin/sh\n"));
  }
  fs::path root;
};

// Baseline options for a full release that each test then changes. The archive name has no
// extension, so volumes come out as rel.ace, rel.c00 and so on.
PackOptions OptionsFor(const Sources& src, const fs::path& out) {
  PackOptions o;
  o.outDir = out;
  o.archiveName = "rel";
  o.releaseName = "Vesk Demo";
  o.defaultFolder = "Vesk Games";
  o.introText = "Hi";
  o.nfo = src.root / "vesk.nfo.txt";
  o.music = src.root / "tune.mod";
  // Each volume file may hold at most 64 KiB. The first test checks every volume against this
  // limit and expects at least three disks for the game folder.
  o.volumeSize = 64 * 1024;
  o.crackFiles = {src.root / "crack/game.exe", src.root / "crack/keygen.txt"};
  o.files = {src.root / "game"};
  o.installer = src.root / "Install";
  o.packagePassword = kPackagePassword;
  return o;
}

// Builds the full release, then reads each part back through the engine: the main archive volumes,
// the crack archive, the encrypted package, the copied NFO and the executable installer.
TEST(PackRelease, BuildsAReleaseTheEngineReadsBack) {
  const ScratchDir dir;
  const Sources src(dir);
  const fs::path out = dir.path() / "release";
  PackProgress progress;
  const PackResult result = PackRelease(OptionsFor(src, out), progress);
  ASSERT_TRUE(result.ok) << result.error;
  // The manifest is the last file listed as written.
  EXPECT_EQ(result.written.back().path, out / kManifestName);

  // The main archive: volumes rel.ace, rel.c00, ... and nothing else named rel.*.
  ASSERT_GE(result.disks, 3);
  // VolumeFileName maps a disk index to its file name; every index below result.disks must name a
  // file within the volume size.
  for (int v = 0; v < result.disks; ++v) {
    EXPECT_LE(fs::file_size(ace::VolumeFileName((out / "rel.ace").string(), static_cast<unsigned>(v))), 64u * 1024);
  }
  // The index one past the last disk must have no file, so result.disks is the exact volume count.
  EXPECT_FALSE(fs::exists(ace::VolumeFileName((out / "rel.ace").string(), static_cast<unsigned>(result.disks))));
  ASSERT_TRUE(ace::test::ExtractArchive((out / "rel.ace").string(), (dir.path() / "x").string()).ok());
  EXPECT_TRUE(ace::test::ReadTree(dir.path() / "x/game") == ace::test::ReadTree(src.root / "game"));

  // Crack files are extracted at the archive's top level, so crack/game.exe comes back as
  // game.exe.
  ASSERT_TRUE(ace::test::ExtractArchive((out / "crack.ace").string(), (dir.path() / "c").string()).ok());
  EXPECT_EQ(ReadFile(dir.path() / "c/game.exe"), ReadFile(src.root / "crack/game.exe"));
  EXPECT_EQ(ReadFile(dir.path() / "c/keygen.txt"), Bytes("serial 1234\n"));

  // The package: every entry encrypted with the package password.
  ace::ExtractCallbacks callbacks;
  // The package holds exactly two entries, install.ini and the module. Both are encrypted, so
  // extracting without the password fails.
  const ace::ArchiveListing package = ace::ListArchive((out / "Install.bin").string(), callbacks);
  ASSERT_EQ(package.entries.size(), 2u);
  for (const ace::Entry& e : package.entries) EXPECT_TRUE(e.IsEncrypted()) << e.name;
  EXPECT_FALSE(ace::test::ExtractArchive((out / "Install.bin").string(), (dir.path() / "nopw").string()).ok());
  ASSERT_TRUE(
      ace::test::ExtractArchive((out / "Install.bin").string(), (dir.path() / "p").string(), kPackagePassword).ok());
  // The installer's settings repeat the options; Disks must equal the number of volumes actually
  // written.
  const std::string expectedIni =
      "[Vesk]\nAceName=rel.ace\nIntroText=Hi\nAppName=Vesk Demo\nDefFolder=Vesk Games\n"
      "Disks=" +
      std::to_string(result.disks) + "\n";
  EXPECT_EQ(ReadFile(dir.path() / "p/install.ini"), Bytes(expectedIni));
  EXPECT_EQ(ReadFile(dir.path() / "p/tune.mod"), ReadFile(src.root / "tune.mod"));

  // The NFO is copied byte for byte under the fixed name vesk.nfo.
  EXPECT_EQ(ReadFile(out / "vesk.nfo"), ReadFile(src.root / "vesk.nfo.txt"));
  // The installer script keeps the owner's execute permission in the output.
  EXPECT_TRUE((fs::status(out / "Install").permissions() & fs::perms::owner_exec) != fs::perms::none);
}

// Reads the top level of `dir` only, since directory_iterator does not recurse. Files are keyed by
// name, so two snapshots compare equal only if the names and contents all match.
std::map<std::string, std::vector<uint8_t>> Snapshot(const fs::path& dir) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = ReadFile(e.path());
  return files;
}

// Names come out sorted, because they are taken from the map's keys.
std::vector<std::string> NamesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : Snapshot(dir)) names.push_back(name);
  return names;
}

// A second build into the same folder removes what the first build wrote and is no longer
// produced: the rel volumes, crack.ace and vesk.nfo. It keeps the user's own file, and the archive
// name other.ACE is written in lower case.
TEST(PackRelease, RebuildingReplacesExactlyTheEarlierRelease) {
  const ScratchDir dir;
  const Sources src(dir);
  const fs::path out = dir.path() / "release";
  PackProgress progress;
  PackOptions options = OptionsFor(src, out);
  ASSERT_TRUE(PackRelease(options, progress).ok);
  WriteFile(out / "my notes.txt", Bytes("not the release's"));

  // Another archive name, no volumes, no crack, no NFO.
  options.archiveName = "other.ACE";
  // A volume size of zero writes a single archive, so disks must be 1.
  options.volumeSize = 0;
  options.crackFiles.clear();
  options.nfo.clear();
  const PackResult again = PackRelease(options, progress);
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_EQ(again.disks, 1);
  // The expected list is in sorted order to match NamesIn; the dot-prefixed manifest name sorts
  // first.
  EXPECT_EQ(NamesIn(out),
            (std::vector<std::string>{".vesk-pack-manifest", "Install", "Install.bin", "my notes.txt", "other.ace"}));
  EXPECT_TRUE(ace::test::ExtractArchive((out / "other.ace").string(), (dir.path() / "x").string()).ok());
}

// Every invalid input must be refused with a message, and the whole scratch tree must be unchanged
// afterwards. Nothing may be written before validation ends, not even the output folder.
TEST(PackRelease, ChecksEverythingBeforeWritingAnything) {
  const ScratchDir dir;
  const Sources src(dir);
  WriteFile(src.root / "other/game/readme.txt", Bytes("a second game folder"));
  WriteFile(src.root / "linked/ok.txt", Bytes("ok"));
  // An absolute link inside an input folder, for the case that expects inputs with links to be
  // refused.
  fs::create_symlink("/etc/passwd", src.root / "linked/passwd");
  // A folder holding someone else's file, used as an output folder that no earlier build created.
  WriteFile(dir.path() / "someone else's/file.txt", Bytes("keep me"));
  struct Case {
    const char* label;
    void (*change)(PackOptions&, const Sources&, const fs::path& dir);
  };
  // The cases cover missing inputs, unsafe or clashing names, overlapping inputs and outputs, and
  // a release name whose line break would add a Disks line to install.ini.
  const Case cases[] = {
      {"missing file", [](PackOptions& o, const Sources&, const fs::path&) { o.files.push_back("/nonexistent/file"); }},
      {"missing module", [](PackOptions& o, const Sources&, const fs::path&) { o.music = "/nonexistent/tune.mod"; }},
      {"missing installer",
       [](PackOptions& o, const Sources&, const fs::path&) { o.installer = "/nonexistent/Install"; }},
      {"no files", [](PackOptions& o, const Sources&, const fs::path&) { o.files.clear(); }},
      {"archive name with a folder", [](PackOptions& o, const Sources&, const fs::path&) { o.archiveName = "../rel"; }},
      {"archive named like the crack",
       [](PackOptions& o, const Sources&, const fs::path&) { o.archiveName = "Crack"; }},
      {"installer named like a volume",
       [](PackOptions& o, const Sources& s, const fs::path&) {
         // An installer file named like the fourth volume of archive `rel` would clash with a
         // volume in the output.
         WriteFile(s.root / "rel.c03", Bytes("x"));
         o.installer = s.root / "rel.c03";
       }},
      {"two inputs of one name",
       [](PackOptions& o, const Sources& s, const fs::path&) { o.files.push_back(s.root / "other/game"); }},
      {"a link in the input",
       [](PackOptions& o, const Sources& s, const fs::path&) { o.files.push_back(s.root / "linked"); }},
      {"output inside an input",
       [](PackOptions& o, const Sources& s, const fs::path&) { o.outDir = s.root / "game/release"; }},
      {"a folder that is not a release",
       [](PackOptions& o, const Sources&, const fs::path& d) { o.outDir = d / "someone else's"; }},
      {"line break in the release name",
       [](PackOptions& o, const Sources&, const fs::path&) { o.releaseName = "Vesk\nDisks=9"; }},
      {"volumes too small", [](PackOptions& o, const Sources&, const fs::path&) { o.volumeSize = 100; }},
  };
  for (const Case& c : cases) {
    // Options are rebuilt for each case, so one case's change never carries into the next.
    PackOptions options = OptionsFor(src, dir.path() / "out");
    c.change(options, src, dir.path());
    // The snapshot is taken after the change, because a change may itself write a file such as
    // rel.c03.
    const auto before = ace::test::ReadTree(dir.path());
    PackProgress progress;
    const PackResult result = PackRelease(options, progress);
    EXPECT_FALSE(result.ok) << c.label;
    EXPECT_FALSE(result.error.empty()) << c.label;
    EXPECT_TRUE(ace::test::ReadTree(dir.path()) == before) << c.label << ": " << result.error;
  }
}

// Builds into different folders must give identical bytes. With SOURCE_DATE_EPOCH set, the archive
// times follow that variable instead of the input files.
TEST(PackRelease, TheSameInputsGiveTheSameBytes) {
  const ScratchDir dir;
  const Sources src(dir);
  PackProgress progress;
  auto build = [&](const std::string& name) {
    PackOptions options = OptionsFor(src, dir.path() / name);
    // Gives the same archive file name as plain "rel"; the snapshot then checks that rel.ace is
    // present.
    options.archiveName = "rel.ace";  // a trailing .ace is the archive's extension
    EXPECT_TRUE(PackRelease(options, progress).ok);
    return Snapshot(dir.path() / name);
  };
  const auto first = build("one");
  EXPECT_EQ(first.count("rel.ace"), 1u);
  EXPECT_TRUE(build("two") == first);
  // Set for this process only and removed after two builds, so later tests are unaffected.
  setenv("SOURCE_DATE_EPOCH", "946684800", 1);  // 2000-01-01: older than the inputs
  const auto epoch = build("three");
  const auto epochAgain = build("four");
  unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_TRUE(epoch == epochAgain);
  EXPECT_FALSE(epoch == first);
  ace::ExtractCallbacks callbacks;
  const ace::ArchiveListing listing = ace::ListArchive((dir.path() / "three/rel.ace").string(), callbacks);
  // The main header carries the epoch's year, and no entry time is later than it, even though the
  // input files are newer.
  EXPECT_EQ(ace::DecodeDosTime(listing.main.time).year, 2000);
  for (const ace::Entry& e : listing.entries) EXPECT_LE(ace::DecodeDosTime(e.time).year, 2000) << e.name;
}

// A dry run reports the disk count and the files it would write, with their sizes, yet leaves the
// tree untouched.
TEST(PackRelease, ADryRunWritesNothing) {
  const ScratchDir dir;
  const Sources src(dir);
  PackOptions options = OptionsFor(src, dir.path() / "out");
  options.dryRun = true;
  const auto before = ace::test::ReadTree(dir.path());
  PackProgress progress;
  const PackResult result = PackRelease(options, progress);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_GE(result.disks, 3);
  EXPECT_EQ(result.written.back().path, dir.path() / "out" / kManifestName);
  // Sizes are computed even though nothing is written.
  EXPECT_GT(result.written.front().size, 0u);
  EXPECT_TRUE(ace::test::ReadTree(dir.path()) == before);
}

// Runs `command` through the shell with its output discarded. Returns the exit code, or -1 if the
// process did not exit normally, for example when killed by a signal.
int RunCommand(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PackCommand, ParsesTheDocumentedCommandLine) {
  const ScratchDir dir;
  const Sources src(dir);
  const std::string exe = VESK_PACK_EXE;
  const std::string out = dir / "cli";
  const std::string s = src.root.string();
  // Paths are single-quoted for the shell because they contain spaces. With a 100K volume size
  // rel.c00 must appear, and --no-installer leaves out the Install script.
  EXPECT_EQ(RunCommand(exe + " --out '" + out + "' --name 'Vesk Demo' --archive rel --folder 'Vesk Games' --nfo '" + s +
                       "/vesk.nfo.txt' --music '" + s + "/tune.mod' --volume-size 100K --crack '" + s +
                       "/crack/game.exe' --quality fast --threads 2 --no-installer '" + s + "/game'"),
            0);
  EXPECT_TRUE(fs::exists(out + "/rel.c00"));
  EXPECT_TRUE(fs::exists(out + "/crack.ace"));
  EXPECT_TRUE(fs::exists(out + "/Install.bin"));
  EXPECT_TRUE(fs::exists(out + "/vesk.nfo"));
  EXPECT_FALSE(fs::exists(out + "/Install"));

  // --help succeeds and prints the usage line; --version output starts with the program name.
  const ace::test::ProcessResult help = ace::test::RunProcess({exe, "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: vesk-pack"), std::string::npos);
  EXPECT_EQ(ace::test::RunProcess({exe, "--version"}).out.rfind("vesk-pack ", 0), 0u);
  const ace::test::ProcessResult bogus =
      ace::test::RunProcess({exe, "--out", out, "--archive", "rel", "--bogus", "x", s + "/game"});
  // Unknown options and bad option values exit with 2 and name the option on standard error.
  EXPECT_EQ(bogus.status, 2);
  EXPECT_NE(bogus.err.find("'--bogus'"), std::string::npos) << bogus.err;
  const ace::test::ProcessResult quality =
      ace::test::RunProcess({exe, "--out", out, "--archive", "rel", "--quality", "ultra", s + "/game"});
  EXPECT_EQ(quality.status, 2);
  EXPECT_NE(quality.err.find("--quality"), std::string::npos) << quality.err;
  const ace::test::ProcessResult threads =
      ace::test::RunProcess({exe, "--out", out, "--archive", "rel", "--threads", "0", s + "/game"});
  EXPECT_EQ(threads.status, 2);
  EXPECT_NE(threads.err.find("--threads"), std::string::npos) << threads.err;
  // A missing input file exits with 1, apart from the usage errors that exit with 2.
  EXPECT_EQ(RunCommand(exe + " --out '" + out + "' --archive rel --no-installer '" + s + "/missing'"), 1);
}

// Interrupts a rebuild and expects the earlier release to be left exactly as it was, with no
// temporary files remaining.
TEST(PackCommand, ASignalLeavesTheEarlierReleaseAsItWas) {
  const ScratchDir dir;
  const Sources src(dir);
  const fs::path out = dir.path() / "release";
  PackProgress progress;
  ASSERT_TRUE(PackRelease(OptionsFor(src, out), progress).ok);
  const auto before = Snapshot(out);
  // 48 MiB of random data (48 << 20 bytes) makes the rebuild last long enough for the signal to
  // arrive mid-build.
  WriteFile(src.root / "game/big.bin", ace::test::RandomData(48u << 20, 55));

  const pid_t pid = ace::test::StartProcess({VESK_PACK_EXE, "--out", out.string(), "--archive", "rel", "--no-installer",
                                             "--quality", "fastest", (src.root / "game").string()});
  ASSERT_TRUE(ace::test::WaitUntil(
      [&] { return !ace::test::FilesStartingWith(dir.path().string(), ".release.vesk-pack-").empty(); }));
  kill(pid, SIGINT);
  const ace::test::ProcessResult r = ace::test::WaitProcess(pid);
  // Exit status 128 plus the signal number shows the program ended because of the interrupt.
  EXPECT_EQ(r.status, 128 + SIGINT);
  EXPECT_TRUE(Snapshot(out) == before);
  // No file starting with ".release" may remain, which covers the temporary build files.
  EXPECT_TRUE(ace::test::FilesStartingWith(dir.path().string(), ".release").empty());
}

}  // namespace
}  // namespace vesk::pack
