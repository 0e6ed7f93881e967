/*
 * Lists, tests, extracts and streams archive entries. RunListCommand reads the whole listing
 * through ListArchive and prints it in one of three formats: JSON, verbose or short. Each format
 * filters entries by the command-line masks and adds them up in Totals. RunExtractCommand builds
 * ExtractOptions from the command line, asks for a password if needed and hands control to
 * Extract. Extract calls back into ConsoleCallbacks for each entry's start, progress, end, errors,
 * overwrite question and password. The callbacks keep counters that the run functions read
 * afterwards to choose the exit status, and with 'p' the messages move to standard error because
 * the file data take standard output.
 */
#include "extract_command.h"

#include <cerrno>
#include <cstdio>
#include <iostream>

#include "ace/decoder.h"
#include "ace/extract.h"
#include "console_prompt.h"
#include "exit_status.h"
#include "json_text.h"
#include "platform/console.h"
#include "progress_meter.h"
#include "terminal_text.h"

namespace vesk::ace_tool {
namespace {

using namespace vesk::ace;
using cli::DisplayName;
using cli::Printable;

// Folders show as "dir", and methods 1 and 2 get their dictionary size. For example, 20 bits is
// 1048576 / 1024 = 1024 KiB, shown as "/1M", while 17 bits is 128 KiB, shown as "/128K". Method 3
// and above print as "method3" and so on.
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
  // A damaged comment becomes a placeholder, so one bad entry does not end the listing.
  try {
    return Printable(DecodeComment(e.packedComment));
  } catch (const AceError&) {
    return "(the comment is damaged)";
  }
}

// Minutes only, for the short listing; TimeText adds seconds.
std::string DateText(uint32_t dos) {
  const DosDateTime t = DecodeDosTime(dos);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
  return buf;
}

// Five fixed positions with a dot for each unset bit, so a read-only file with the archive bit
// reads ".R..A".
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
  // Answers are read from standard input while questions go to standard error, so asking needs
  // both to be terminals. 't' marks a test and 'p' marks streaming.
  explicit ConsoleCallbacks(const CommandLine& cl)
      : cl_(cl),
        testOnly_(cl.command == 't'),
        streaming_(cl.command == 'p'),
        info_(streaming_ ? stderr : stdout),
        overwrite_(cl.overwrite),
        interactive_(platform::IsTerminal(platform::StandardStream::Input) &&
                     platform::IsTerminal(platform::StandardStream::Error)) {
    if (cl.quiet) meter_.Disable();
  }

  unsigned selected = 0;       // entries the masks select, folders included
  unsigned keptUnasked = 0;    // existing files kept because nobody could be asked
  unsigned archiveErrors = 0;  // archive-level failures printed

  // Standard output for the messages of a run, or standard error when the
  // files themselves go to standard output.
  std::FILE* info() const { return info_; }

  void OnArchiveComment(const std::string& text) override {
    if (!cl_.quiet && cl_.showComments && !streaming_) std::fprintf(info_, "%s\n", Printable(text, true).c_str());
  }

  // This cancels when nobody can be asked or -y is given. Otherwise Enter retries, while 'q' or
  // the end of input cancels.
  Answer OnVolumeMissing(const std::string& path) override {
    meter_.Clear();
    Warn("missing volume " + path);
    if (!interactive_ || cl_.assumeYes) return Answer::Cancel;
    const std::string a = AskLine("Put the volume in place and press Enter to retry, or type q to stop: ");
    return (!a.empty() && (a[0] == 'q' || a[0] == 'Q')) || !std::cin ? Answer::Cancel : Answer::Continue;
  }

  // Counting here lets RunListCommand know the failure was already printed. Every archive-level
  // error cancels.
  Answer OnArchiveError(ErrorKind kind, const std::string& path, const std::string& message) override {
    meter_.Clear();
    Warn(std::string(ErrorKindText(kind)) + ": " + message);
    ++archiveErrors;
    return Answer::Cancel;
  }

  // Only entries passing the masks are counted, so `selected` stays 0 when the masks match
  // nothing.
  bool WantsEntry(const Entry& entry) override {
    if (!MatchesMasks(cl_.operands, entry.name)) return false;
    ++selected;
    return true;
  }

  // `streamed_` is reset per file, so StreamedText reports only the current file's bytes.
  Answer OnFileStart(const Entry& entry, const std::string&) override {
    name_ = DisplayName(entry.name);
    streamed_ = 0;
    meter_.Start(entry.originalSize);
    return Answer::Continue;
  }

  Answer OnProgress(const Entry&, uint64_t done, uint64_t) override {
    streamed_ = done;
    meter_.Update(done, name_);
    return Answer::Continue;
  }

