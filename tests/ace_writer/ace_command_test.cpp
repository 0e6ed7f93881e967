// vesk-ace as a command: adding to archives, extracting, prompts and signals.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "ace/crc.h"
#include "ace/extract.h"
#include "process_support.h"
#include "round_trip_support.h"
#include "testdata.h"

namespace vesk::ace {
namespace {

namespace fs = std::filesystem;
using test::ProcessResult;
using vesk::test::ReadFile;
using vesk::test::WriteFile;

const std::string kExe = VESK_ACE_EXE;

// The tests add absolute paths and name entries relative to each argument's
// parent folder (-ep1); the default naming, the path as given, has a test of
// its own (AceIn runs the tool in a folder, as a user would).
ProcessResult Ace(std::vector<std::string> args) {
  // Only the add command gets -ep1, placed right after the command, so a case's own switches still
  // follow it. Example: {"a", "x.ace", "/t/d"} becomes {kExe, "a", "-ep1", "x.ace", "/t/d"}, while
  // {"x", "-s", "x.ace"} is passed on unchanged.
  if (!args.empty() && args[0] == "a") args.insert(args.begin() + 1, "-ep1");
  // The executable goes in front only after the args[0] check above; in the other order the check
  // would compare kExe with "a" and -ep1 would never be added.
  args.insert(args.begin(), kExe);
  return test::RunProcess(args);
}

// Lists through the library's ListArchive, not through the tool, so the keys are names as stored,
// with backslash separators such as "game\\a.txt". A later entry of the same name overwrites an
// earlier one. Indexing a name that is absent yields a default Entry, as std::map::operator[]
// does.
std::map<std::string, Entry> ListByName(const std::string& archive) {
  ExtractCallbacks callbacks;
  std::map<std::string, Entry> byName;
  for (const Entry& e : ListArchive(archive, callbacks).entries) byName[e.name] = e;
  return byName;
}

// -ep1 names each argument's entries from its parent, so src/game gives "game\\..." and the lone
// file gives "notes.txt". -v20K must split the data into volumes, so out.c00 has to exist. The
// archive is solid (-s) and extracted with the password given by -ppw.
TEST(AddCommand, StoresPathsRelativeToEachArgumentsParent) {
  const test::ScratchDir dir;
  const fs::path src = dir.path() / "deep/src";
  WriteFile(src / "game/a.txt", test::TextData(60000, 60));
  WriteFile(src / "game/sub/b.bin", test::RandomData(40000, 61));
  WriteFile(src / "game/sub/empty.txt", {});
  fs::create_directories(src / "game/nothing");
  WriteFile(dir.path() / "elsewhere/notes.txt", test::TextData(500, 62));

  // Writing a path into a std::string: dir / "out.ace" yields a string here, unlike dir.path() /
  // ..., which yields an fs::path.
  const std::string archive = dir / "out.ace";
  const ProcessResult r = Ace({"a", "-ppw", "-m4", "-d256K", "-s", "-v20K", archive, (src / "game").string(),
                               (dir.path() / "elsewhere/notes.txt").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "out.c00"));
  const ExtractSummary summary = test::ExtractArchive(archive, dir / "x", std::string("pw"));
  ASSERT_TRUE(summary.ok()) << summary.fatalMessage;
  auto expected = test::ReadTree(src);
  // After extraction, x holds game/... from src and notes.txt at the top, side by side, so the
  // expected tree is src's tree with notes.txt merged in.
  expected["notes.txt"] = test::ReadTree(dir.path() / "elsewhere")["notes.txt"];
  EXPECT_TRUE(test::ReadTree(dir.path() / "x") == expected);
  // -d256K asks for a 262144-byte dictionary, which is 2^18, so the entry records 18 dictionary
  // bits.
  EXPECT_EQ(ListByName(archive)["game\\a.txt"].dictionaryBits, 18u);
}

// Runs vesk-ace in `folder`, as a user in that folder would.
ProcessResult AceIn(const fs::path& folder, const std::vector<std::string>& args) {
  // sh receives the folder as $0 and the tool and its arguments as "$@". Quoting keeps folder
  // names with spaces whole. exec makes the shell's exit status the tool's own, and when cd fails
  // the tool never runs.
  std::vector<std::string> argv{"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", folder.string(), kExe};
  argv.insert(argv.end(), args.begin(), args.end());
  return test::RunProcess(argv);
}

// Turns stored names back into slash form and marks folders with a trailing '/'. This lets cases
// be written as plain sets such as {"d/", "d/f.txt"}.
std::set<std::string> StoredNames(const std::string& archive) {
  std::set<std::string> names;
  for (const auto& [name, entry] : ListByName(archive)) {
    std::string slashed = name;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    names.insert(slashed + (entry.IsDirectory() ? "/" : ""));
  }
  return names;
}

// AceIn calls RunProcess directly, so no -ep1 is added here, and each case shows the tool's
// default naming from inside base.
TEST(AddCommand, StoresPathsAsGivenMadeRelative) {
  const test::ScratchDir dir;
  const fs::path base = dir.path() / "base";
  WriteFile(base / "d/f.txt", test::TextData(3000, 70));
  WriteFile(base / "d/sub/g.txt", test::TextData(2000, 71));
  WriteFile(base / "top.txt", test::TextData(100, 72));
  const std::string absolute = (base / "d/f.txt").string();
  struct Case {
    std::vector<std::string> args;
    std::set<std::string> stored;
  };
  // Traced cases: "d/sub/../f.txt" is resolved to "d/f.txt". The leading ".." of "../base/top.txt"
  // is dropped. An absolute path loses only its first '/'. -ep stores bare file names and no
  // folders. -ep1 keeps the last folder, "sub/".
  const Case cases[] = {
      {{"d/f.txt"}, {"d/f.txt"}},
      {{"./d/f.txt"}, {"d/f.txt"}},
      {{"d/sub/../f.txt"}, {"d/f.txt"}},
      {{"../base/top.txt"}, {"base/top.txt"}},
      {{absolute}, {absolute.substr(1)}},
      {{"d"}, {"d/", "d/f.txt", "d/sub/", "d/sub/g.txt"}},
      {{"."}, {"d/", "d/f.txt", "d/sub/", "d/sub/g.txt", "top.txt"}},
      {{"-ep", "d"}, {"f.txt", "g.txt"}},
      {{"-ep1", "d/sub"}, {"sub/", "sub/g.txt"}},
  };
  for (const Case& c : cases) {
    const std::string archive = dir / "r.ace";
    // Each case needs a new archive; adding to the one left by the previous case would merge both
    // cases' names.
    fs::remove(archive);
    std::vector<std::string> args{"a", "-q", archive};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult r = AceIn(base, args);
    // The last argument is the path under test, so it labels the failing case.
    ASSERT_EQ(r.status, 0) << c.args.back() << ": " << r.err;
    EXPECT_EQ(StoredNames(archive), c.stored) << c.args.back();
  }

  // A file named the way it was stored replaces its entry.
  const std::string archive = dir / "r.ace";
  fs::remove(archive);
  // Adding "." stores five names: d/, d/f.txt, d/sub/, d/sub/g.txt and top.txt.
  ASSERT_EQ(AceIn(base, {"a", "-q", archive, "."}).status, 0);
  WriteFile(base / "d/f.txt", test::TextData(500, 73));
  ASSERT_EQ(AceIn(base, {"a", "-q", archive, "d/f.txt"}).status, 0);
  // Re-adding d/f.txt under the name it was stored with replaces that entry instead of adding a
  // sixth, and extraction shows the new 500-byte text.
  EXPECT_EQ(StoredNames(archive).size(), 5u);
  const ExtractSummary summary = test::ExtractArchive(archive, dir / "x");
  ASSERT_TRUE(summary.ok()) << summary.fatalMessage;
  EXPECT_EQ(ReadFile(dir.path() / "x/d/f.txt"), test::TextData(500, 73));
}

// Every bad command line must exit with status 2, name the offending switch or command, and leave
// no archive behind. The add cases also carry the -ep1 that Ace inserts.
TEST(AddCommand, UsageErrorsNameTheSwitchAndWriteNothing) {
  const test::ScratchDir dir;
  const std::string archive = dir / "bad.ace";
  WriteFile(dir.path() / "f.txt", test::TextData(10, 63));
  const std::string file = dir / "f.txt";
  struct Case {
    std::vector<std::string> args;
    std::string named;  // what the message must name
  };
  // "-c" followed by bytes above 0x7F is refused as non-ASCII. "-mt2" on extract is reported as
  // "-mt". A bare "-c" would prompt for comments, which needs a terminal that RunProcess does not
  // give.
  const Case cases[] = {
      {{"a", archive}, "nothing to add"},     {{"a", "-m9", archive, file}, "-m9"},
      {{"a", "-v10", archive, file}, "-v10"}, {{"a", "-v1X", archive, file}, "-v1X"},
      {{"a", "-d3K", archive, file}, "-d3K"}, {{"a", "--frobnicate", archive, file}, "--frobnicate"},
      {{"x", "-s", archive}, "-s"},           {{"z", archive}, "'z'"},
      {{"a", "-mt0", archive, file}, "-mt0"}, {{"a", "-mtx", archive, file}, "-mtx"},
      {{"x", "-mt2", archive}, "-mt"},        {{"a", "-c\xe9t\xe9", archive, file}, "ASCII"},
      {{"a", "-c", archive, file}, "-c"},  // nobody to ask: input is not a terminal
  };
  for (const Case& c : cases) {
    const ProcessResult r = Ace(c.args);
    EXPECT_EQ(r.status, 2) << c.named;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(archive)) << c.named;
  }
}

TEST(AddCommand, FileCommentsAreStoredListedAndKept) {
  const test::ScratchDir dir;
  WriteFile(dir.path() / "docs/a.txt", test::TextData(5000, 64));
  WriteFile(dir.path() / "docs/b.txt", test::TextData(7000, 65));
  const std::string archive = dir / "c.ace";
  // With text attached, -c gives that same comment to every file added in the run.
  ASSERT_EQ(Ace({"a", "-cRelease 2.4, final", archive, dir / "docs"}).status, 0);
  EXPECT_EQ(test::CommentOf(ListByName(archive)["docs\\a.txt"]), "Release 2.4, final");
  EXPECT_EQ(test::CommentOf(ListByName(archive)["docs"]), "");  // folders get none
  // The l command prints file comments in its listing.
  EXPECT_NE(Ace({"l", archive}).out.find("Release 2.4, final"), std::string::npos);

  // Entries carried over into the updated archive keep theirs.
  WriteFile(dir.path() / "c.txt", test::TextData(100, 66));
  // This update gives no -c, so c.txt gets no comment, while the docs entries carried over from
  // the old archive keep theirs.
  ASSERT_EQ(Ace({"a", archive, dir / "c.txt"}).status, 0);
  auto entries = ListByName(archive);
  EXPECT_EQ(test::CommentOf(entries["docs\\b.txt"]), "Release 2.4, final");
  EXPECT_EQ(test::CommentOf(entries["c.txt"]), "");
  // The updated archive must still test clean with t.
  ASSERT_EQ(Ace({"t", archive}).status, 0);

  // -c alone asks for each file; Enter gives none.
  const std::string asked = dir / "asked.ace";
  // A pseudo-terminal makes the tool believe a user is present, so a bare -c prompts per file.
  // -ep1 is written out because this call bypasses Ace, and it is why the prompts say "a.txt"
  // rather than a path.
  test::PtyProcess p = test::StartInPty({kExe, "a", "-ep1", "-c", asked, dir / "docs/a.txt", dir / "docs/b.txt"});
  ASSERT_TRUE(p.ReadUntil("Comment for a.txt (Enter for none): ")) << p.seen;
  // "the first\n" is exactly 10 bytes, so a short write fails the assertion.
  ASSERT_EQ(::write(p.master, "the first\n", 10), 10);
  ASSERT_TRUE(p.ReadUntil("Comment for b.txt (Enter for none): ")) << p.seen;
  ASSERT_EQ(::write(p.master, "\n", 1), 1);
  // The child is reaped before the master side of its terminal is closed.
  const ProcessResult r = test::WaitProcess(p.pid);
  close(p.master);
  ASSERT_EQ(r.status, 0) << p.seen;
  entries = ListByName(asked);
  EXPECT_EQ(test::CommentOf(entries["a.txt"]), "the first");
  EXPECT_EQ(test::CommentOf(entries["b.txt"]), "");
}

// Both runs get a fixed SOURCE_DATE_EPOCH and TZ, so recorded times cannot differ between them.
// Only the -mt thread count changes, and the two archives must then be byte for byte equal.
TEST(AddCommand, TheThreadCountDoesNotChangeTheArchive) {
  const test::ScratchDir dir;
  for (uint32_t i = 0; i < 12; ++i) {
    // Twelve files of different sizes, from 20000 bytes up to 20000 + 11 * 5000 = 75000, with
    // distinct seeds, give the threads uneven work.
    WriteFile(dir.path() / ("in/f" + std::to_string(i)), test::TextData(20000 + i * 5000, 67 + i));
  }
  const std::vector<std::string> epoch = {"SOURCE_DATE_EPOCH=1700000000", "TZ=UTC"};
  ASSERT_EQ(test::RunProcess({kExe, "a", "-mt1", dir / "one.ace", dir / "in"}, epoch).status, 0);
  ASSERT_EQ(test::RunProcess({kExe, "a", "-mt3", dir / "three.ace", dir / "in"}, epoch).status, 0);
  EXPECT_TRUE(ReadFile(dir.path() / "one.ace") == ReadFile(dir.path() / "three.ace"));
}

// An archive with "keep.txt" (best compression) and the folder "game".
struct UpdateFixture {
  // The constructor only writes the source files; each test builds the archive itself with the
  // switches it needs.
  explicit UpdateFixture(const test::ScratchDir& dir) : src(dir.path() / "src"), archive(dir / "u.ace") {
    WriteFile(src / "keep.txt", test::TextData(80000, 70));
    WriteFile(src / "game/a.txt", test::TextData(50000, 71));
    WriteFile(src / "game/b.txt", test::TextData(50000, 72));
  }
  fs::path src;
  std::string archive;
};

// Runs once plain and once solid. The second add re-adds game at -m0 with b.txt rewritten and
// new.txt created, giving five entries: keep.txt, game, game/a.txt, the new game/b.txt and
// game/new.txt.
TEST(AddCommand, AddsToAnExistingArchiveReplacingEntriesOfTheSameName) {
  for (const bool solid : {false, true}) {
    const test::ScratchDir dir;
    const UpdateFixture f(dir);
    std::vector<std::string> first = {"a", "-m5", f.archive, (f.src / "keep.txt").string(), (f.src / "game").string()};
    // -s must come right after the command, before the archive path.
    if (solid) first.insert(first.begin() + 1, "-s");
    ASSERT_EQ(Ace(first).status, 0);
    const Entry keptBefore = ListByName(f.archive)["keep.txt"];

    WriteFile(f.src / "game/b.txt", test::TextData(1000, 73));
    WriteFile(f.src / "game/new.txt", test::TextData(1000, 74));
    const ProcessResult r = Ace({"a", "-m0", f.archive, (f.src / "game").string()});
    ASSERT_EQ(r.status, 0) << r.err;

    auto entries = ListByName(f.archive);
    EXPECT_EQ(entries.size(), 5u) << "solid " << solid;
    if (!solid) {
      // Copied as it was packed, not stored again at -m0.
      EXPECT_EQ(entries["keep.txt"].method, keptBefore.method);
      EXPECT_EQ(entries["keep.txt"].packedSize, keptBefore.packedSize);
    }
    ASSERT_TRUE(test::ExtractArchive(f.archive, dir / "x").ok());
    // The extracted tree equal to src proves that b.txt holds its new 1000 bytes and that the
    // untouched files survived the rewrite.
    EXPECT_TRUE(test::ReadTree(dir.path() / "x") == test::ReadTree(f.src)) << "solid " << solid;
  }
}

// Comments of an archive being added to go over as they were stored: other
// archivers' comments may be a hundredth of their text (encoded again, they
// would grow past what a header holds), and a damaged one is kept too.
TEST(AddCommand, KeepsEveryCommentAsItWasStored) {
  // Packed comments of different lengths, up to 32767, are shared by several entries. damaged is
  // cut to 8 bytes, so its text cannot be decoded.
  const std::vector<uint8_t> small = test::PackedRepeatingComment(5000);
  const std::vector<uint8_t> large = test::PackedRepeatingComment(32767);
  std::vector<uint8_t> damaged = test::PackedRepeatingComment(3000);
  damaged.resize(8);  // ends before the text does
  const std::map<std::string, std::vector<uint8_t>> comments = {
      {"a.txt", large}, {"b.txt", small}, {"empty.txt", large}, {"d.txt", damaged}};
  for (const bool solid : {false, true}) {
    const test::ScratchDir dir;
    const std::string archive = dir / "old.ace";
    // The archive is built with ArchiveWriter rather than the tool, so the packed comment bytes
    // are stored exactly as given, whatever their length or state.
    ArchiveWriter writer;
    WriterOptions options;
    options.solid = solid;
    options.packedComment = test::PackedRepeatingComment(20000);
    ASSERT_TRUE(writer.Create(archive, options)) << writer.Error();
    for (const auto& [name, comment] : comments) {
      FileDetails details;
      details.packedComment = comment;
      ASSERT_TRUE(writer.BeginFile(name, 0x58B163C5, kAttrArchive, details)) << writer.Error();
      // empty.txt carries a large comment but no data.
      const std::vector<uint8_t> data = test::TextData(name == "empty.txt" ? 0 : 3000, 80);
      ASSERT_TRUE(writer.Write(data.data(), data.size()) && writer.EndFile()) << writer.Error();
    }
    ASSERT_TRUE(writer.Close()) << writer.Error();
    const ProcessResult listed = Ace({"l", archive});
    // Listing reports the unreadable comment with a marker and does not stop there.
    EXPECT_NE(listed.out.find("(the comment is damaged)"), std::string::npos) << listed.out;

    WriteFile(dir.path() / "new.txt", test::TextData(100, 81));
    const ProcessResult r = Ace({"a", archive, dir / "new.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    ExtractCallbacks callbacks;
    const ArchiveListing after = ListArchive(archive, callbacks);
    // The main comment and each entry's comment are compared as packed bytes, not as decoded text.
    EXPECT_TRUE(after.main.comment == options.packedComment) << "solid " << solid;
    // Four old entries plus new.txt make five; new.txt was added without -c, so its comment must
    // be empty.
    ASSERT_EQ(after.entries.size(), comments.size() + 1);
    for (const Entry& e : after.entries) {
      const auto it = comments.find(e.name);
      if (it == comments.end()) EXPECT_TRUE(e.packedComment.empty()) << e.name;
      else EXPECT_TRUE(e.packedComment == it->second) << e.name << " solid " << solid;
    }
    EXPECT_EQ(Ace({"t", archive}).status, 0);
  }
}

// The file holds plain text under an .ace name. Adding to it must exit with status 2 and leave
// every byte as it was.
TEST(AddCommand, NeverReplacesAFileThatIsNotAnArchive) {
  const test::ScratchDir dir;
  const std::vector<uint8_t> services = test::TextData(5000, 75);
  WriteFile(dir.path() / "notace.ace", services);
  WriteFile(dir.path() / "f.txt", test::TextData(100, 76));
  const ProcessResult r = Ace({"a", dir / "notace.ace", dir / "f.txt"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("not a readable ACE archive"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(dir.path() / "notace.ace"), services);
}

// Every file in the folder with its bytes: temporaries and stray changes show.
std::map<std::string, std::vector<uint8_t>> FolderState(const fs::path& dir) {
  std::map<std::string, std::vector<uint8_t>> state;
  // directory_iterator does not descend, so only top-level names count. Entries that are not
  // regular files are still recorded by name with empty contents, so a new folder or link also
  // changes the state.
  for (const auto& e : fs::directory_iterator(dir)) {
    state[e.path().filename().string()] = e.is_regular_file() ? ReadFile(e.path()) : std::vector<uint8_t>{};
  }
  return state;
}

// Breaks the CRC of the first header after the volume's main header.
void BreakFirstHeaderAfterMain(const fs::path& volume) {
  // The owner-write bit is added first so WriteFile can rewrite the volume whatever mode the tool
  // gave it.
  fs::permissions(volume, fs::perms::owner_write, fs::perm_options::add);
  std::vector<uint8_t> bytes = ReadFile(volume);
  // Bytes 2 and 3 are read as a little-endian 16-bit size, and the main header spans 4 bytes more
  // than that. Example: bytes 0x2A 0x00 give 4 + 42 = 46.
  const size_t mainSize = 4 + (bytes[2] | bytes[3] << 8);
  // From the next header's start, skipping 4 bytes and then 5 more lands inside its body (byte 55
  // in the example above). Flipping one bit there breaks its CRC. at() throws if the volume is
  // shorter.
  bytes.at(mainSize + 4 + 5) ^= 0x40;  // inside the next header's body
  WriteFile(volume, bytes);
}

// An update copies the old listing into the new archive and removes the old
// set's surplus volumes: a listing cut short by a missing or damaged volume
// would lose the entries after it. Refused, and nothing of the set changes.
TEST(AddCommand, AnIncompleteOrDamagedSetIsNeverUpdated) {
  // open defaults to the first volume. Only the last case opens set.c00 directly, and its message
  // must then name set.ace.
  struct Case {
    const char* what;
    const char* removed;  // a volume taken away
    const char* broken;   // a volume with a damaged header
    const char* named;    // what the message names
    const char* open = "set.ace";
  };
  const Case cases[] = {
      {"the last volume missing", "set.c01", nullptr, "set.c01"},
      {"a middle volume missing", "set.c00", nullptr, "set.c00"},
      {"a header CRC error in a volume", nullptr, "set.c00", "set.c00"},
      // It would become the first volume of a new set beside the old one.
      {"a later volume named", nullptr, nullptr, "set.ace", "set.c00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test::ScratchDir dir;
    const fs::path work = dir.path() / "work";
    WriteFile(dir.path() / "in/noise.bin", test::RandomData(50000, 86));
    WriteFile(dir.path() / "in/n.txt", test::TextData(300, 87));
    fs::create_directories(work);
    // 50000 random bytes barely compress, so at -v20K they fill set.ace, set.c00 and set.c01,
    // which the next line checks.
    ASSERT_EQ(Ace({"a", "-v20K", (work / "set.ace").string(), dir / "in/noise.bin"}).status, 0);
    ASSERT_TRUE(fs::exists(work / "set.c01"));
    if (c.removed) fs::remove(work / c.removed);
    if (c.broken) BreakFirstHeaderAfterMain(work / c.broken);
    // The snapshot is taken after the damage, so the assertion below proves that the refused
    // update touched nothing further.
    const auto before = FolderState(work);

    const ProcessResult r = Ace({"a", (work / c.open).string(), dir / "in/n.txt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("the archive is unchanged"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    EXPECT_EQ(FolderState(work), before);
  }
}

TEST(AddCommand, TheSharedSetWithoutItsLastVolumeIsNeverUpdated) {
  VESK_NEED_TESTDATA();
  const test::ScratchDir dir;
  // Only the first two volumes of the shared set are copied, so the tool must name multivolume.c01
  // as the missing one.
  for (const char* v : {"multivolume.ace", "multivolume.c00"}) {
    fs::copy_file(vesk_testdata::AceArchives() / "v1" / v, dir.path() / v);
  }
  WriteFile(dir.path() / "in/n.txt", test::TextData(300, 88));
  const auto before = FolderState(dir.path());
  const ProcessResult r = Ace({"a", dir / "multivolume.ace", dir / "in/n.txt"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("multivolume.c01"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the archive is unchanged"), std::string::npos) << r.err;
  EXPECT_EQ(FolderState(dir.path()), before);
}

// A volume's name may only be taken by the volume of the set being replaced:
// a foreign file there, or a stale volume of another set, is an error before
// the new set takes any name, and is never touched. The old set's own
// volumes beyond the new set's last go.
TEST(AddCommand, VolumesNeverOverwriteOtherFiles) {
  const test::ScratchDir dir;
  const fs::path work = dir.path() / "work";
  WriteFile(dir.path() / "in/big.bin", test::RandomData(50000, 89));
  WriteFile(dir.path() / "in/small.txt", test::TextData(300, 90));
  const std::string big = dir / "in/big.bin", small = dir / "in/small.txt";

  // A foreign file sits under the name the first continuation volume of n.ace will need.
  WriteFile(work / "n.c00", {'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'});
  auto before = FolderState(work);
  // 50000 random bytes at -v20K need n.c00, so the run must stop before writing anything, n.ace
  // included.
  ProcessResult r = Ace({"a", "-v20K", (work / "n.ace").string(), big});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("n.c00 exists and is not a volume"), std::string::npos) << r.err;
  EXPECT_EQ(FolderState(work), before);

  // n.ace alone, and beside it a volume of another set under n's next name.
  fs::remove(work / "n.c00");
  ASSERT_EQ(Ace({"a", "-v20K", (work / "other.ace").string(), big}).status, 0);
  ASSERT_EQ(Ace({"a", (work / "n.ace").string(), small}).status, 0);
  // n.c00 is now a real volume, but of the other set, so it still counts as not n's volume.
  fs::copy_file(work / "other.c00", work / "n.c00");
  before = FolderState(work);
  r = Ace({"a", "-v20K", (work / "n.ace").string(), big});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("n.c00 exists and is not a volume"), std::string::npos) << r.err;
  EXPECT_EQ(FolderState(work), before);
  // Without volumes the update needs no other name, and leaves it be.
  ASSERT_EQ(Ace({"a", (work / "n.ace").string(), big}).status, 0);
  EXPECT_EQ(ReadFile(work / "n.c00"), before["n.c00"]);

  // The other set, updated into a single file: its own volumes go.
  ASSERT_EQ(Ace({"a", (work / "other.ace").string(), small}).status, 0);
  EXPECT_FALSE(fs::exists(work / "other.c00"));
  EXPECT_FALSE(fs::exists(work / "other.c01"));
  EXPECT_EQ(ListByName((work / "other.ace").string()).size(), 2u);
}

// An update replaces the archive's file: it keeps its permissions and group
// (a private archive stays private), and a link to it stays a link.
TEST(AddCommand, AnUpdateKeepsTheArchivesModeGroupAndLinks) {
  const test::ScratchDir dir;
  WriteFile(dir.path() / "in/a.txt", test::TextData(300, 91));
  WriteFile(dir.path() / "in/b.txt", test::TextData(300, 92));
  WriteFile(dir.path() / "in/c.txt", test::TextData(300, 93));
  const std::string archive = dir / "real.ace";
  ASSERT_EQ(Ace({"a", archive, dir / "in/a.txt"}).status, 0);
  // Mode 0640 differs from what new files usually get, so keeping it shows the mode was carried
  // over.
  ASSERT_EQ(::chmod(archive.c_str(), 0640), 0);
  // A group other than the one new files get, where this user may give one.
  gid_t group = getegid();
  // root may give any group, so an arbitrary gid is used. Otherwise the last supplementary group
  // unlike the effective one is taken; if there is none, group stays egid and the check below
  // holds trivially.
  if (geteuid() == 0) {
    group = 4242;
  } else {
    // getgroups(0, nullptr) returns the count; clamping at 0 keeps a failed call from sizing the
    // vector from -1.
    std::vector<gid_t> groups(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)));
    if (getgroups(static_cast<int>(groups.size()), groups.data()) >= 0) {
      for (gid_t g : groups) {
        if (g != getegid()) group = g;
      }
    }
  }
  ASSERT_EQ(::chown(archive.c_str(), static_cast<uid_t>(-1), group), 0);

  ASSERT_EQ(Ace({"a", archive, dir / "in/b.txt"}).status, 0);
  struct stat st {};
  ASSERT_EQ(::stat(archive.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_gid, group);

  // The link target is relative and resolves inside dir. Updating through the link must leave
  // link.ace a symlink and write the new contents into real.ace.
  fs::create_symlink("real.ace", dir.path() / "link.ace");
  ASSERT_EQ(Ace({"a", dir / "link.ace", dir / "in/c.txt"}).status, 0);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.ace"));
  EXPECT_EQ(ListByName(archive).size(), 3u);
  ASSERT_EQ(::stat(archive.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(AddCommand, AFailedRunKeepsTheOldArchiveAndAMissingInputIsAWarning) {
  const test::ScratchDir dir;
  const UpdateFixture f(dir);
  ASSERT_EQ(Ace({"a", f.archive, (f.src / "keep.txt").string()}).status, 0);
  const std::vector<uint8_t> before = ReadFile(f.archive);

  // Headers of many empty folders cannot all go into one 1 KiB volume
  // ahead of a file's data: the writer gives up half-way.
  for (int i = 0; i < 60; ++i) fs::create_directories(f.src / "many" / ("empty folder number " + std::to_string(i)));
  WriteFile(f.src / "many/z.txt", test::TextData(3000, 77));
  const ProcessResult failed = Ace({"a", "-v1024", f.archive, (f.src / "many").string()});
  EXPECT_EQ(failed.status, 2) << failed.err;
  EXPECT_EQ(ReadFile(f.archive), before);
  EXPECT_TRUE(test::FilesStartingWith(dir.path(), ".u.").empty());

  // The link points at dir/gone, which never exists.
  fs::create_symlink(dir / "gone", f.src / "dangling");
  const ProcessResult warned =
      Ace({"a", f.archive, (f.src / "game").string(), dir / "missing.txt", (f.src / "dangling").string()});
  // A missing argument and a dangling link are warnings, giving status 1; the rest is still added,
  // and nothing from the failed "many" run got in.
  EXPECT_EQ(warned.status, 1);
  EXPECT_NE(warned.err.find("missing.txt: No such file or directory"), std::string::npos) << warned.err;
  EXPECT_NE(warned.err.find("dangling symbolic link"), std::string::npos) << warned.err;
  EXPECT_EQ(ListByName(f.archive).size(), 4u);  // keep.txt, game, game/a.txt, game/b.txt
}

TEST(AddCommand, NeverAddsTheArchiveToItself) {
  const test::ScratchDir dir;
  WriteFile(dir.path() / "self/data.txt", test::TextData(20000, 78));
  const std::string archive = dir / "self/self.ace";
  // The second run finds self.ace inside the folder it adds and must skip it again. Names carry
  // backslashes because -ep1 stores them as "self\\...".
  for (int run = 0; run < 2; ++run) {  // new, then adding to the existing one
    const ProcessResult r = Ace({"a", archive, dir / "self"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto entries = ListByName(archive);
    EXPECT_EQ(entries.count("self\\self.ace"), 0u) << "run " << run;
    EXPECT_EQ(entries.count("self\\data.txt"), 1u);
  }
}

TEST(AddCommand, ReportsLinksAndSpecialFilesAndKeepsModes) {
  const test::ScratchDir dir;
  const fs::path src = dir.path() / "src/tree";
  WriteFile(src / "run.sh", {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'});
  fs::permissions(src / "run.sh", fs::perms(0755));
  WriteFile(src / "private.txt", test::TextData(100, 79));
  fs::permissions(src / "private.txt", fs::perms(0600));
  // Even a link to an existing file is reported and skipped, like the dangling one and the FIFO,
  // so the run ends with status 1.
  fs::create_symlink("/etc/passwd", src / "passwd-link");
  fs::create_symlink(dir / "nowhere", src / "dangling");
  ASSERT_EQ(mkfifo((src / "fifo").c_str(), 0644), 0);

  const std::string archive = dir / "m.ace";
  const ProcessResult r = Ace({"a", archive, src.string()});
  EXPECT_EQ(r.status, 1);
  for (const char* name : {"passwd-link: symbolic link", "dangling: symbolic link", "fifo: a named pipe"}) {
    EXPECT_NE(r.err.find(name), std::string::npos) << name << "\n" << r.err;
  }
  EXPECT_EQ(ListByName(archive).size(), 3u);  // tree, run.sh, private.txt

  // umask 022 clears no bit of 0755 or 0600; it only fixes the mask the child inherits. The old
  // mask is restored right after the run.
  const mode_t mask = umask(022);
  const ProcessResult x = Ace({"x", archive, dir / "out/"});
  umask(mask);
  ASSERT_EQ(x.status, 0) << x.err;
  EXPECT_EQ(fs::status(dir.path() / "out/tree/run.sh").permissions(), fs::perms(0755));
  EXPECT_EQ(fs::status(dir.path() / "out/tree/private.txt").permissions(), fs::perms(0600));
}

TEST(AddCommand, ASignalWhileWritingKeepsTheOldArchive) {
  const test::ScratchDir dir;
  const UpdateFixture f(dir);
  ASSERT_EQ(Ace({"a", f.archive, (f.src / "keep.txt").string()}).status, 0);
  const std::vector<uint8_t> before = ReadFile(f.archive);
  // 48u << 20 is 50331648 random bytes, enough for the write to last until the signal arrives.
  WriteFile(f.src / "big/big.bin", test::RandomData(48u << 20, 80));

  const pid_t pid = test::StartProcess({kExe, "a", "-m1", f.archive, (f.src / "big").string()});
  // The signal is sent only once the update's temporary file (prefix ".u.ace-") exists, so it
  // lands mid-write. An exit by signal is reported as 128 plus the signal number.
  ASSERT_TRUE(test::WaitUntil([&] { return !test::FilesStartingWith(dir.path(), ".u.ace-").empty(); }));
  kill(pid, SIGINT);
  const ProcessResult r = test::WaitProcess(pid);
  EXPECT_TRUE(r.signalled);
  EXPECT_EQ(r.status, 128 + SIGINT);
  EXPECT_EQ(ReadFile(f.archive), before);
  EXPECT_TRUE(test::FilesStartingWith(dir.path(), ".u.").empty());
}

// An archive whose one file runs into a volume that is missing: extraction
// stops at the volume prompt with the file half-written.
struct MissingVolumeFixture {
  // 200000 random bytes at -v64K spread over several volumes. Removing v.c02 makes extraction stop
  // at a prompt, and dest/big.bin holding "old" shows whether the partial write replaced it.
  explicit MissingVolumeFixture(const test::ScratchDir& dir) : archive(dir / "v.ace"), dest(dir.path() / "dest") {
    WriteFile(dir.path() / "src/big.bin", test::RandomData(200000, 81));
    EXPECT_EQ(Ace({"a", "-v64K", archive, dir / "src/big.bin"}).status, 0);
    fs::remove(dir / "v.c02");
    WriteFile(dest / "big.bin", {'o', 'l', 'd'});
  }
  std::string archive;
  fs::path dest;
};

TEST(ExtractCommand, SignalsAtAPromptRemoveThePartialFile) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const test::ScratchDir dir;
    const MissingVolumeFixture f(dir);
    // -o+ permits overwriting, so only the signal handling can be what keeps the old big.bin. A
    // fresh folder and fixture are used for each signal.
    test::PtyProcess p = test::StartInPty({kExe, "x", "-o+", f.archive, f.dest.string() + "/"});
    ASSERT_TRUE(p.ReadUntil("Put the volume in place")) << p.seen;
    // At the prompt, exactly one partial file exists in dest; after the signal, it must be gone.
    EXPECT_EQ(test::FilesStartingWith(f.dest.string(), ".vesk-partial-").size(), 1u);
    kill(p.pid, signal);
    const ProcessResult r = test::WaitProcess(p.pid);
    close(p.master);
    EXPECT_EQ(r.status, 128 + signal);
    EXPECT_TRUE(test::FilesStartingWith(f.dest.string(), ".vesk-partial-").empty()) << signal;
    EXPECT_EQ(ReadFile(f.dest / "big.bin"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  }
}

TEST(ExtractCommand, CtrlCAtThePasswordPromptGivesTheEchoBack) {
  const test::ScratchDir dir;
  WriteFile(dir.path() / "secret.txt", test::TextData(1000, 82));
  ASSERT_EQ(Ace({"a", "-ppw", dir / "e.ace", dir / "secret.txt"}).status, 0);
  test::PtyProcess p = test::StartInPty({kExe, "t", dir / "e.ace"});
  ASSERT_TRUE(p.ReadUntil("Password for secret.txt: ")) << p.seen;
  termios during{};
  // The test polls until the tool has turned echo off, so the later check shows that echo was
  // restored. Without the wait, the signal could land before echo was ever off.
  ASSERT_TRUE(test::WaitUntil([&] { return tcgetattr(p.master, &during) == 0 && !(during.c_lflag & ECHO); }));
  kill(p.pid, SIGINT);
  const ProcessResult r = test::WaitProcess(p.pid);
  termios after{};
  // The terminal settings are read after the child has exited, when only its cleanup could have
  // changed them.
  ASSERT_EQ(tcgetattr(p.master, &after), 0);
  close(p.master);
  EXPECT_EQ(r.status, 128 + SIGINT);
  EXPECT_TRUE(after.c_lflag & ECHO);
}

TEST(Commands, FollowTheArchiverConventions) {
  const test::ScratchDir dir;
  WriteFile(dir.path() / "src/docs/readme.txt", test::TextData(3000, 83));
  WriteFile(dir.path() / "src/docs/notes.md", test::TextData(2000, 84));
  WriteFile(dir.path() / "src/bin/tool.bin", test::BinaryData(5000, 85));
  const std::string archive = dir / "c.ace";
  // -q leaves standard output empty for a successful add.
  ASSERT_EQ(Ace({"a", "-q", archive, dir / "src/docs", dir / "src/bin"}).out, "");

  const ProcessResult help = Ace({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: vesk-ace"), std::string::npos);
  EXPECT_EQ(help.err, "");
  const ProcessResult version = Ace({"--version"});
  EXPECT_EQ(version.status, 0);
  // rfind with position 0 only matches at the start, so this is a prefix check on the version
  // line.
  EXPECT_EQ(version.out.rfind("vesk-ace ", 0), 0u);

  // Masks: a name pattern anywhere, a folder with its contents.
  const ProcessResult listed = Ace({"l", archive, "*.txt"});
  EXPECT_NE(listed.out.find("docs/readme.txt"), std::string::npos);
  EXPECT_EQ(listed.out.find("notes.md"), std::string::npos);
  // The mask "bin" selects that folder and its contents, and nothing from docs.
  ASSERT_EQ(Ace({"x", archive, "bin", dir / "masked/"}).status, 0);
  EXPECT_TRUE(fs::exists(dir.path() / "masked/bin/tool.bin"));
  EXPECT_FALSE(fs::exists(dir.path() / "masked/docs"));
  // A mask that matches nothing gives status 1.
  EXPECT_EQ(Ace({"t", archive, "nothing*"}).status, 1);

  // e drops the folders.
  ASSERT_EQ(Ace({"e", "-o", dir / "flat", archive}).status, 0);
  EXPECT_TRUE(fs::exists(dir.path() / "flat/readme.txt"));
  EXPECT_TRUE(fs::exists(dir.path() / "flat/tool.bin"));

  // -o- keeps an existing file without a word on stdout, -o+ replaces it.
  WriteFile(dir.path() / "flat/readme.txt", {'m', 'i', 'n', 'e'});
  const ProcessResult kept = Ace({"e", "-o-", archive, "readme.txt", dir / "flat/"});
  EXPECT_EQ(kept.status, 0);
  // With -o-, a kept file prints no "Extracted" line; -o+ then writes the archived bytes over
  // "mine".
  EXPECT_EQ(kept.out.find("Extracted"), std::string::npos) << kept.out;
  EXPECT_EQ(ReadFile(dir.path() / "flat/readme.txt"), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
  ASSERT_EQ(Ace({"e", "-o+", archive, "readme.txt", dir / "flat/"}).status, 0);
  EXPECT_EQ(ReadFile(dir.path() / "flat/readme.txt"), ReadFile(dir.path() / "src/docs/readme.txt"));
  // -q with -y leaves standard output empty even when every file is overwritten.
  EXPECT_EQ(Ace({"x", "-q", "-y", archive, dir / "flat/"}).out, "");
}

TEST(Commands, ControlCharactersInNamesNeverReachTheTerminal) {
  const test::ScratchDir dir;
  // The name contains ESC (\x1b) and BEL (\x07) control bytes.
  const std::string hostile = "\x1b]0;owned\x07\x1b[2Jevil.txt";
  {
    ArchiveWriter writer;
    ASSERT_TRUE(writer.Create(dir / "h.ace", WriterOptions{}));
    // BeginCopiedFile writes the header as given, so the name reaches the archive without the
    // checks that names of added files get.
    FileHeader h;  // a copied entry keeps its name as it was stored
    h.name = hostile;
    h.packedSize = 1;
    h.originalSize = 1;
    h.crc32 = 0xFFFFFFFF;
    ASSERT_TRUE(writer.BeginCopiedFile(h) && writer.Write("x", 1) && writer.EndFile());
    ASSERT_TRUE(writer.Close());
  }
  const std::vector<std::vector<std::string>> runs = {
      {"l", dir / "h.ace"}, {"t", dir / "h.ace"}, {"x", "-y", dir / "h.ace", dir / "out/"}};
  for (const auto& args : runs) {
    const std::string& command = args.front();
    const ProcessResult r = Ace(args);
    // Neither stream may carry the raw ESC or BEL byte. The name must appear escaped instead, with
    // ESC shown as \e and BEL as \x07.
    for (const std::string& text : {r.out, r.err}) {
      EXPECT_EQ(text.find('\x1b'), std::string::npos) << command << ": " << text;
      EXPECT_EQ(text.find('\x07'), std::string::npos) << command;
    }
    EXPECT_NE((r.out + r.err).find("\\e]0;owned\\x07"), std::string::npos) << command;
  }
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // Counts non-overlapping matches by stepping past each one; Count("aaaa", "aa") is 2.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Writes entries with names exactly as given (separators included), the way
// an archive from elsewhere may hold them.
void WriteRawNames(const std::string& archive, const std::vector<std::string>& names) {
  ArchiveWriter writer;
  ASSERT_TRUE(writer.Create(archive, WriterOptions{}));
  for (const std::string& name : names) {
    FileHeader h;
    h.name = name;
    h.packedSize = 1;
    h.originalSize = 1;
    // The CRC is computed over the single stored byte "x", so these entries themselves test clean.
    h.crc32 = UpdateCrc32(kCrcInit, reinterpret_cast<const uint8_t*>("x"), 1);
    ASSERT_TRUE(writer.BeginCopiedFile(h) && writer.Write("x", 1) && writer.EndFile()) << writer.Error();
  }
  ASSERT_TRUE(writer.Close());
}

TEST(ListCommand, DamageEndsWithStatus2AndOneMessage) {
  const test::ScratchDir dir;
  WriteFile(dir.path() / "in/one.txt", test::TextData(3000, 90));
  WriteFile(dir.path() / "in/two.txt", test::TextData(3000, 91));
  WriteFile(dir.path() / "big/big.bin", test::RandomData(150000, 92));
  ASSERT_EQ(Ace({"a", "-m0", dir / "whole.ace", dir / "in"}).status, 0);
  ASSERT_EQ(Ace({"a", "-v64K", dir / "vol.ace", dir / "big"}).status, 0);
  const std::vector<uint8_t> whole = ReadFile(dir.path() / "whole.ace");

  // Changing one name byte in the header makes its CRC fail.
  std::vector<uint8_t> badCrc = whole;  // a byte of the last entry's name
  const std::string name = "two.txt";
  // std::search finds the first "two.txt" in the file, which the test takes to be in that entry's
  // header.
  const auto at = std::search(badCrc.begin(), badCrc.end(), name.begin(), name.end());
  ASSERT_NE(at, badCrc.end());
  *at = 'T';
  WriteFile(dir.path() / "crc.ace", badCrc);
  // Dropping the last 1000 bytes leaves the archive truncated.
  WriteFile(dir.path() / "cut.ace", std::vector<uint8_t>(whole.begin(), whole.end() - 1000));
  fs::remove(dir.path() / "vol.c01");

  struct Case {
    std::string archive;
    std::string named;  // what the one message names
  };
  // Each damaged case must give status 2 and exactly one message naming the archive or the missing
  // volume. whole.ace listing with status 0 below shows the damage caused the failures.
  const Case cases[] = {{dir / "crc.ace", "crc.ace"},
                        {dir / "cut.ace", "cut.ace"},
                        {dir / "vol.ace", "vol.c01"},
                        {dir / "nonexistent.ace", "nonexistent.ace"}};
  for (const Case& c : cases) {
    const ProcessResult l = Ace({"l", c.archive});
    EXPECT_EQ(l.status, 2) << c.archive << "\n" << l.out << l.err;
    EXPECT_EQ(Count(l.err, c.named), 1u) << l.err;
    EXPECT_EQ(Ace({"t", c.archive}).status, 2) << c.archive;
  }
  EXPECT_EQ(Ace({"l", dir / "whole.ace"}).status, 0);
}

TEST(ListCommand, TheMalformedSharedArchiveIsDamage) {
  VESK_NEED_TESTDATA();
  const std::string archive = (vesk_testdata::AceArchives() / "v1/out_of_bounds.ace").string();
  const ProcessResult l = Ace({"l", archive});
  EXPECT_EQ(l.status, 2) << l.out << l.err;
  EXPECT_EQ(Ace({"t", archive}).status, 2);
}

TEST(ExtractCommand, FilesKeptWithoutAskingAreAWarningAndCounted) {
  const test::ScratchDir dir;
  WriteFile(dir.path() / "src/a.txt", test::TextData(1000, 93));
  WriteFile(dir.path() / "src/b.txt", test::TextData(1000, 94));
  const std::string archive = dir / "k.ace";
  ASSERT_EQ(Ace({"a", archive, dir / "src"}).status, 0);
  struct Case {
    std::vector<std::string> switches;
    int status;
    std::string summary;  // expected on standard output, empty for none
  };
  // With no switch and no terminal to ask, an existing file is kept with a warning (status 1). -o-
  // asks for the same outcome, so status is 0. -q hides the summary but keeps status 1. -o+ and -y
  // replace it.
  const Case cases[] = {
      {{}, 1, "1 file(s) extracted, 1 existing kept (not overwritten)"},       // nobody to ask: kept, warned
      {{"-o-"}, 0, "1 file(s) extracted, 1 existing kept (not overwritten)"},  // asked for
      {{"-q"}, 1, ""},
      {{"-o+"}, 0, "2 file(s) extracted\n"},
      {{"-y"}, 0, "2 file(s) extracted\n"},
  };
  for (const Case& c : cases) {
    const fs::path dest = dir.path() / "dest";
    fs::remove_all(dest);
    // Only a.txt is pre-placed, with "mine", so only it can be kept; b.txt must always come out.
    WriteFile(dest / "src/a.txt", {'m', 'i', 'n', 'e'});
    std::vector<std::string> args = {"x"};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    args.insert(args.end(), {archive, dest.string() + "/"});
    const ProcessResult r = Ace(args);
    const std::string label = c.switches.empty() ? "(none)" : c.switches.front();
    EXPECT_EQ(r.status, c.status) << label << "\n" << r.err;
    if (!c.summary.empty()) {
      EXPECT_NE(r.out.find(c.summary), std::string::npos) << label << "\n" << r.out;
    }
    // Only -o+ and -y should leave a.txt equal to the source.
    const bool replaced = c.switches == std::vector<std::string>{"-o+"} || c.switches == std::vector<std::string>{"-y"};
    EXPECT_EQ(ReadFile(dest / "src/a.txt") == ReadFile(dir.path() / "src/a.txt"), replaced) << label;
    EXPECT_EQ(ReadFile(dest / "src/b.txt"), ReadFile(dir.path() / "src/b.txt")) << label;
  }
}

TEST(ExtractCommand, AFolderIsAMatchAndNoMatchMakesNoFolder) {
  const test::ScratchDir dir;
  fs::create_directories(dir.path() / "top/empty");
  WriteFile(dir.path() / "top/f.txt", test::TextData(500, 95));
  const std::string archive = dir / "m.ace";
  ASSERT_EQ(Ace({"a", archive, dir / "top"}).status, 0);
  struct Case {
    std::string command, mask;
    int status;
    std::string made;  // what the destination holds afterwards, empty: no destination at all
  };
  // A folder mask matches with or without its parent folder. t and l make no destination, and a
  // mask that matches nothing makes no destination folder either, with status 1.
  const Case cases[] = {
      {"x", "top/empty", 0, "top/empty"}, {"x", "empty", 0, "top/empty"},     {"t", "top/empty", 0, ""},
      {"l", "top/empty", 0, ""},          {"x", "nothing*", 1, ""},           {"t", "nothing*", 1, ""},
      {"e", "nothing*", 1, ""},           {"x", "top/f.txt", 0, "top/f.txt"},
  };
  for (const Case& c : cases) {
    const fs::path dest = dir.path() / "dest";
    fs::remove_all(dest);
    std::vector<std::string> args = {c.command, archive, c.mask};
    if (c.command == "x" || c.command == "e") args.push_back(dest.string() + "/");
    const ProcessResult r = Ace(args);
    EXPECT_EQ(r.status, c.status) << c.command << " " << c.mask << "\n" << r.err;
    if (c.status == 0) {
      // A successful run must print nothing about matching on standard error.
      EXPECT_EQ(r.err.find("match"), std::string::npos) << r.err;
    }
    const fs::path made = c.made.empty() ? dest : dest / c.made;
    EXPECT_EQ(fs::exists(made), !c.made.empty()) << c.command << " " << c.mask;
  }
}

TEST(AddCommand, NamesThatWouldNotComeBackAreRefusedOrKeptAsBytes) {
  const test::ScratchDir dir;
  const fs::path src = dir.path() / "src";
  // On this system a backslash is an ordinary name byte, so this is a single file, not a folder.
  WriteFile(src / "back\\slash.txt", test::TextData(100, 96));
  WriteFile(src / "bad\xffutf", test::TextData(100, 97));
  WriteFile(src / "caf\xc3\xa9.txt", test::TextData(100, 98));
  const std::string archive = dir / "n.ace";
  const ProcessResult r = Ace({"a", archive, src.string()});
  // The backslash name is refused with a warning (status 1) that names the file and the character.
  // The other two names must come back byte for byte.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("slash.txt"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("'\\'"), std::string::npos) << r.err;

  ASSERT_EQ(Ace({"x", archive, dir / "out/"}).status, 0);
  auto expected = test::ReadTree(src);
  expected.erase("back\\slash.txt");
  EXPECT_TRUE(test::ReadTree(dir.path() / "out/src") == expected);
  // The refused file does not reappear under "back" as if its backslash had been a separator.
  EXPECT_FALSE(fs::exists(dir.path() / "out/src/back"));
  // The listing shows the byte 0xFF escaped as \xFF rather than raw.
  EXPECT_NE(Ace({"l", archive}).out.find("src/bad\\xFFutf"), std::string::npos);
}

TEST(AddCommand, AFileThatShrinksOnceWalkedIsAWarning) {
  // The walk saw the whole file; it is cut while the tool waits for its comment.
  const test::ScratchDir dir;
  const fs::path file = dir.path() / "shrinks.bin";
  WriteFile(file, test::RandomData(300000, 99));
  WriteFile(dir.path() / "steady.txt", test::TextData(1000, 100));
  const std::string archive = dir / "s.ace";
  test::PtyProcess p = test::StartInPty({kExe, "a", "-ep1", "-c", archive, file.string(), dir / "steady.txt"});
  ASSERT_TRUE(p.ReadUntil("Comment for shrinks.bin (Enter for none): ")) << p.seen;
  // The file shrinks while the tool waits at its comment prompt, after the walk has seen its full
  // 300000 bytes.
  fs::resize_file(file, 1000);
  ASSERT_EQ(::write(p.master, "\n", 1), 1);
  ASSERT_TRUE(p.ReadUntil("Comment for steady.txt (Enter for none): ")) << p.seen;
  ASSERT_EQ(::write(p.master, "\n", 1), 1);
  const ProcessResult r = test::WaitProcess(p.pid);
  close(p.master);
  EXPECT_EQ(r.status, 1) << p.seen;
  // The warning goes to the terminal, so it is found in p.seen rather than r.err. The archive
  // written must still test clean.
  EXPECT_NE(p.seen.find("shrinks.bin: changed while it was read"), std::string::npos) << p.seen;
  EXPECT_EQ(Ace({"t", archive}).status, 0);
}

TEST(Commands, MessagesShowStoredNamesWithSlashes) {
  const test::ScratchDir dir;
  WriteFile(dir.path() / "top/exec.sh", test::TextData(2000, 101));
  WriteFile(dir.path() / "top/sub/deep.txt", test::TextData(2000, 102));
  const std::string secret = dir / "secret.ace";
  ASSERT_EQ(Ace({"a", "-ppw", secret, dir / "top"}).status, 0);
  const std::string plain = dir / "plain.ace";
  ASSERT_EQ(Ace({"a", plain, dir / "top"}).status, 0);
  const std::string unsafe = dir / "unsafe.ace";
  // The names are stored with backslashes as another archive might hold them; messages must show
  // them with slashes.
  WriteRawNames(unsafe, {"..\\..\\evil.txt", "ok\\fine.txt"});
  // A file under top/sub blocks the folder that deep.txt needs.
  WriteFile(dir.path() / "blocked/top/sub", {'f'});  // a file where a folder must go

  struct Case {
    std::vector<std::string> args;
    std::string shown;  // the name as the message must show it
    size_t lines;       // lines on standard error that name it
  };
  // Each failing run must name its entry on exactly one stderr line. No backslash may appear
  // anywhere in the output, and the unsafe name must not be extracted.
  const Case cases[] = {
      {{"t", secret}, "top/exec.sh", 1},
      {{"x", secret, dir / "nopw/"}, "top/sub/deep.txt", 1},
      {{"x", plain, dir / "blocked/"}, "top/sub/deep.txt", 1},
      {{"x", unsafe, dir / "unsafe/"}, "refused unsafe name \"../../evil.txt\"", 1},
      {{"t", "-pwrong", secret}, "top/exec.sh: wrong password", 1},
  };
  for (const Case& c : cases) {
    const ProcessResult r = Ace(c.args);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(Count(r.err, c.shown), c.lines) << c.args.front() << " " << c.shown << "\n" << r.err;
    EXPECT_EQ((r.out + r.err).find('\\'), std::string::npos) << r.out << r.err;
  }
  EXPECT_FALSE(fs::exists(dir.path() / "evil.txt"));
}

TEST(AddCommand, AWrongPasswordOnASolidUpdateSaysSo) {
  const test::ScratchDir dir;
  WriteFile(dir.path() / "in/a.txt", test::TextData(40000, 103));
  WriteFile(dir.path() / "in/b.txt", test::TextData(40000, 104));
  WriteFile(dir.path() / "new.txt", test::TextData(100, 105));
  const std::string archive = dir / "solid.ace";
  ASSERT_EQ(Ace({"a", "-s", "-ppw", archive, dir / "in"}).status, 0);
  const std::vector<uint8_t> before = ReadFile(archive);
  // -pPW differs from the right password only in case.
  for (const char* wrong : {"-pwrong", "-ppx", "-pPW"}) {
    const ProcessResult r = Ace({"a", wrong, archive, dir / "new.txt"});
    EXPECT_EQ(r.status, 2) << wrong;
    // The update must fail naming the first entry, in/a.txt, with a wrong-password message and no
    // decoder detail such as "Huffman", and it must leave the archive byte for byte as it was.
    EXPECT_NE(r.err.find("in/a.txt: wrong password"), std::string::npos) << wrong << ": " << r.err;
    EXPECT_EQ(r.err.find("Huffman"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(archive), before);
  }
}

}  // namespace
}  // namespace vesk::ace
