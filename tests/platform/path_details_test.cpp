// What a walk learns about a name: kind, size, time, permissions and identity.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/path_details.h"
#include "platform/paths.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using platform::Described;
using platform::FileKind;
using platform::Links;
using platform::PathDetails;

namespace {

class PathDetailsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = platform::MakePrivateFolder(platform::TempRoot(), "vesk_details_");
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(platform::PathFromUtf8(root_), ignored);
  }
  std::string Child(const std::string& name) const { return root_ + "/" + name; }
  fs::path Native(const std::string& name) const { return platform::PathFromUtf8(Child(name)); }
  void Write(const std::string& name, const std::string& bytes) const {
    ASSERT_TRUE(platform::ReplaceFileContents(Child(name), bytes));
  }
  // Follows links unless told otherwise; a result other than Yes is reported without stopping the
  // test, and the details are returned either way.
  PathDetails Describe(const std::string& name, Links links = Links::Follow) const {
    PathDetails details;
    std::string why;
    EXPECT_EQ(platform::DescribePath(Child(name), links, details, why), Described::Yes) << name << ": " << why;
    return details;
  }
  // Sets a file's modification time to `seconds` after 1970 plus `fraction` of a second.
  void SetModified(const std::string& name, int64_t seconds, std::chrono::milliseconds fraction) const {
    // Negative seconds give times before 1970; the fraction is always added, so -2 with 500 ms is
    // 1.5 seconds before 1970.
    const auto when = std::chrono::sys_seconds(std::chrono::seconds(seconds)) + fraction;
    fs::last_write_time(Native(name), fs::file_time_type::clock::from_sys(when));
  }

  std::string root_;
};

TEST_F(PathDetailsTest, FilesAndFoldersHaveTheirKindSizeAndMode) {
  // 70000 bytes is more than 65535, so the size cannot fit in 16 bits.
  Write("file", std::string(70000, 'x'));
  std::string why;
  ASSERT_EQ(platform::MakeFolder(Child("folder"), why), platform::MakeFolderResult::Made) << why;

  const PathDetails file = Describe("file");
  EXPECT_EQ(file.kind, FileKind::File);
  EXPECT_EQ(file.size, 70000u);
  EXPECT_FALSE(file.readOnly);
  EXPECT_EQ(file.mode & 0170000u, 0100000u);  // a regular file's type bits
  // 0200 is the owner write bit of a POSIX mode.
  EXPECT_NE(file.mode & 0200u, 0u);

  const PathDetails folder = Describe("folder");
  EXPECT_EQ(folder.kind, FileKind::Directory);
  EXPECT_EQ(folder.size, 0u);
  // 0040000 is the directory type in the same type bits.
  EXPECT_EQ(folder.mode & 0170000u, 0040000u);
}

// Seconds since 1970 in UTC, rounded down like st_mtime, also before 1970 (where
// truncating towards zero would give the next second).
TEST_F(PathDetailsTest, ModificationTimeIsInUnixSecondsRoundedDown) {
  struct Case {
    int64_t seconds;
    int milliseconds;
  };
  // The last case is -1.5 seconds: rounding down gives -2, while truncating would give -1; 86400
  // with 999 ms must still read as 86400.
  const Case cases[] = {{1000000000, 0}, {1000000000, 700}, {4102444800, 250}, {86400, 999}, {-2, 500}};
  Write("file", "x");
  for (const Case& c : cases) {
#ifdef _WIN32
    // The C library sets times there in whole seconds, cut towards zero: -1.5 becomes -1.
    if (c.seconds < 0) continue;
#endif
    SetModified("file", c.seconds, std::chrono::milliseconds(c.milliseconds));
    // The message shows the case as seconds.milliseconds.
    EXPECT_EQ(Describe("file").modified, c.seconds) << c.seconds << "." << c.milliseconds;
  }
}

