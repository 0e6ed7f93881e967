#include "release_packer.h"

#include <fstream>

#include "ace/extract.h"
#include "ace/writer/archive_writer.h"
#include "ace/writer/disk_source.h"

namespace vesk::pack {
namespace fs = std::filesystem;
using namespace vesk::ace;

namespace {

constexpr const char* kCrackArchive = "crack.ace";
constexpr const char* kPackage = "Install.bin";
constexpr const char* kIniName = "install.ini";
constexpr const char* kNfoName = "vesk.nfo";

// install.ini values are single lines; a line break would start a new key.
bool IsOneLine(const std::string& text) { return text.find_first_of("\r\n") == std::string::npos; }

struct Failure {
    std::string message;
};

// Test-extracts an archive (every volume) and checks that every file came
// out with a good CRC.
void VerifyArchive(const fs::path& path, const std::optional<std::string>& password, unsigned expectedFiles,
                   PackProgress& progress)
{
    progress.Stage("checking " + path.filename().string());
    ExtractCallbacks callbacks;
    ExtractOptions options;
    options.testOnly = true;
    options.password = password;
    const ExtractSummary summary = Extract(path.string(), options, callbacks);
    if (!summary.ok() || summary.filesOk != expectedFiles) {
        throw Failure{"reading back " + path.string() + " failed: " +
                      (summary.fatalMessage.empty() ? std::to_string(summary.filesFailed) + " bad file(s)"
                                                    : summary.fatalMessage)};
    }
}

unsigned CountFiles(const fs::path& path)
{
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) return 1;
    unsigned count = 0;
    for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        count += it->is_regular_file(ec);
    }
    return count;
}

// Writes one archive from disk paths; returns its volumes.
std::vector<std::string> WriteArchive(const fs::path& archive, const WriterOptions& writerOptions,
                                      const std::vector<fs::path>& inputs, PackProgress& progress)
{
    progress.Stage("writing " + archive.filename().string());
    uint64_t total = 0, done = 0;
    for (const fs::path& p : inputs) total += DiskPathSize(p);
    ArchiveWriter writer;
    if (!writer.Create(archive.string(), writerOptions)) throw Failure{writer.Error()};
    std::string error;
    for (const fs::path& p : inputs) {
        const bool ok = AddDiskPath(writer, p, &error, {}, [&](uint64_t bytes) {
            done += bytes;
            progress.Bytes(done, total);
        });
        if (!ok) throw Failure{error};
    }
    if (!writer.Close()) throw Failure{writer.Error()};
    progress.Bytes(total, total);
    return writer.Volumes();
}

void CopyFile(const fs::path& from, const fs::path& to, PackResult& result)
{
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) throw Failure{"cannot copy " + from.string() + " to " + to.string() + ": " + ec.message()};
    result.written.push_back(to);
}

void CheckOptions(const PackOptions& o)
{
    if (o.outDir.empty()) throw Failure{"no output folder"};
    if (o.archiveName.empty() || o.archiveName.find_first_of("/\\") != std::string::npos) {
        throw Failure{"the archive name must be a plain file name"};
    }
    if (o.files.empty()) throw Failure{"no files to pack"};
    if (o.packagePassword.empty()) throw Failure{"no package password"};
    for (const std::string* text : {&o.releaseName, &o.defaultFolder, &o.introText}) {
        if (!IsOneLine(*text)) throw Failure{"release name, folder and intro text must be single lines"};
    }
    std::error_code ec;
    for (const auto& list : {o.files, o.crackFiles}) {
        for (const fs::path& p : list) {
            if (!fs::exists(p, ec)) throw Failure{p.string() + ": no such file or folder"};
        }
    }
    for (const fs::path* p : {&o.nfo, &o.music}) {
        if (!p->empty() && !fs::is_regular_file(*p, ec)) throw Failure{p->string() + ": no such file"};
    }
}

