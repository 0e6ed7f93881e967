// vesk-ace: list, test and extract ACE archives (and create them, see create_command.h).

#include "ace/extract.h"
#include "create_command.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace vesk::ace;

constexpr int kExitOk = 0;
constexpr int kExitFileErrors = 1;
constexpr int kExitFatal = 2;

void Usage()
{
    std::fprintf(stderr,
                 "usage: vesk-ace l|t|x [-p PASSWORD] [-o DIR] [-y] ARCHIVE\n"
                 "       vesk-ace a [-p PASSWORD] [-q LEVEL] [-s] [-v SIZE] ARCHIVE FILES_OR_FOLDERS...\n"
                 "  l  list the contents      t  test every file      x  extract\n"
                 "  -p PASSWORD  password for encrypted files (asked for on a terminal if needed)\n"
                 "  -o DIR       extract into DIR (default: the current folder)\n"
                 "  -y           overwrite existing files without asking\n");
}

std::string DisplayName(std::string name)
{
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return name;
}

std::string MethodName(const Entry& e)
{
    if (e.IsDirectory())
        return "dir";
    static const char* names[] = {"stored", "lz77", "blocked"};
    std::string m = e.method < 3 ? names[e.method] : "method" + std::to_string(e.method);
    if (e.method == 1 || e.method == 2) {
        const unsigned kib = (1u << e.dictionaryBits) / 1024;
        m += kib >= 1024 ? "/" + std::to_string(kib / 1024) + "M" : "/" + std::to_string(kib) + "K";
    }
    return m;
}

std::string DateText(uint32_t dos)
{
    const DosDateTime t = DecodeDosTime(dos);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
    return buf;
}

std::string AttributeText(uint32_t a)
{
    std::string s = ".....";
    if (a & kAttrDirectory) s[0] = 'D';
    if (a & kAttrReadOnly) s[1] = 'R';
    if (a & kAttrHidden) s[2] = 'H';
    if (a & kAttrSystem) s[3] = 'S';
    if (a & kAttrArchive) s[4] = 'A';
    return s;
}

