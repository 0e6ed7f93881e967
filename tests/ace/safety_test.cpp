/*
 * Tests that extraction refuses entry names that could leave the destination, converts OEM names,
 * and leaves no file behind after refusals, wrong passwords, cancellation or a CRC mismatch. Name
 * checks call SanitizeEntryName and OemNameToUtf8 directly. Extraction tests either build archives
 * with the test_support builder or use fixtures. They run Extract with a Recorder that logs the
 * callbacks, then inspect the ExtractSummary, the recorded error kinds and the files on disk.
 * Sandbox nests the destination deep so that any escaping write still lands where Outside can see
 * it.
 */
#include "ace/extract.h"
#include "ace/safe_path.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace vesk::ace {
namespace {

namespace fs = std::filesystem;
using test::CraftedMember;
using test::ScratchDir;

// Copies the string's characters as bytes, so text can be compared with ReadFile output and hashed
// with Md5Hex.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(AceSafeNames, RefusesEveryWayOut) {
  const char* refused[] = {
      "../x",
      "a/../../x",
      "a\\..\\..\\x",
      "/etc/passwd",
      "\\Windows\\x",
      "\\\\server\\share\\x",
      "\\\\?\\C:\\x",
      "\\\\.\\PhysicalDrive0",
      "C:\\x",
      "C:x",
      "C:\\C:\\x",
      "file.txt:stream",
      "a\\CON",
      "nul.txt",
      "COM1.log",
      "lpt9",
      "x\x01y",
      "",
      ".",
      "./\\/",
  };
  for (const char* name : refused) {
    std::vector<std::string> parts;
    std::string why;
    EXPECT_FALSE(SanitizeEntryName(name, parts, why)) << "accepted: " << name;
    // Every refusal must also give a reason; the empty name and names made only of dots and
    // separators are refused rather than mapped onto the destination itself.
    EXPECT_FALSE(why.empty());
  }
}