void PackInto(const PackOptions& o, PackProgress& progress, PackResult& result)
{
    CheckOptions(o);
    std::error_code ec;
    fs::create_directories(o.outDir, ec);
    if (ec) throw Failure{"cannot create " + o.outDir.string() + ": " + ec.message()};

    // The main archive and its volumes.
    const std::string aceName = o.archiveName + ".ace";
    WriterOptions mainOptions;
    mainOptions.quality = o.quality;
    mainOptions.solid = o.solid;
    mainOptions.volumeSize = o.volumeSize;
    const auto volumes = WriteArchive(o.outDir / aceName, mainOptions, o.files, progress);
    for (const std::string& v : volumes) result.written.emplace_back(v);
    result.disks = static_cast<int>(volumes.size());
    // Volumes left from an earlier, larger build of the same release would be
    // counted as part of it.
    for (size_t v = volumes.size();; ++v) {
        const std::string stale = VolumeFileName((o.outDir / aceName).string(), static_cast<unsigned>(v));
        if (!fs::is_regular_file(stale, ec) || !fs::remove(stale, ec)) break;
    }
    unsigned mainFiles = 0;
    for (const fs::path& p : o.files) mainFiles += CountFiles(p);

    if (!o.crackFiles.empty()) {
        WriterOptions crackOptions;
        crackOptions.quality = o.quality;
        WriteArchive(o.outDir / kCrackArchive, crackOptions, o.crackFiles, progress);
        result.written.push_back(o.outDir / kCrackArchive);
    }

    // The private package: install.ini and the module, encrypted.
    progress.Stage(std::string("writing ") + kPackage);
    WriterOptions packageOptions;
    packageOptions.quality = o.quality;
    packageOptions.password = o.packagePassword;
    const fs::path package = o.outDir / kPackage;
    {
        ArchiveWriter writer;
        const std::string ini = MakeInstallIni(aceName, o.introText, o.releaseName, o.defaultFolder, result.disks);
        const uint32_t now = DosTimeFromUnix(std::time(nullptr));
        bool ok = writer.Create(package.string(), packageOptions) && writer.BeginFile(kIniName, now) &&
                  writer.Write(ini.data(), ini.size()) && writer.EndFile();
        std::string error;
        if (ok && !o.music.empty()) ok = AddDiskFile(writer, o.music, o.music.filename().string(), &error);
        if (ok) ok = writer.Close();
        if (!ok) throw Failure{error.empty() ? writer.Error() : error};
    }
    result.written.push_back(package);

    if (!o.nfo.empty()) CopyFile(o.nfo, o.outDir / kNfoName, result);
    if (!o.installer.empty()) {
        const fs::path target = o.outDir / o.installer.filename();
        CopyFile(o.installer, target, result);
        fs::permissions(target, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add, ec);
    }

    // Nothing counts as built until the engine has read every archive back.
    VerifyArchive(o.outDir / aceName, std::nullopt, mainFiles, progress);
    if (!o.crackFiles.empty()) {
        unsigned crackFiles = 0;
        for (const fs::path& p : o.crackFiles) crackFiles += CountFiles(p);
        VerifyArchive(o.outDir / kCrackArchive, std::nullopt, crackFiles, progress);
    }
    VerifyArchive(package, o.packagePassword, o.music.empty() ? 1 : 2, progress);
}

}  // namespace

std::string MakeInstallIni(const std::string& aceName, const std::string& introText, const std::string& appName,
                           const std::string& defFolder, int disks)
{
    return "[Vesk]\n"
           "AceName=" + aceName + "\n"
           "IntroText=" + introText + "\n"
           "AppName=" + appName + "\n"
           "DefFolder=" + defFolder + "\n"
           "Disks=" + std::to_string(disks) + "\n";
}

PackResult PackRelease(const PackOptions& options, PackProgress& progress)
{
    PackResult result;
    try {
        PackInto(options, progress, result);
        result.ok = true;
    } catch (const Failure& f) {
        result.error = f.message;
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    return result;
}

}  // namespace vesk::pack
