#include "extract_command.h"

#include <cstdio>
#include <iostream>

#include "ace/decoder.h"
#include "ace/extract.h"
#include "console_prompt.h"
#include "exit_status.h"
#include "platform/console.h"
#include "progress_meter.h"
#include "terminal_text.h"

namespace vesk::ace_tool {
namespace {

using namespace vesk::ace;
using cli::DisplayName;
using cli::Printable;

std::string MethodName(const Entry& e) {
  if (e.IsDirectory()) return "dir";
  static const char* names[] = {"stored", "lz77", "blocked"};
  std::string m = e.method < 3 ? names[e.method] : "method" + std::to_string(e.method);
  if (e.method == 1 || e.method == 2) {
    const unsigned kib = (1u << e.dictionaryBits) / 1024;
    m += kib >= 1024 ? "/" + std::to_string(kib / 1024) + "M" : "/" + std::to_string(kib) + "K";
  }
  return m;
}

// Decoded here, one entry at a time: the listing holds comments as stored,
// which may be a hundredth of their text.
std::string CommentText(const Entry& e) {
  try {
    return Printable(DecodeComment(e.packedComment));
  } catch (const AceError&) {
    return "(the comment is damaged)";
  }
}

std::string DateText(uint32_t dos) {
  const DosDateTime t = DecodeDosTime(dos);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
  return buf;
}

std::string AttributeText(uint32_t a) {
  std::string s = ".....";
  if (a & kAttrDirectory) s[0] = 'D';
  if (a & kAttrReadOnly) s[1] = 'R';
  if (a & kAttrHidden) s[2] = 'H';
  if (a & kAttrSystem) s[3] = 'S';
  if (a & kAttrArchive) s[4] = 'A';
  return s;
}

void Warn(const std::string& text) { std::fprintf(stderr, "vesk-ace: %s\n", Printable(text).c_str()); }

class ConsoleCallbacks final : public ExtractCallbacks {
 public:
  explicit ConsoleCallbacks(const CommandLine& cl)
      : cl_(cl),
        testOnly_(cl.command == 't'),
        overwrite_(cl.overwrite),
        interactive_(platform::IsTerminal(platform::StandardStream::Input) && platform::IsTerminal(platform::StandardStream::Error)) {
    if (cl.quiet) meter_.Disable();
  }

  unsigned selected = 0;       // entries the masks select, folders included
  unsigned keptUnasked = 0;    // existing files kept because nobody could be asked
  unsigned archiveErrors = 0;  // archive-level failures printed

  void OnArchiveComment(const std::string& text) override {
    if (!cl_.quiet) std::printf("%s\n", Printable(text, true).c_str());
  }

  Answer OnVolumeMissing(const std::string& path) override {
    meter_.Clear();
    Warn("missing volume " + path);
    if (!interactive_ || cl_.assumeYes) return Answer::Cancel;
    const std::string a = AskLine("Put the volume in place and press Enter to retry, or type q to stop: ");
    return (!a.empty() && (a[0] == 'q' || a[0] == 'Q')) || !std::cin ? Answer::Cancel : Answer::Continue;
  }

  Answer OnArchiveError(ErrorKind kind, const std::string& path, const std::string& message) override {
    meter_.Clear();
    Warn(std::string(ErrorKindText(kind)) + ": " + message);
    ++archiveErrors;
    return Answer::Cancel;
  }

  bool WantsEntry(const Entry& entry) override {
    if (!MatchesMasks(cl_.operands, entry.name)) return false;
    ++selected;
    return true;
  }

  Answer OnFileStart(const Entry& entry, const std::string&) override {
    name_ = DisplayName(entry.name);
    meter_.Start(entry.originalSize);
    return Answer::Continue;
  }

  Answer OnProgress(const Entry&, uint64_t done, uint64_t) override {
    meter_.Update(done, name_);
    return Answer::Continue;
  }

  Answer OnFileEnd(const Entry&, bool ok, ErrorKind reason) override {
    meter_.Clear();
    if (!ok) {
      const char* what = reason == ErrorKind::WrongPassword ? "wrong password or damaged data" : ErrorKindText(reason);
      Warn(name_ + ": " + what + (testOnly_ ? "" : " (not extracted)"));
    } else if (!cl_.quiet) {
      std::printf("%s %s\n", testOnly_ ? "Tested    " : "Extracted ", name_.c_str());
    }
    return Answer::Continue;
  }

  Answer OnFileError(const Entry& entry, ErrorKind kind, const std::string& message) override {
    meter_.Clear();
    if (kind == ErrorKind::PasswordRequired) {
      Warn(DisplayName(entry.name) + " is encrypted; give the password with -p<password>");
      return Answer::Continue;
    }
    Warn(std::string(ErrorKindText(kind)) + ": " + message);
    return Answer::Continue;
  }