TEST(AceSafeNames, NormalisesHarmlessNames) {
  struct Case {
    const char* stored;
    std::vector<std::string> parts;
  };
  // Backslashes and slashes both separate, and empty and "." components drop out. Dots and device
  // words count only as whole components, so "..a" and "COM10" pass while ".." and "COM1.log" are
  // refused above.
  const Case cases[] = {
      {"a\\b\\c.txt", {"a", "b", "c.txt"}}, {"./a//b/", {"a", "b"}}, {"..a\\b..", {"..a", "b.."}},
      {"console.txt", {"console.txt"}},     {"COM10", {"COM10"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> parts;
    std::string why;
    EXPECT_TRUE(SanitizeEntryName(c.stored, parts, why)) << c.stored << ": " << why;
    EXPECT_EQ(parts, c.parts) << c.stored;
  }
}

TEST(AceSafeNames, OemNamesBecomeUtf8AndUtf8NamesStay) {
  // Pure ASCII passes unchanged; the cases below check that high bytes are converted unless the
  // whole name already reads as valid UTF-8.
  EXPECT_EQ(OemNameToUtf8("plain\\name.txt"), "plain\\name.txt");
  EXPECT_EQ(OemNameToUtf8("M\x81ller\\\x84\xE1.txt"), "M\u00fcller\\\u00e4\u00df.txt");
  EXPECT_EQ(OemNameToUtf8("\xFF\xB0"), "\u00a0\u2591");
  EXPECT_EQ(OemNameToUtf8("caf\xC3\xA9"), "caf\u00e9");  // already UTF-8
  EXPECT_EQ(OemNameToUtf8("\xC3"), "\u251c");            // a lone lead byte is not UTF-8
}

// Records file errors and failed ends, answers overwrite prompts with a set answer and can cancel
// at a chosen progress call; every other answer is Continue.
struct Recorder : ExtractCallbacks {
  std::vector<ErrorKind> fileErrors;
  std::vector<ErrorKind> endFailures;
  Answer overwrite = Answer::Skip;
  int cancelAtProgress = -1;
  int progressCalls = 0;
  Answer OnFileError(const Entry&, ErrorKind kind, const std::string&) override {
    fileErrors.push_back(kind);
    return Answer::Continue;
  }
  Answer OnFileEnd(const Entry&, bool ok, ErrorKind kind) override {
    if (!ok) endFailures.push_back(kind);
    return Answer::Continue;
  }
  Answer OnOverwrite(const Entry&, const std::string&) override { return overwrite; }
  Answer OnProgress(const Entry&, uint64_t, uint64_t) override {
    // Compares before incrementing, so cancelAtProgress 0 cancels the first call and 2 the third;
    // the default -1 never matches because the count starts at 0.
    return progressCalls++ == cancelAtProgress ? Answer::Cancel : Answer::Continue;
  }
};

// Destination nested eight levels deep inside a sandbox, so that even names
// climbing seven levels would still land inside the sandbox where we can see them.
struct Sandbox {
  ScratchDir root;
  // Members are initialised in declaration order, so root exists before dest is derived from it.
  fs::path dest = root.path() / "1/2/3/4/5/6/7/8";
  Sandbox() { fs::create_directories(dest); }
  // Everything in the sandbox outside the destination chain.
  std::vector<std::string> Outside() const {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(root.path())) {
      const std::string rel = fs::relative(e.path(), root.path()).generic_string();
      // Skips the ancestors of the destination (rel "1/2" is a prefix of the chain) and anything
      // under it; "crafted.ace" or "outside/x" would be reported.
      if (!std::string("1/2/3/4/5/6/7/8").starts_with(rel) && !rel.starts_with("1/2/3/4/5/6/7/8/"))
        found.push_back(rel);
    }
    return found;
  }
};

TEST(AceSafeExtraction, UnsafeNamesAreSkippedAndNothingLandsOutside) {
  Sandbox box;
  const std::vector<CraftedMember> members = {
      test::StoredFile("..\\..\\..\\escape1.txt", "bad"), test::StoredFile("/abs.txt", "bad"),
      test::StoredFile("C:\\C:\\drive.txt", "bad"),       test::StoredFile("ok\\good.txt", "good"),
      test::StoredFile("a\\..\\..\\escape2.txt", "bad"),  test::StoredFile("dir\\NUL", "bad"),
  };
  const fs::path archive = box.root.path() / "crafted.ace";
  test::WriteFile(archive, test::BuildArchive(members));

  Recorder cb;
  ExtractOptions options;
  options.destination = box.dest.string();
  const ExtractSummary s = Extract(archive.string(), options, cb);
  // Five of the six names climb out, are absolute, carry a drive or end in a device name. Only
  // ok\good.txt is written, and it is keyed with a forward slash.
  EXPECT_EQ(s.unsafeNames, 5u);
  EXPECT_EQ(s.filesOk, 1u);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(cb.fileErrors, std::vector<ErrorKind>(5, ErrorKind::UnsafeName));
  EXPECT_EQ(test::FilesWithMd5(box.dest),
            (std::map<std::string, std::string>{{"ok/good.txt", test::Md5Hex(Bytes("good"))}}));
  // The archive itself sits in the sandbox root, so it is the only entry expected outside the
  // destination chain.
  EXPECT_EQ(box.Outside(), std::vector<std::string>{"crafted.ace"});
}

TEST(AceSafeExtraction, ExistingSymbolicLinksAreNotFollowedOutward) {
  Sandbox box;
  const fs::path outside = box.root.path() / "outside";
  fs::create_directories(outside);
  std::error_code ec;
  fs::create_directory_symlink(outside, box.dest / "link", ec);
  if (ec) GTEST_SKIP() << "no symbolic links here (Wine has none): " << ec.message();
  const fs::path archive = box.root.path() / "link.ace";
  test::WriteFile(archive, test::BuildArchive({test::StoredFile("link\\evil.txt", "bad"), test::Directory("link")}));

  Recorder cb;
  ExtractOptions options;
  options.destination = box.dest.string();
  const ExtractSummary s = Extract(archive.string(), options, cb);
  // The destination already holds a link pointing out of the sandbox. Both the file below it and
  // the directory entry of the same name are expected to be counted as unsafe rather than written
  // through the link.
  EXPECT_EQ(s.unsafeNames, 2u);
  EXPECT_TRUE(fs::is_empty(outside));
}

TEST(AceSafeExtraction, MaliciousAndMalformedFixturesWriteNothing) {
  VESK_NEED_TESTDATA();
  for (const char* name : {"v1/dirtraversal1.ace", "v1/out_of_bounds.ace"}) {
    Sandbox box;
    Recorder cb;
    ExtractOptions options;
    options.destination = box.dest.string();
    const ExtractSummary s = Extract((test::FixtureDir() / name).string(), options, cb);
    // Both fixtures must end as a broken archive with nothing written in the destination or around
    // it.
    EXPECT_EQ(s.fatal, ErrorKind::BrokenArchive) << name;
    EXPECT_TRUE(fs::is_empty(box.dest)) << name;
    EXPECT_TRUE(box.Outside().empty()) << name;
  }
}

TEST(AceSafeExtraction, WrongPasswordLeavesNothingBehind) {
  VESK_NEED_TESTDATA();
  struct Case {
    const char* archive;
    const char* password;
  };
  // Each case passes a password that does not decrypt its fixture; exactly one file must fail, and
  // with WrongPassword.
  for (const Case c : {Case{"v1/passwd.ace", "1234"}, Case{"v2/passwd2.ace", "wrong"}}) {
    ScratchDir out;
    Recorder cb;
    ExtractOptions options;
    options.destination = out.str();
    options.password = c.password;
    const ExtractSummary s = Extract((test::FixtureDir() / c.archive).string(), options, cb);
    EXPECT_EQ(s.filesFailed, 1u) << c.archive;
    EXPECT_EQ(cb.endFailures, std::vector<ErrorKind>{ErrorKind::WrongPassword}) << c.archive;
    EXPECT_TRUE(fs::is_empty(out.path())) << c.archive;  // no file, no temporary
  }
}

TEST(AceSafeExtraction, OverwriteOnlyWhenAllowed) {
  ScratchDir dir;
  const fs::path archive = dir.path() / "o.ace";
  test::WriteFile(archive, test::BuildArchive({test::StoredFile("f.txt", "new")}));
  const fs::path dest = dir.path() / "out";
  fs::create_directories(dest);
  // Skip must keep the old content and count one skipped file; Continue must replace the content.
  for (Answer answer : {Answer::Skip, Answer::Continue}) {
    test::WriteFile(dest / "f.txt", Bytes("old"));
    Recorder cb;
    cb.overwrite = answer;
    ExtractOptions options;
    options.destination = dest.string();
    const ExtractSummary s = Extract(archive.string(), options, cb);
    EXPECT_EQ(test::ReadFile(dest / "f.txt"), Bytes(answer == Answer::Skip ? "old" : "new"));
    EXPECT_EQ(s.filesSkipped, answer == Answer::Skip ? 1u : 0u);
  }
  // After both runs only f.txt remains, so neither answer leaves a temporary beside it.
  EXPECT_EQ(test::FilesWithMd5(dest).size(), 1u);
}

TEST(AceSafeExtraction, CancelLeavesNoPartialFile) {
  VESK_NEED_TESTDATA();
  ScratchDir out;
  Recorder cb;
  // Cancels on the first progress report, so extraction stops inside the file and the output
  // folder must stay empty.
  cb.cancelAtProgress = 0;
  ExtractOptions options;
  options.destination = out.str();
  const ExtractSummary s = Extract((test::FixtureDir() / "v1/onefile.ace").string(), options, cb);
  EXPECT_TRUE(s.cancelled);
  EXPECT_TRUE(fs::is_empty(out.path()));
}

TEST(AceSafeExtraction, CrcMismatchKeepsNoFile) {
  ScratchDir dir;
  CraftedMember bad = test::StoredFile("bad.txt", "payload");
  bad.useCrcOverride = true;
  // The header carries this CRC while the data is still "payload", so the check fails once the
  // data is read; the following member must still be extracted.
  bad.crcOverride = 0x12345678;
  const fs::path archive = dir.path() / "crc.ace";
  test::WriteFile(archive, test::BuildArchive({bad, test::StoredFile("good.txt", "fine")}));
  const fs::path dest = dir.path() / "out";
  Recorder cb;
  ExtractOptions options;
  options.destination = dest.string();
  const ExtractSummary s = Extract(archive.string(), options, cb);
  EXPECT_EQ(s.filesFailed, 1u);
  EXPECT_EQ(cb.endFailures, std::vector<ErrorKind>{ErrorKind::CrcMismatch});
  EXPECT_EQ(test::FilesWithMd5(dest).size(), 1u);
  EXPECT_TRUE(fs::exists(dest / "good.txt"));
}

}  // namespace
}  // namespace vesk::ace
