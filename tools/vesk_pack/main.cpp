// vesk-pack: builds a release folder for the installer.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "ace/writer/archive_writer.h"
#include "state/package_password.h"
#include "release_packer.h"

namespace fs = std::filesystem;

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: vesk-pack --out DIR --archive NAME [options] FILES_OR_FOLDERS...\n"
                 "  --out DIR            release folder to write\n"
                 "  --archive NAME       main archive NAME.ace (volumes NAME.c00, NAME.c01, ...)\n"
                 "  --name TEXT          release name shown by the installer (install.ini AppName)\n"
                 "  --folder TEXT        default install folder name (DefFolder)\n"
                 "  --intro TEXT         intro text (IntroText)\n"
                 "  --nfo FILE           NFO text, copied as vesk.nfo\n"
                 "  --music FILE         tracker module (.mod) played by the installer\n"
                 "  --volume-size SIZE   split the main archive into volumes (K, M, G suffixes)\n"
                 "  --crack FILE         put FILE into crack.ace (repeat for more files)\n"
                 "  --quality LEVEL      store, fastest, fast, normal (default), good, best\n"
                 "  --solid              solid main archive\n"
                 "  --installer FILE     installer program to copy (default: the one built beside vesk-pack)\n"
                 "  --no-installer       do not copy the installer program\n");
    return 2;
}

// The installer built with this tool, if there is one: the build records its
// location; otherwise an "Install" next to this executable.
fs::path DefaultInstaller(const char* argv0)
{
    std::error_code ec;
#ifdef VESK_INSTALLER_PATH
    if (fs::is_regular_file(VESK_INSTALLER_PATH, ec)) return VESK_INSTALLER_PATH;
#endif
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) self = fs::absolute(argv0, ec);
    const fs::path beside = self.parent_path() / "Install";
    if (fs::is_regular_file(beside, ec)) return beside;
    return {};
}

// Progress on a terminal: one line rewritten in place. Elsewhere only the
// stages are printed.
class TerminalProgress final : public vesk::pack::PackProgress {
public:
    TerminalProgress() : terminal_(::isatty(STDERR_FILENO) != 0) {}
    ~TerminalProgress() override { EndLine(); }

    // Ends the progress line before other output follows.
    void Finish() { EndLine(); }

    void Stage(const std::string& text) override
    {
        EndLine();
        stage_ = text;
        if (terminal_) {
            std::fprintf(stderr, "%s", text.c_str());
            open_ = true;
        } else {
            std::fprintf(stderr, "%s\n", text.c_str());
        }
    }
    void Bytes(uint64_t done, uint64_t total) override
    {
        if (!terminal_) return;
        const int percent = total ? static_cast<int>(done * 100 / total) : 100;
        if (percent == lastPercent_) return;
        lastPercent_ = percent;
        constexpr int kWidth = 30;
        char bar[kWidth + 1];
        for (int i = 0; i < kWidth; ++i) bar[i] = i < percent * kWidth / 100 ? '#' : '.';
        bar[kWidth] = '\0';
        std::fprintf(stderr, "\r%-28s [%s] %3d%%", stage_.c_str(), bar, percent);
        std::fflush(stderr);
        open_ = true;
    }

private:
    void EndLine()
    {
        if (open_) std::fprintf(stderr, "\n");
        open_ = false;
        lastPercent_ = -1;
    }

    bool terminal_;
    bool open_ = false;
    int lastPercent_ = -1;
    std::string stage_;
};

}  // namespace

int main(int argc, char** argv)
{
    vesk::pack::PackOptions options;
    options.packagePassword = kPackagePassword;
    bool copyInstaller = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (arg == "--solid") {
            options.solid = true;
        } else if (arg == "--no-installer") {
            copyInstaller = false;
        } else if (arg == "--help" || arg == "-h") {
            return Usage();
        } else if (arg.rfind("--", 0) == 0 && arg.size() > 2) {
            if (!(v = value())) return Usage();
            if (arg == "--out") {
                options.outDir = v;
            } else if (arg == "--archive") {
                options.archiveName = v;
            } else if (arg == "--name") {
                options.releaseName = v;
            } else if (arg == "--folder") {
                options.defaultFolder = v;
            } else if (arg == "--intro") {
                options.introText = v;
            } else if (arg == "--nfo") {
                options.nfo = v;
            } else if (arg == "--music") {
                options.music = v;
            } else if (arg == "--crack") {
                options.crackFiles.emplace_back(v);
            } else if (arg == "--installer") {
                options.installer = v;
            } else if (arg == "--volume-size") {
                const auto size = vesk::ace::ParseByteSize(v);
                if (!size || *size < vesk::ace::kMinVolumeSize) {
                    std::fprintf(stderr, "vesk-pack: bad volume size '%s'\n", v);
                    return 2;
                }
                options.volumeSize = *size;
            } else if (arg == "--quality") {
                const auto quality = vesk::ace::ParseQuality(v);
                if (!quality) {
                    std::fprintf(stderr, "vesk-pack: unknown quality '%s'\n", v);
                    return 2;
                }
                options.quality = *quality;
            } else {
                return Usage();
            }
        } else {
            options.files.emplace_back(arg);
        }
    }
    if (options.outDir.empty() || options.archiveName.empty() || options.files.empty()) return Usage();
    if (options.releaseName.empty()) options.releaseName = options.archiveName;
    if (options.defaultFolder.empty()) options.defaultFolder = options.archiveName;
    if (copyInstaller && options.installer.empty()) {
        options.installer = DefaultInstaller(argv[0]);
        if (options.installer.empty()) std::fprintf(stderr, "vesk-pack: note: no installer program found to copy\n");
    }
    if (!options.music.empty() && options.music.extension() != ".mod" && options.music.extension() != ".MOD") {
        std::fprintf(stderr, "vesk-pack: warning: the installer only plays modules named *.mod\n");
    }

    TerminalProgress progress;
    const vesk::pack::PackResult result = vesk::pack::PackRelease(options, progress);
    progress.Finish();
    if (!result.ok) {
        std::fprintf(stderr, "vesk-pack: %s\n", result.error.c_str());
        return 1;
    }
    for (const fs::path& p : result.written) std::printf("%s\n", p.string().c_str());
    std::printf("release built: %d volume(s), every archive read back OK\n", result.disks);
    return 0;
}