TEST_F(PathDetailsTest, MissingNamesAreToldApartFromOtherFailures) {
  Write("file", "x");
  // "file/below" uses a regular file as a parent folder and is still expected to be Missing.
  for (const std::string name : {"nothing", "nothing/below", "file/below"}) {
    PathDetails details;
    std::string why;
    EXPECT_EQ(platform::DescribePath(Child(name), Links::Follow, details, why), Described::Missing) << name;
    // kind is set to Missing even though the call reports Missing rather than Yes.
    EXPECT_EQ(details.kind, FileKind::Missing) << name;
  }
}

TEST_F(PathDetailsTest, ReadOnlyFilesHaveNoWriteBits) {
  Write("file", "x");
  // Removes all three write bits and keeps the read bits.
  fs::permissions(Native("file"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const PathDetails file = Describe("file");
  EXPECT_TRUE(file.readOnly);
  EXPECT_EQ(file.mode & 0222u, 0u);
  std::string why;
  // A read-only file must still count as readable.
  EXPECT_TRUE(platform::CanRead(Child("file"), why)) << why;
  // Gives the owner the write bit back before TearDown removes the folder.
  fs::permissions(Native("file"), fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(PathDetailsTest, IdentityIsTheSameOnlyForTheSameFile) {
  Write("a", "same bytes");
  Write("b", "same bytes");
  const PathDetails a = Describe("a");
  EXPECT_EQ(Describe("a").identity, a.identity);
  // Equal contents do not make equal identities; only the same file does.
  EXPECT_NE(Describe("b").identity, a.identity);

  std::error_code ec;
  fs::create_hard_link(Native("a"), Native("hard"), ec);
  ASSERT_FALSE(ec) << ec.message();
  // A hard link names the same file, so it shares its identity.
  EXPECT_EQ(Describe("hard").identity, a.identity);
}

TEST_F(PathDetailsTest, LinksAreFollowedOrDescribedAsAsked) {
  Write("target", "12345");
  std::error_code ec;
  fs::create_symlink(Native("target"), Native("link"), ec);
  // The target "gone" is never made, so "dangling" points at nothing.
  fs::create_symlink(Native("gone"), Native("dangling"), ec);
  if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();

  const PathDetails followed = Describe("link");
  EXPECT_EQ(followed.kind, FileKind::File);
  EXPECT_EQ(followed.size, 5u);
  // A followed link takes on its target's kind, size and identity.
  EXPECT_EQ(followed.identity, Describe("target").identity);
  EXPECT_EQ(Describe("link", Links::Describe).kind, FileKind::Link);

  PathDetails details;
  std::string why;
  EXPECT_EQ(platform::DescribePath(Child("dangling"), Links::Follow, details, why), Described::Missing);
  // Following a dangling link finds nothing, while describing the link itself still gives Link.
  EXPECT_EQ(Describe("dangling", Links::Describe).kind, FileKind::Link);
}

TEST_F(PathDetailsTest, SpecialFilesSayWhatTheyAre) {
  PathDetails details;
  std::string why;
#ifdef _WIN32
  const std::string device = "NUL";
#else
  const std::string device = "/dev/null";
  // mkfifo makes a named pipe, described without following links.
  ASSERT_EQ(::mkfifo(Child("fifo").c_str(), 0644), 0);
  ASSERT_EQ(platform::DescribePath(Child("fifo"), Links::Describe, details, why), Described::Yes) << why;
  EXPECT_EQ(details.kind, FileKind::Other);
  EXPECT_EQ(details.special, platform::SpecialKind::Fifo);
#endif
  // details is reused; the device is NUL on Windows and /dev/null elsewhere.
  ASSERT_EQ(platform::DescribePath(device, Links::Follow, details, why), Described::Yes) << why;
  EXPECT_EQ(details.kind, FileKind::Other);
  EXPECT_EQ(details.special, platform::SpecialKind::Device);
}

}  // namespace
