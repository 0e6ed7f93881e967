// vesk-pack: a small release built and read back with the engine.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ace/extract.h"
#include "state/package_password.h"
#include "release_packer.h"
#include "round_trip_support.h"

namespace vesk::pack {
namespace {

namespace fs = std::filesystem;
using ace::test::ScratchDir;

void WriteFile(const fs::path& path, const std::vector<uint8_t>& data)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                static_cast<std::streamsize>(data.size()));
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Source files of a small release in `dir`/src.
struct Sources {
    explicit Sources(const ScratchDir& dir) : root(dir.path() / "src")
    {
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

PackOptions OptionsFor(const Sources& src, const fs::path& out)
{
    PackOptions o;
    o.outDir = out;
    o.archiveName = "rel";
    o.releaseName = "Vesk Demo";
    o.defaultFolder = "Vesk Games";
    o.introText = "Hi";
    o.nfo = src.root / "vesk.nfo.txt";
    o.music = src.root / "tune.mod";
    o.volumeSize = 64 * 1024;
    o.crackFiles = {src.root / "crack/game.exe", src.root / "crack/keygen.txt"};
    o.files = {src.root / "game"};
    o.installer = src.root / "Install";
    o.packagePassword = kPackagePassword;
    return o;
}

TEST(PackRelease, BuildsAReleaseTheEngineReadsBack)
{
    const ScratchDir dir;
    const Sources src(dir);
    const fs::path out = dir.path() / "release";
    PackProgress progress;
    const PackResult result = PackRelease(OptionsFor(src, out), progress);
    ASSERT_TRUE(result.ok) << result.error;

    // The main archive: volumes rel.ace, rel.c00, ... and nothing else named rel.*.
    ASSERT_GE(result.disks, 3);
    for (int v = 0; v < result.disks; ++v) {
        EXPECT_LE(fs::file_size(ace::VolumeFileName((out / "rel.ace").string(), static_cast<unsigned>(v))), 64u * 1024);
    }
    EXPECT_FALSE(fs::exists(ace::VolumeFileName((out / "rel.ace").string(), static_cast<unsigned>(result.disks))));
    ASSERT_TRUE(ace::test::ExtractArchive((out / "rel.ace").string(), (dir.path() / "x").string()).ok());
    EXPECT_TRUE(ace::test::ReadTree(dir.path() / "x/game") == ace::test::ReadTree(src.root / "game"));

    ASSERT_TRUE(ace::test::ExtractArchive((out / "crack.ace").string(), (dir.path() / "c").string()).ok());
    EXPECT_EQ(ReadFile(dir.path() / "c/game.exe"), ReadFile(src.root / "crack/game.exe"));
    EXPECT_EQ(ReadFile(dir.path() / "c/keygen.txt"), Bytes("serial 1234\n"));

    // The package: every entry encrypted with the package password.
    ace::ExtractCallbacks callbacks;
    const ace::ArchiveListing package = ace::ListArchive((out / "Install.bin").string(), callbacks);
    ASSERT_EQ(package.entries.size(), 2u);
    for (const ace::Entry& e : package.entries) EXPECT_TRUE(e.IsEncrypted()) << e.name;
    EXPECT_FALSE(ace::test::ExtractArchive((out / "Install.bin").string(), (dir.path() / "nopw").string()).ok());
    ASSERT_TRUE(
        ace::test::ExtractArchive((out / "Install.bin").string(), (dir.path() / "p").string(), kPackagePassword).ok());
    const std::string expectedIni = "[Vesk]\nAceName=rel.ace\nIntroText=Hi\nAppName=Vesk Demo\nDefFolder=Vesk Games\n"
                                    "Disks=" + std::to_string(result.disks) + "\n";
    EXPECT_EQ(ReadFile(dir.path() / "p/install.ini"), Bytes(expectedIni));
    EXPECT_EQ(ReadFile(dir.path() / "p/tune.mod"), ReadFile(src.root / "tune.mod"));

    EXPECT_EQ(ReadFile(out / "vesk.nfo"), ReadFile(src.root / "vesk.nfo.txt"));
    EXPECT_TRUE((fs::status(out / "Install").permissions() & fs::perms::owner_exec) != fs::perms::none);
}

TEST(PackRelease, RebuildingRemovesVolumesOfTheEarlierBuild)
{
    const ScratchDir dir;
    const Sources src(dir);
    const fs::path out = dir.path() / "release";
    PackProgress progress;
    PackOptions options = OptionsFor(src, out);
    ASSERT_TRUE(PackRelease(options, progress).ok);
    options.volumeSize = 0;
    const PackResult again = PackRelease(options, progress);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.disks, 1);
    EXPECT_FALSE(fs::exists(out / "rel.c00"));
}

TEST(PackRelease, RefusesBadInput)
{
    const ScratchDir dir;
    const Sources src(dir);
    struct Case {
        const char* label;
        void (*change)(PackOptions&);
    };
    const Case cases[] = {
        {"missing file", [](PackOptions& o) { o.files.push_back("/nonexistent/file"); }},
        {"missing module", [](PackOptions& o) { o.music = "/nonexistent/tune.mod"; }},
        {"no files", [](PackOptions& o) { o.files.clear(); }},
        {"archive name with a folder", [](PackOptions& o) { o.archiveName = "../rel"; }},
        {"line break in the release name", [](PackOptions& o) { o.releaseName = "Vesk\nDisks=9"; }},
        {"volumes too small", [](PackOptions& o) { o.volumeSize = 100; }},
    };
    for (const Case& c : cases) {
        PackOptions options = OptionsFor(src, dir.path() / "out");
        c.change(options);
        PackProgress progress;
        const PackResult result = PackRelease(options, progress);
        EXPECT_FALSE(result.ok) << c.label;
        EXPECT_FALSE(result.error.empty()) << c.label;
        EXPECT_FALSE(fs::exists(dir.path() / "out/Install.bin")) << c.label;
    }
}

int RunCommand(const std::string& command)
{
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PackCommand, ParsesTheDocumentedCommandLine)
{
    const ScratchDir dir;
    const Sources src(dir);
    const std::string exe = VESK_PACK_EXE;
    const std::string out = dir / "cli";
    const std::string s = src.root.string();
    EXPECT_EQ(RunCommand(exe + " --out '" + out + "' --name 'Vesk Demo' --archive rel --folder 'Vesk Games' --nfo '" + s +
                  "/vesk.nfo.txt' --music '" + s + "/tune.mod' --volume-size 100K --crack '" + s +
                  "/crack/game.exe' --quality fast --no-installer '" + s + "/game'"),
              0);
    EXPECT_TRUE(fs::exists(out + "/rel.c00"));
    EXPECT_TRUE(fs::exists(out + "/crack.ace"));
    EXPECT_TRUE(fs::exists(out + "/Install.bin"));
    EXPECT_TRUE(fs::exists(out + "/vesk.nfo"));
    EXPECT_FALSE(fs::exists(out + "/Install"));

    EXPECT_EQ(RunCommand(exe + " --out '" + out + "' --archive rel --bogus x '" + s + "/game'"), 2);
    EXPECT_EQ(RunCommand(exe + " --out '" + out + "' --archive rel --quality ultra '" + s + "/game'"), 2);
    EXPECT_EQ(RunCommand(exe + " --out '" + out + "' --archive rel --no-installer '" + s + "/missing'"), 1);
}

}  // namespace
}  // namespace vesk::pack