  // The suffix depends on the mode: nothing when testing, the bytes already written when
  // streaming, and "(not extracted)" when extracting.
  Answer OnFileEnd(const Entry&, bool ok, ErrorKind reason) override {
    meter_.Clear();
    if (!ok) {
      const char* what = reason == ErrorKind::WrongPassword ? "wrong password or damaged data" : ErrorKindText(reason);
      Warn(name_ + ": " + what + (testOnly_ ? "" : streaming_ ? StreamedText() : " (not extracted)"));
    } else if (!cl_.quiet) {
      std::fprintf(info_, "%s %s\n", testOnly_ ? "Tested    " : "Extracted ", name_.c_str());
    }
    return Answer::Continue;
  }

  // A missing password is reported with a hint, and the run goes on to the next file.
  Answer OnFileError(const Entry& entry, ErrorKind kind, const std::string& message) override {
    meter_.Clear();
    if (kind == ErrorKind::PasswordRequired) {
      Warn(DisplayName(entry.name) + " is encrypted; give the password with -p<password>");
      return Answer::Continue;
    }
    Warn(std::string(ErrorKindText(kind)) + ": " + message);
    // A later file after a failed write would reach the reader glued to a
    // piece of this one.
    if (streaming_ && (kind == ErrorKind::WriteError || kind == ErrorKind::NoSpace)) return Answer::Cancel;
    return Answer::Continue;
  }

  // Answering 'a' switches the rest of the run to Always. 'q' or the end of input cancels, and any
  // other answer, Enter included, skips the file.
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
  bool streaming_;
  std::FILE* info_;
  Overwrite overwrite_;
  bool interactive_;
  cli::ProgressMeter meter_;
  std::string name_;
  uint64_t streamed_ = 0;  // bytes of the current file that went to standard output

  // What a reader of standard output already has of a file that failed.
  std::string StreamedText() const {
    // Zero bytes gets its own wording.
    if (streamed_ == 0) return " (nothing of it went to standard output)";
    return " (" + std::to_string(streamed_) + " bytes of it already went to standard output)";
  }
};

}  // namespace

namespace {

// `between` is 'T' for JSON and a blank for the verbose listing, where date and time become two
// fields.
std::string TimeText(uint32_t dos, char between) {
  const DosDateTime t = DecodeDosTime(dos);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d%c%02d:%02d:%02d", t.year, t.month, t.day, between, t.hour, t.minute,
                t.second);
  return buf;
}

// Packed size as a whole percent of the original, where 250 of 1000 gives 25. An empty file gives
// 0 rather than a division by zero, and data that grew show over 100.
unsigned Ratio(uint64_t packed, uint64_t size) { return size ? unsigned(packed * 100 / size) : 0; }

// The name a listing shows: with -f- the last component only.
std::string ListedName(const CommandLine& cl, const Entry& e) {
  // This cuts at the last slash or backslash, so "a\b\c.txt" lists as "c.txt".
  if (cl.fullPaths) return DisplayName(e.name);
  const size_t separator = e.name.find_last_of("\\/");
  return DisplayName(separator == std::string::npos ? e.name : e.name.substr(separator + 1));
}

// Each line of a file comment in a verbose listing starts with "; ", so that
// no comment line reads as an entry.
void PrintVerboseComment(const std::string& text) {
  // The `<=` means empty text still prints one "; " line. "x\ny\n" prints "x", "y" and then an
  // empty commented line, since after the last newline start equals the size.
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::printf("    ; %s\n", text.substr(start, end - start).c_str());
    start = end + 1;
  }
}

// `shown` counts every listed entry, folders included, and decides both the JSON commas and the
// "no entries match" warning. `files`, `size` and `packed` count non-folders only.
struct Totals {
  uint64_t size = 0, packed = 0;
  unsigned files = 0, shown = 0;
  void Add(const Entry& e) {
    ++shown;
    if (e.IsDirectory()) return;
    size += e.originalSize;
    packed += e.packedSize;
    ++files;
  }
};

// The header shared by the short and verbose listings. The volume count is printed only for
// multi-volume sets.
void PrintArchiveLine(const CommandLine& cl, const ArchiveListing& listing) {
  std::printf("Archive %s", Printable(cl.archive).c_str());
  if (listing.main.IsSolid()) std::printf(", solid");
  if (listing.main.IsMultiVolume()) std::printf(", %u volumes", listing.volumes);
  std::printf("\n");
  if (cl.showComments && !listing.comment.empty()) std::printf("%s\n", Printable(listing.comment, true).c_str());
}