  Answer OnOverwrite(const Entry&, const std::string& path) override {
    meter_.Clear();
    if (overwrite_ == Overwrite::Always) return Answer::Continue;
    if (overwrite_ == Overwrite::Never) return Answer::Skip;
    if (!interactive_) {
      Warn(path + " exists, not overwritten (-o+ or -y overwrites)");
      ++keptUnasked;
      return Answer::Skip;
    }
    const std::string a = AskLine(Printable(path) + " exists. Overwrite? [y]es, [n]o, [a]ll, [q]uit: ");
    if (a == "a" || a == "A") {
      overwrite_ = Overwrite::Always;
      return Answer::Continue;
    }
    if (a == "q" || a == "Q" || !std::cin) return Answer::Cancel;
    return (a == "y" || a == "Y") ? Answer::Continue : Answer::Skip;
  }

  std::optional<std::string> OnPasswordNeeded(const Entry& entry) override {
    meter_.Clear();
    if (!interactive_) return std::nullopt;  // OnFileError says it, once per file
    return AskLine("Password for " + DisplayName(entry.name) + ": ", true);
  }

 private:
  const CommandLine& cl_;
  bool testOnly_;
  Overwrite overwrite_;
  bool interactive_;
  cli::ProgressMeter meter_;
  std::string name_;
};

}  // namespace

int RunListCommand(const CommandLine& cl) {
  ConsoleCallbacks cb(cl);
  ArchiveListing listing;
  try {
    listing = ListArchive(cl.archive, cb);
  } catch (const AceError& e) {
    // The reader may have offered the failure for a retry, which printed it.
    if (cb.archiveErrors == 0) Warn(std::string(ErrorKindText(e.kind())) + ": " + e.what());
    return kExitFatal;
  }
  std::printf("Archive %s", Printable(cl.archive).c_str());
  if (listing.main.IsSolid()) std::printf(", solid");
  if (listing.main.IsMultiVolume()) std::printf(", %u volumes", listing.volumes);
  std::printf("\n");
  if (!listing.comment.empty()) std::printf("%s\n", Printable(listing.comment, true).c_str());
  std::printf("%12s %12s %6s  %-11s %-16s %-5s  %s\n", "Size", "Packed", "Ratio", "Method", "Date", "Attr", "Name");
  uint64_t totalSize = 0, totalPacked = 0;
  unsigned files = 0, shown = 0;
  for (const Entry& e : listing.entries) {
    if (!MatchesMasks(cl.operands, e.name)) continue;
    ++shown;
    const unsigned ratio = e.originalSize ? unsigned(e.packedSize * 100 / e.originalSize) : 0;
    std::printf("%12llu %12llu %5u%%  %-11s %-16s %-5s %c%s\n", (unsigned long long)e.originalSize,
                (unsigned long long)e.packedSize, ratio, MethodName(e).c_str(), DateText(e.time).c_str(),
                AttributeText(e.attributes).c_str(), e.IsEncrypted() ? '*' : ' ', DisplayName(e.name).c_str());
    if (!e.packedComment.empty()) std::printf("%58s%s\n", "", CommentText(e).c_str());
    if (!e.IsDirectory()) {
      totalSize += e.originalSize;
      totalPacked += e.packedSize;
      ++files;
    }
  }
  std::printf("%12llu %12llu %5u%%  %u files\n", (unsigned long long)totalSize, (unsigned long long)totalPacked,
              totalSize ? unsigned(totalPacked * 100 / totalSize) : 0, files);
  // What came before the damage is listed; the listing is not the whole archive.
  if (listing.damage != ErrorKind::Ok) return kExitFatal;
  if (!cl.operands.empty() && shown == 0) {
    Warn("no entries match the masks");
    return kExitWarning;
  }
  return kExitOk;
}

int RunExtractCommand(const CommandLine& cl) {
  const bool testOnly = cl.command == 't';
  ConsoleCallbacks cb(cl);
  ExtractOptions options;
  options.destination = cl.destination;
  options.testOnly = testOnly;
  options.excludePaths = cl.command == 'e';
  options.password = cl.password;
  if (cl.askPassword && !cl.password) {
    if (!platform::IsTerminal(platform::StandardStream::Input)) {
      Warn("-p without a password needs a terminal to ask on");
      return kExitFatal;
    }
    options.password = AskLine("Password: ", true);
  }
  const ExtractSummary s = Extract(cl.archive, options, cb);
  if (s.cancelled) {
    Warn("stopped");
    return kExitFatal;
  }
  if (s.fatal != ErrorKind::Ok) return kExitFatal;
  const unsigned bad = s.filesFailed + s.unsafeNames;
  if (!cl.quiet) {
    std::printf("%u file(s) %s", s.filesOk, testOnly ? "tested OK" : "extracted");
    if (s.filesSkipped) std::printf(", %u existing kept (not overwritten)", s.filesSkipped);
    if (bad) std::printf(", %u with errors", bad);
    std::printf("\n");
  }
  if (!cl.operands.empty() && cb.selected == 0) {
    Warn("no files match the masks");
    return kExitWarning;
  }
  // Keeping a file nobody was asked about is a warning; -o- asked for it.
  return bad || cb.keptUnasked ? kExitWarning : kExitOk;
}

}  // namespace vesk::ace_tool
