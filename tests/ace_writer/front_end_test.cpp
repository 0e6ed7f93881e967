// vesk-ace driven the way archive front ends drive a command-line extractor:
// list with v and read the rows back, pick members by @listfile, stream one
// with p, extract everything into a folder given with a trailing '/'. The
// results are held against each archive's known contents.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "process_support.h"
#include "test_support.h"
#include "testdata.h"

namespace vesk::ace {
namespace {

namespace fs = std::filesystem;
using test::ProcessResult;

const std::string kExe = VESK_ACE_EXE;

ProcessResult Ace(std::vector<std::string> args) {
  args.insert(args.begin(), kExe);
  return test::RunProcess(args);
}

// What a front end knows of an archive: its path, the password it was told,
// and the files it must yield (relative '/' path -> md5).
struct KnownArchive {
  std::string path;
  std::optional<std::string> password;
  std::map<std::string, std::string> files;
};

struct Row {
  uint64_t size = 0;
  uint64_t packed = 0;
  std::string attributes;
  std::string crc;
  std::string name;
  bool folder() const { return attributes.starts_with("D"); }
};

struct VerboseListing {
  std::vector<Row> rows;
  uint64_t totalSize = 0;
  unsigned totalFiles = 0;
  bool complete = false;  // both rules and the totals line were found
};

// Reads a v listing back as a front end does: the rows lie between the two
// rules, eight fields apart by blanks, then the name after the CRC's blank.
VerboseListing ParseVerboseListing(const std::string& out) {
  static const std::regex row(R"(^ *(\d+) +(\d+) +(\d+)% +(\S+) +(\S+) +(\S+) +(\S+) +([0-9A-F]{8}) (.*)$)");
  static const std::regex totals(R"(^ *(\d+) +(\d+) +(\d+)% (\d+) files$)");
  VerboseListing listing;
  std::istringstream lines(out);
  std::string line;
  int rules = 0;
  while (std::getline(lines, line)) {
    if (line.starts_with("------------ ")) {
      ++rules;
      continue;
    }
    std::smatch m;
    if (rules == 1 && std::regex_match(line, m, row)) {
      listing.rows.push_back({std::stoull(m[1]), std::stoull(m[2]), m[6], m[8], m[9]});
    } else if (rules == 2 && std::regex_match(line, m, totals)) {
      listing.totalSize = std::stoull(m[1]);
      listing.totalFiles = unsigned(std::stoul(m[4]));
      listing.complete = true;
    }
  }
  return listing;
}

std::vector<std::string> WithPassword(const KnownArchive& archive, std::vector<std::string> args) {
  if (archive.password) args.insert(args.begin() + 1, "-p" + *archive.password);
  return args;
}

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void WriteFileIn(const fs::path& path, const std::vector<uint8_t>& data) {
  fs::create_directories(path.parent_path());
  test::WriteFile(path, data);
}

// The whole round of a front end on one archive.
void DriveLikeAFrontEnd(const KnownArchive& archive, const fs::path& work) {
  SCOPED_TRACE(archive.path);
  // v: every file with its size, nothing else, and totals that add up.
  const ProcessResult listed = Ace(WithPassword(archive, {"v", "-c-", archive.path}));
  ASSERT_EQ(listed.status, 0) << listed.err;
  const VerboseListing listing = ParseVerboseListing(listed.out);
  ASSERT_TRUE(listing.complete) << listed.out;
  std::map<std::string, Row> files;
  uint64_t sum = 0;
  for (const Row& r : listing.rows) {
    if (r.folder()) continue;
    files[r.name] = r;
    sum += r.size;
  }
  std::vector<std::string> names;
  for (const auto& [name, md5] : archive.files) names.push_back(name);
  std::vector<std::string> listedNames;
  for (const auto& [name, row] : files) listedNames.push_back(name);
  EXPECT_EQ(listedNames, names);
  EXPECT_EQ(listing.totalSize, sum);
  EXPECT_EQ(listing.totalFiles, files.size());

  // x into a folder named with a trailing '/': exactly the known files.
  const fs::path all = work / "all";
  const ProcessResult extracted = Ace(WithPassword(archive, {"x", "-y", archive.path, all.string() + "/"}));
  EXPECT_EQ(extracted.status, 0) << extracted.err;
  EXPECT_EQ(test::FilesWithMd5(all), archive.files);
  for (const auto& [name, row] : files) EXPECT_EQ(fs::file_size(all / name), row.size) << name;

  // One member, the deepest, by @listfile (CR LF, blank lines) and by p.
  const std::string member = *std::max_element(names.begin(), names.end(), [](const auto& a, const auto& b) {
    return std::count(a.begin(), a.end(), '/') < std::count(b.begin(), b.end(), '/');
  });
  WriteText(work / "pick.lst", "\r\n" + member + "\r\n\r\n");
  const fs::path one = work / "one";
  const ProcessResult picked =
      Ace(WithPassword(archive, {"x", "-y", archive.path, "@" + (work / "pick.lst").string(), one.string() + "/"}));
  EXPECT_EQ(picked.status, 0) << picked.err;
  EXPECT_EQ(test::FilesWithMd5(one), (std::map<std::string, std::string>{{member, archive.files.at(member)}}));

  const ProcessResult streamed = Ace(WithPassword(archive, {"p", archive.path, member}));
  EXPECT_EQ(streamed.status, 0) << streamed.err;
  EXPECT_EQ(test::Md5Hex(std::vector<uint8_t>(streamed.out.begin(), streamed.out.end())), archive.files.at(member));

  // The JSON listing names the same files with the same sizes and CRCs.
  const ProcessResult json = Ace({"l", "--json", archive.path});
  EXPECT_EQ(json.status, 0) << json.err;
  for (const auto& [name, row] : files) {
    const std::string record = "{\"name\":\"" + name + "\",\"directory\":false,\"size\":" + std::to_string(row.size) +
                               ",\"packed_size\":" + std::to_string(row.packed) + ",";
    EXPECT_NE(json.out.find("\n" + record), std::string::npos) << record;
    EXPECT_NE(json.out.find("\"crc32\":\"" + row.crc + "\""), std::string::npos) << name;
  }
}

KnownArchive Shared(const std::string& name, std::optional<std::string> password = std::nullopt) {
  const fs::path path = test::FixtureDir() / name;
  return {path.string(), password, test::Md5List(path.string() + ".md5")};
}

// Every shared archive that comes with the list of what it holds.
TEST(FrontEnd, DrivesEverySharedArchiveWithAContentsList) {
  VESK_NEED_TESTDATA();
  const std::map<std::string, std::optional<std::string>> passwords = {{"v2/passwd2.ace", "1234"}};
  unsigned driven = 0;
  for (const auto& item : fs::recursive_directory_iterator(test::FixtureDir())) {
    if (item.path().extension() != ".md5") continue;
    const std::string archive = fs::relative(item.path(), test::FixtureDir()).replace_extension().generic_string();
    const auto password = passwords.find(archive);
    const test::ScratchDir work;
    DriveLikeAFrontEnd(Shared(archive, password == passwords.end() ? std::nullopt : password->second), work.path());
    ++driven;
  }
  EXPECT_GE(driven, 4u);
}

// Archives of its own: solid, encrypted, in volumes; and under names that do
// not say what they are, as comic-book readers and download folders have them.
TEST(FrontEnd, DrivesArchivesItMakesUnderAnyName) {
  const test::ScratchDir dir;
  const fs::path src = dir.path() / "src";
  WriteFileIn(src / "top.txt", std::vector<uint8_t>(5000, 't'));
  WriteFileIn(src / "pages/page 01.txt", std::vector<uint8_t>{'a', 'b', '\n', 'c'});
  WriteFileIn(src / "pages/deep/empty.bin", {});
  std::vector<uint8_t> noise(70000);
  uint32_t x = 7;
  for (uint8_t& b : noise) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
  WriteFileIn(src / "pages/deep/noise.bin", noise);
  const auto contents = test::FilesWithMd5(src);

  struct Case {
    const char* name;
    std::vector<std::string> switches;
    std::optional<std::string> password;
  };
  const Case cases[] = {
      {"plain.ace", {}, std::nullopt},
      {"book.cba", {"-s", "-m5"}, std::nullopt},
      {"locked.foo", {"-pse cret"}, "se cret"},
      {"split.cba", {"-v20K"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path archive = dir.path() / c.name;
    std::vector<std::string> args{"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", src.string(), kExe, "a", "-q"};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    args.insert(args.end(), {archive.string(), "top.txt", "pages"});
    const ProcessResult made = test::RunProcess(args);
    ASSERT_EQ(made.status, 0) << made.err;
    const test::ScratchDir work;
    DriveLikeAFrontEnd({archive.string(), c.password, contents}, work.path());
  }
  EXPECT_TRUE(fs::exists(dir.path() / "split.c00"));
}

// Names are outside input: whatever they hold, the JSON listing stays valid
// JSON, and a name that is not UTF-8 comes with its stored bytes.
TEST(FrontEnd, TheJsonListingEscapesAnyName) {
  const test::ScratchDir dir;
  const std::string archive = (dir.path() / "names.ace").string();
  // A DOS archive: names in the OEM code page, shown as UTF-8.
  test::WriteFile(archive, test::BuildArchive({test::StoredFile("esc\x1b[2J\"q\".txt", "a"),
                                               test::StoredFile("dir\\caf\x82.txt", "bb")}));
  // A Unix one keeps a name's bytes as the file system gave them.
  WriteFileIn(dir.path() / "in/raw\xff\xfe.bin", {'r'});
  const std::string unix = (dir.path() / "unix.ace").string();
  ASSERT_EQ(test::RunProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", (dir.path() / "in").string(), kExe, "a",
                              "-q", unix, "raw\xff\xfe.bin"})
                .status,
            0);
  ProcessResult r = Ace({"l", "--json", archive});
  ASSERT_EQ(r.status, 0) << r.err;
  const ProcessResult fromUnix = Ace({"l", "--json", unix});
  ASSERT_EQ(fromUnix.status, 0) << fromUnix.err;
  r.out += fromUnix.out;
  EXPECT_NE(r.out.find(R"({"name":"esc\u001B[2J\"q\".txt","directory":false,"size":1,)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("{\"name\":\"dir/caf\xC3\xA9.txt\",\"directory\":false,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("{\"name\":\"raw\xEF\xBF\xBD\xEF\xBF\xBD.bin\",\"name_hex\":\"726177fffe2e62696e\","),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  // A JSON parser, where the machine has one, takes each document whole.
  if (fs::exists("/usr/bin/python3")) {
    WriteText(dir.path() / "out.json", r.out);
    const char* script =
        "import json,sys\n"
        "text = open(sys.argv[1], encoding='utf-8').read()\n"
        "docs = [json.loads(d) for d in text.replace(']}\\n{', ']}\\n\\0{').split('\\0')]\n"
        "print([len(d['entries']) for d in docs])\n";
    const ProcessResult parsed =
        test::RunProcess({"/usr/bin/python3", "-c", script, (dir.path() / "out.json").string()});
    EXPECT_EQ(parsed.out, "[2, 1]\n") << parsed.err;
  }
}

// p sends data as they are decoded: a file that fails its check has gone out
// already, so the status and standard error say so; the next file still comes.
TEST(FrontEnd, StreamingAFileThatFailsItsCheckSaysHowMuchWentOut) {
  const test::ScratchDir dir;
  test::CraftedMember bad = test::StoredFile("bad.txt", "hello");
  bad.crcOverride = 0x12345678;
  bad.useCrcOverride = true;
  const std::string archive = (dir.path() / "crc.ace").string();
  test::WriteFile(archive, test::BuildArchive({bad, test::StoredFile("good.txt", "world")}));
  const ProcessResult r = Ace({"p", archive});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "helloworld");
  EXPECT_NE(r.err.find("bad.txt: CRC"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("5 bytes of it already went to standard output"), std::string::npos) << r.err;
  // Nothing was made on disk: the archive is alone in its folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// The switches front ends send: taken where they mean something, harmless
// where they do not, and never a silent change of meaning.
TEST(FrontEnd, TakesTheSwitchesFrontEndsSend) {
  const test::ScratchDir dir;
  WriteFileIn(dir.path() / "d/f.txt", {'f'});
  const std::string archive = (dir.path() / "c.ace").string();
  ASSERT_EQ(Ace({"a", "-q", "-cnote", "-c-", archive, (dir.path() / "d").string()}).status, 0);
  // -c- after -c<text>: no comment, and never a comment "-".
  EXPECT_EQ(Ace({"l", "--json", archive}).out.find("\"comment\""), std::string::npos);

  const ProcessResult shortNames = Ace({"v", "-f-", "-c-", "-y", archive});
  EXPECT_EQ(shortNames.status, 0);
  const VerboseListing listing = ParseVerboseListing(shortNames.out);
  ASSERT_EQ(listing.rows.size(), 2u) << shortNames.out;
  EXPECT_EQ(listing.rows[1].name, "f.txt");
  EXPECT_EQ(Ace({"t", "-c-", "-f-", "-y", archive}).status, 0);

  WriteText(dir.path() / "empty.lst", "\r\n  \n");
  struct Refused {
    std::vector<std::string> args;
    std::string says;
  };
  const Refused refused[] = {
      {{"x", "--json", archive}, "--json"},
      {{"a", "-f-", archive, (dir.path() / "d").string()}, "-f-"},
      {{"x", archive, "@" + (dir.path() / "missing.lst").string()}, "missing.lst"},
      {{"x", archive, "@" + (dir.path() / "empty.lst").string()}, "names nothing"},
  };
  for (const Refused& c : refused) {
    const ProcessResult r = Ace(c.args);
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  // After "--" a word starting with '@' is a name like any other.
  EXPECT_EQ(Ace({"t", archive, "--", "@f.txt"}).status, 1);
  EXPECT_EQ(Ace({"p", archive, "nothing"}).out, "");
}

}  // namespace
}  // namespace vesk::ace
