#include "installer_fixture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace installer_test {

std::string MakeTempFolder(const std::string& tag)
{
    std::string pattern = (fs::temp_directory_path() / ("vesk-installer-test-" + tag + "-XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    return buffer.data();
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TestArchivePath(const std::string& relative) { return std::string(VESK_TESTDATA_DIR) + "/ace/" + relative; }

void CopyTestArchive(const std::string& relative, const fs::path& to)
{
    fs::copy_file(TestArchivePath(relative), to, fs::copy_options::overwrite_existing);
}

void InstallerTest::SetUp()
{
    ResetProgramState();
    ui::Application.Reset();
    ui::SetDialogBackend(&dialogs);
    ui::Application.HeadlessPump = [this] {
        ++pumps;
        if (onPump) onPump();
    };
    release = MakeTempFolder("release");
    scratch = MakeTempFolder("scratch");
    AppDir = release + "/";
    ProgramDir = AppDir;
    EndProgram = [this](int code) { endedWith = code; };
}

void InstallerTest::TearDown()
{
    CleanupInstaller();
    ui::SetDialogBackend(nullptr);
    ui::Application.Reset();
    std::error_code ec;
    fs::remove_all(release, ec);
    fs::remove_all(scratch, ec);
}

}  // namespace installer_test