// A '*' before the name marks an encrypted entry. A file comment goes on its own line, indented 58
// columns.
Totals PrintShortListing(const CommandLine& cl, const ArchiveListing& listing) {
  PrintArchiveLine(cl, listing);
  std::printf("%12s %12s %6s  %-11s %-16s %-5s  %s\n", "Size", "Packed", "Ratio", "Method", "Date", "Attr", "Name");
  Totals totals;
  for (const Entry& e : listing.entries) {
    if (!MatchesMasks(cl.operands, e.name)) continue;
    totals.Add(e);
    std::printf("%12llu %12llu %5u%%  %-11s %-16s %-5s %c%s\n", (unsigned long long)e.originalSize,
                (unsigned long long)e.packedSize, Ratio(e.packedSize, e.originalSize), MethodName(e).c_str(),
                DateText(e.time).c_str(), AttributeText(e.attributes).c_str(), e.IsEncrypted() ? '*' : ' ',
                ListedName(cl, e).c_str());
    if (cl.showComments && !e.packedComment.empty()) std::printf("%58s%s\n", "", CommentText(e).c_str());
  }
  std::printf("%12llu %12llu %5u%%  %u files\n", (unsigned long long)totals.size, (unsigned long long)totals.packed,
              Ratio(totals.packed, totals.size), totals.files);
  return totals;
}

// One row per entry between two rules, for programs to read back: eight
// fields apart by blanks, the CRC-32 always eight hexadecimal digits, then one
// blank and the name to the end of the line.
Totals PrintVerboseListing(const CommandLine& cl, const ArchiveListing& listing) {
  // Each dash run is as wide as the column above it.
  static const char kRule[] = "------------ ------------ ------ ---------- -------- ------ ---------- -------- ----\n";
  PrintArchiveLine(cl, listing);
  std::printf("%12s %12s %6s %-10s %-8s %-6s %-10s %-8s %s\n", "Size", "Packed", "Ratio", "Date", "Time", "Attr",
              "Method", "CRC-32", "Name");
  std::fputs(kRule, stdout);
  Totals totals;
  for (const Entry& e : listing.entries) {
    if (!MatchesMasks(cl.operands, e.name)) continue;
    totals.Add(e);
    const std::string when = TimeText(e.time, ' ');
    // Attributes and the '*' form one field, so the row keeps exactly eight blank-separated fields
    // before the name.
    std::printf("%12llu %12llu %5u%% %s %-6s %-10s %08X %s\n", (unsigned long long)e.originalSize,
                (unsigned long long)e.packedSize, Ratio(e.packedSize, e.originalSize), when.c_str(),
                (AttributeText(e.attributes) + (e.IsEncrypted() ? "*" : "")).c_str(), MethodName(e).c_str(),
                unsigned(e.crc32), ListedName(cl, e).c_str());
    if (cl.showComments && !e.packedComment.empty()) PrintVerboseComment(CommentText(e));
  }
  std::fputs(kRule, stdout);
  std::printf("%12llu %12llu %5u%% %u files\n", (unsigned long long)totals.size, (unsigned long long)totals.packed,
              Ratio(totals.packed, totals.size), totals.files);
  return totals;
}

// Unlike MethodName there is no dictionary suffix here; JSON gives the dictionary as a separate
// field.
std::string JsonMethod(const Entry& e) {
  static const char* names[] = {"stored", "lz77", "blocked"};
  if (e.IsDirectory()) return "dir";
  return e.method < 3 ? names[e.method] : "method" + std::to_string(e.method);
}

std::string JsonEntry(const CommandLine& cl, const Entry& e) {
  using cli::JsonString;
  // Backslashes become forward slashes only in the readable name.
  std::string name = e.name;
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  bool replaced = false;
  // When JsonString reports a replacement, "name_hex" adds the raw bytes of the stored name,
  // backslashes and all.
  std::string record = "{\"name\":" + JsonString(name, &replaced);
  if (replaced) record += ",\"name_hex\":\"" + cli::HexBytes(e.name) + "\"";
  const bool packed = !e.IsDirectory() && (e.method == 1 || e.method == 2);
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08X", unsigned(e.crc32));
  record += ",\"directory\":" + std::string(e.IsDirectory() ? "true" : "false");
  record += ",\"size\":" + std::to_string(e.originalSize);
  record += ",\"packed_size\":" + std::to_string(e.packedSize);
  record += ",\"method\":\"" + JsonMethod(e) + "\"";
  // This is 0 for stored entries and folders, otherwise 1 << dictionaryBits, so 22 bits gives
  // 4194304.
  record += ",\"dictionary\":" + std::to_string(packed ? uint64_t{1} << e.dictionaryBits : 0);
  record += ",\"crc32\":\"" + std::string(crc) + "\"";
  record += ",\"time\":\"" + TimeText(e.time, 'T') + "\"";
  record += ",\"attributes\":" + std::to_string(e.attributes);
  record += ",\"encrypted\":" + std::string(e.IsEncrypted() ? "true" : "false");
  record += ",\"solid\":" + std::string(e.flags & kFileFlagSolid ? "true" : "false");
  record += ",\"volume\":" + std::to_string(e.volume);
  // A damaged comment becomes JSON null rather than ending the listing.
  if (cl.showComments && !e.packedComment.empty()) {
    try {
      record += ",\"comment\":" + JsonString(DecodeComment(e.packedComment));
    } catch (const AceError&) {
      record += ",\"comment\":null";
    }
  }
  return record + "}";
}