std::string AskLine(const std::string& prompt, bool hide = false)
{
    std::fprintf(stderr, "%s", prompt.c_str());
    std::fflush(stderr);
    termios old{};
    const bool tty = isatty(STDIN_FILENO);
    if (hide && tty) {
        tcgetattr(STDIN_FILENO, &old);
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (hide && tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        std::fprintf(stderr, "\n");
    }
    return line;
}

class ConsoleCallbacks final : public ExtractCallbacks {
public:
    ConsoleCallbacks(bool testOnly, bool overwriteAll, bool havePassword)
        : testOnly_(testOnly), overwriteAll_(overwriteAll), interactive_(isatty(STDIN_FILENO) && isatty(STDERR_FILENO)),
          progressBar_(isatty(STDERR_FILENO)), havePassword_(havePassword)
    {
    }

    void OnArchiveComment(const std::string& text) override { std::printf("%s\n", text.c_str()); }

    Answer OnVolumeMissing(const std::string& path) override
    {
        ClearBar();
        std::fprintf(stderr, "vesk-ace: missing volume %s\n", path.c_str());
        if (!interactive_)
            return Answer::Cancel;
        const std::string a = AskLine("Put the volume in place and press Enter to retry, or type q to stop: ");
        return (!a.empty() && (a[0] == 'q' || a[0] == 'Q')) || !std::cin ? Answer::Cancel : Answer::Continue;
    }

    Answer OnArchiveError(ErrorKind kind, const std::string& path, const std::string& message) override
    {
        ClearBar();
        std::fprintf(stderr, "vesk-ace: %s (%s)\n", ErrorKindText(kind), message.c_str());
        return Answer::Cancel;
    }

    Answer OnFileStart(const Entry& entry, const std::string& target) override
    {
        name_ = DisplayName(entry.name);
        size_ = entry.originalSize;
        if (!progressBar_ && !entry.IsDirectory())
            std::printf("%s %s\n", testOnly_ ? "Testing   " : "Extracting", name_.c_str());
        return Answer::Continue;
    }

    Answer OnProgress(const Entry& entry, uint64_t done, uint64_t) override
    {
        if (progressBar_)
            DrawBar(done);
        return Answer::Continue;
    }

    Answer OnFileEnd(const Entry& entry, bool ok, ErrorKind reason) override
    {
        ClearBar();
        if (!ok) {
            if (reason == ErrorKind::WrongPassword)
                std::fprintf(stderr, "vesk-ace: %s: wrong password or damaged data%s\n", name_.c_str(),
                             testOnly_ ? "" : " (not extracted)");
            else
                std::fprintf(stderr, "vesk-ace: %s: %s%s\n", name_.c_str(), ErrorKindText(reason),
                             testOnly_ ? "" : " (not extracted)");
        } else if (progressBar_) {
            std::fprintf(stderr, "%s %s  OK\n", testOnly_ ? "Tested   " : "Extracted", name_.c_str());
        }
        return Answer::Continue;
    }

    Answer OnFileError(const Entry& entry, ErrorKind kind, const std::string& message) override
    {
        ClearBar();
        std::fprintf(stderr, "vesk-ace: %s: %s\n", ErrorKindText(kind), message.c_str());
        return Answer::Continue;
    }

    Answer OnOverwrite(const Entry& entry, const std::string& path) override
    {
        if (overwriteAll_)
            return Answer::Continue;
        ClearBar();
        if (!interactive_) {
            std::fprintf(stderr, "vesk-ace: %s exists, not overwritten (use -y)\n", path.c_str());
            return Answer::Skip;
        }
        const std::string a = AskLine(path + " exists. Overwrite? [y]es, [n]o, [a]ll, [q]uit: ");
        if (a == "a" || a == "A") {
            overwriteAll_ = true;
            return Answer::Continue;
        }
        if (a == "q" || a == "Q")
            return Answer::Cancel;
        return (a == "y" || a == "Y") ? Answer::Continue : Answer::Skip;
    }

    std::optional<std::string> OnPasswordNeeded(const Entry& entry) override
    {
        ClearBar();
        if (!interactive_) {
            std::fprintf(stderr, "vesk-ace: %s is encrypted; give the password with -p\n", DisplayName(entry.name).c_str());
            return std::nullopt;
        }
        return AskLine("Password for " + DisplayName(entry.name) + ": ", true);
    }

private:
    void DrawBar(uint64_t done)
    {
        const int width = 30;
        const int percent = size_ ? int(done * 100 / size_) : 100;
        const int fill = percent * width / 100;
        std::fprintf(stderr, "\r[%s%s] %3d%% %.40s", std::string(size_t(fill), '#').c_str(),
                     std::string(size_t(width - fill), ' ').c_str(), percent, name_.c_str());
        std::fflush(stderr);
        barShown_ = true;
    }
    void ClearBar()
    {
        if (barShown_) {
            std::fprintf(stderr, "\r\033[K");
            barShown_ = false;
        }
    }

    bool testOnly_, overwriteAll_, interactive_, progressBar_, havePassword_;
    bool barShown_ = false;
    std::string name_;
    uint64_t size_ = 0;
};

int List(const std::string& archive)
{
    ConsoleCallbacks cb(true, false, false);
    ArchiveListing listing;
    try {
        listing = ListArchive(archive, cb);
    } catch (const AceError& e) {
        // Failures to open were reported through OnArchiveError already.
        if (e.kind() == ErrorKind::Cancelled)
            std::fprintf(stderr, "vesk-ace: stopped\n");
        return kExitFatal;
    }
    std::printf("Archive %s", archive.c_str());
    if (listing.main.IsSolid())
        std::printf(", solid");
    if (listing.main.IsMultiVolume())
        std::printf(", %u volumes", listing.volumes);
    std::printf("\n");
    if (!listing.comment.empty())
        std::printf("%s\n", listing.comment.c_str());
    std::printf("%12s %12s %6s  %-11s %-16s %-5s  %s\n", "Size", "Packed", "Ratio", "Method", "Date", "Attr", "Name");
    uint64_t totalSize = 0, totalPacked = 0;
    unsigned files = 0;
    for (const Entry& e : listing.entries) {
        const unsigned ratio = e.originalSize ? unsigned(e.packedSize * 100 / e.originalSize) : 0;
        std::printf("%12llu %12llu %5u%%  %-11s %-16s %-5s %c%s\n", (unsigned long long)e.originalSize,
                    (unsigned long long)e.packedSize, ratio, MethodName(e).c_str(), DateText(e.time).c_str(),
                    AttributeText(e.attributes).c_str(), e.IsEncrypted() ? '*' : ' ', DisplayName(e.name).c_str());
        if (!e.comment.empty())
            std::printf("%58s%s\n", "", e.comment.c_str());
        if (!e.IsDirectory()) {
            totalSize += e.originalSize;
            totalPacked += e.packedSize;
            ++files;
        }
    }
    std::printf("%12llu %12llu %5u%%  %u files\n", (unsigned long long)totalSize, (unsigned long long)totalPacked,
                totalSize ? unsigned(totalPacked * 100 / totalSize) : 0, files);
    // The damage itself was reported as it was met; the listing stops there.
    return listing.damage == ErrorKind::Ok ? kExitOk : kExitFatal;
}

int TestOrExtract(const std::string& archive, bool testOnly, const std::optional<std::string>& password,
                  const std::string& dir, bool overwriteAll)
{
    ConsoleCallbacks cb(testOnly, overwriteAll, password.has_value());
    ExtractOptions options;
    options.destination = dir;
    options.testOnly = testOnly;
    options.password = password;
    const ExtractSummary s = Extract(archive, options, cb);
    if (s.cancelled) {
        std::fprintf(stderr, "vesk-ace: stopped\n");
        return kExitFatal;
    }
    if (s.fatal != ErrorKind::Ok)
        return kExitFatal;
    const unsigned bad = s.filesFailed + s.unsafeNames;
    std::printf("%u file(s) %s", s.filesOk, testOnly ? "tested OK" : "extracted");
    if (s.filesSkipped)
        std::printf(", %u skipped", s.filesSkipped);
    if (bad)
        std::printf(", %u with errors", bad);
    std::printf("\n");
    return bad ? kExitFileErrors : kExitOk;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        Usage();
        return kExitFatal;
    }
    const std::string command = argv[1];
    if (command == "a")
        return RunCreateCommand(argc - 1, argv + 1);
    if (command != "l" && command != "t" && command != "x") {
        Usage();
        return kExitFatal;
    }
    std::optional<std::string> password;
    std::string dir = ".";
    bool overwriteAll = false;
    std::string archive;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-p" && i + 1 < argc) {
            password = argv[++i];
        } else if (arg.starts_with("-p") && arg.size() > 2) {
            password = arg.substr(2);
        } else if (arg == "-o" && i + 1 < argc) {
            dir = argv[++i];
        } else if (arg == "-y") {
            overwriteAll = true;
        } else if (!arg.empty() && arg[0] == '-') {
            Usage();
            return kExitFatal;
        } else if (archive.empty()) {
            archive = arg;
        } else {
            Usage();
            return kExitFatal;
        }
    }
    if (archive.empty()) {
        Usage();
        return kExitFatal;
    }
    if (command == "l")
        return List(archive);
    return TestOrExtract(archive, command == "t", password, dir, overwriteAll);
}
