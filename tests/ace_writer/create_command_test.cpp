// `vesk-ace a`: archives made from folders and files on disk.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ace/extract.h"
#include "round_trip_support.h"

namespace vesk::ace {
namespace {

namespace fs = std::filesystem;

// Runs the command through the shell with its output discarded; the status from std::system is
// decoded as a child's wait status, and anything other than a normal exit, such as death by a
// signal, gives -1.
int RunCommand(const std::string& command)
{
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Makes any missing parent folders first; empty data still creates the file, with zero bytes.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& data)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                static_cast<std::streamsize>(data.size()));
}

TEST(CreateCommand, StoresPathsRelativeToEachArgumentsParent)
{
    const test::ScratchDir dir;
    const fs::path src = dir.path() / "deep/src";
    WriteFile(src / "game/a.txt", test::TextData(60000, 60));
    WriteFile(src / "game/sub/b.bin", test::RandomData(40000, 61));
    WriteFile(src / "game/sub/empty.txt", {});
    fs::create_directories(src / "game/nothing");
    WriteFile(dir.path() / "elsewhere/notes.txt", test::TextData(500, 62));

    const std::string exe = VESK_ACE_EXE;
    const std::string archive = dir / "out.ace";
    // Two inputs with different parents: everything under game is stored as game/..., and
    // notes.txt at the top, each relative to its own argument's parent.
    ASSERT_EQ(RunCommand(exe + " a -p pw -q good -s -v 20K '" + archive + "' '" + (src / "game").string() + "' '" +
                         (dir.path() / "elsewhere/notes.txt").string() + "'"),
              0);
    // The 40000 random bytes alone cannot fit in a 20K volume, so a first continuation volume must
    // exist.
    EXPECT_TRUE(fs::exists(dir / "out.c00"));
    const ExtractSummary summary = test::ExtractArchive(archive, dir / "x", std::string("pw"));
    ASSERT_TRUE(summary.ok()) << summary.fatalMessage;
    auto expected = test::ReadTree(src);
    expected["notes.txt"] = test::ReadTree(dir.path() / "elsewhere")["notes.txt"];
    EXPECT_TRUE(test::ReadTree(dir.path() / "x") == expected);
}

TEST(CreateCommand, RejectsBadArgumentsAndLeavesNoArchive)
{
    const test::ScratchDir dir;
    const std::string exe = VESK_ACE_EXE;
    const std::string archive = dir / "bad.ace";
    WriteFile(dir.path() / "f.txt", test::TextData(10, 63));
    const std::string file = (dir.path() / "f.txt").string();
    struct Case {
        std::string args;
        int status;
    };
    // Usage errors exit with 2 and a missing input with 1; in every case the archive must not be
    // left behind, even when the other inputs were fine.
    const Case cases[] = {
        {"a '" + archive + "'", 2},                                // nothing to add
        {"a -q ultra '" + archive + "' '" + file + "'", 2},        // unknown level
        {"a -v 10 '" + archive + "' '" + file + "'", 2},           // volumes too small
        {"a -v 1X '" + archive + "' '" + file + "'", 2},           // bad size
        {"a '" + archive + "' '" + file + "' /nonexistent", 1},    // missing input
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunCommand(exe + " " + c.args), c.status) << c.args;
        EXPECT_FALSE(fs::exists(archive)) << c.args;
    }
}

}  // namespace
}  // namespace vesk::ace