// One document; each entry's record on a line of its own, so that a line
// reader can take them one by one.
Totals PrintJsonListing(const CommandLine& cl, const ArchiveListing& listing) {
  // "complete" is false when the reader stopped at damage and entries may be missing.
  std::printf("{\"archive\":%s,\"solid\":%s,\"volumes\":%u", cli::JsonString(cl.archive).c_str(),
              listing.main.IsSolid() ? "true" : "false", listing.volumes);
  if (cl.showComments && !listing.comment.empty())
    std::printf(",\"comment\":%s", cli::JsonString(listing.comment).c_str());
  std::printf(",\"complete\":%s,\"entries\":[", listing.damage == ErrorKind::Ok ? "true" : "false");
  Totals totals;
  for (const Entry& e : listing.entries) {
    if (!MatchesMasks(cl.operands, e.name)) continue;
    // `shown` is read before Add, so every record except the first is preceded by a comma.
    std::printf("%s\n%s", totals.shown ? "," : "", JsonEntry(cl, e).c_str());
    totals.Add(e);
  }
  std::printf("\n]}\n");
  return totals;
}

}  // namespace

// An exception from ListArchive is fatal. Damage is fatal only after the readable part has been
// printed, and masks matching nothing give a warning.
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
  // -j outranks 'v'; 'l' gets the short format.
  const Totals totals = cl.json             ? PrintJsonListing(cl, listing)
                        : cl.command == 'v' ? PrintVerboseListing(cl, listing)
                                            : PrintShortListing(cl, listing);
  // What came before the damage is listed; the listing is not the whole archive.
  if (listing.damage != ErrorKind::Ok) return kExitFatal;
  if (!cl.operands.empty() && totals.shown == 0) {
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
  // With 'e' stored folders are dropped and files land directly in the destination.
  options.excludePaths = cl.command == 'e';
  options.password = cl.password;
  if (cl.command == 'p') {
    options.stream = [](const uint8_t* data, size_t size) {
      // This returns 0 when every byte went out, otherwise errno, or EIO when errno is zero.
      return std::fwrite(data, 1, size, stdout) == size ? 0 : (errno ? errno : EIO);
    };
  }
  if (cl.askPassword && !cl.password) {
    if (!platform::IsTerminal(platform::StandardStream::Input)) {
      Warn("-p without a password needs a terminal to ask on");
      return kExitFatal;
    }
    // Asked once, with no second entry to compare.
    options.password = AskLine("Password: ", true);
  }
  const ExtractSummary s = Extract(cl.archive, options, cb);
  // Standard output is fully buffered for 'p', so the last block may still be held and a failing
  // flush is fatal.
  if (cl.command == 'p' && std::fflush(stdout) != 0) {
    Warn("cannot write to standard output");
    return kExitFatal;
  }
  if (s.cancelled) {
    Warn("stopped");
    return kExitFatal;
  }
  if (s.fatal != ErrorKind::Ok) return kExitFatal;
  // Entries refused for unsafe names count as errors alongside failed files.
  const unsigned bad = s.filesFailed + s.unsafeNames;
  if (!cl.quiet) {
    // The summary goes to info(), so with 'p' it stays out of the streamed data.
    std::fprintf(cb.info(), "%u file(s) %s", s.filesOk, testOnly ? "tested OK" : "extracted");
    if (s.filesSkipped) std::fprintf(cb.info(), ", %u existing kept (not overwritten)", s.filesSkipped);
    if (bad) std::fprintf(cb.info(), ", %u with errors", bad);
    std::fprintf(cb.info(), "\n");
  }
  if (!cl.operands.empty() && cb.selected == 0) {
    Warn("no files match the masks");
    return kExitWarning;
  }
  // Keeping a file nobody was asked about is a warning; -o- asked for it.
  return bad || cb.keptUnasked ? kExitWarning : kExitOk;
}

}  // namespace vesk::ace_tool
