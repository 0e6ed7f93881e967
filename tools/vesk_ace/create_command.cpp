#include "create_command.h"

#include <cstdio>
#include <ctime>
#include <iostream>
#include <set>

#include "ace/extract.h"
#include "ace/writer/archive_writer.h"
#include "ace/writer/comment_encoder.h"
#include "ace/writer/disk_source.h"
#include "console_prompt.h"
#include "exit_status.h"
#include "old_archive.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/path_details.h"
#include "platform/paths.h"
#include "platform/termination_signals.h"
#include "progress_meter.h"
#include "terminal_text.h"

namespace vesk::ace_tool {
namespace {

using namespace vesk::ace;
namespace fs = std::filesystem;
using cli::DisplayName;
using cli::Printable;

void Warn(const std::string& text) { std::fprintf(stderr, "vesk-ace: warning: %s\n", Printable(text).c_str()); }
int Fatal(const std::string& text) {
  std::fprintf(stderr, "vesk-ace: %s\n", Printable(text).c_str());
  return kExitFatal;
}

// Reads the new archive back before it takes its name. Entries copied packed
// from the old archive may be encrypted with another password than this run's:
// for those a wrong or missing password is not counted.
class ReadBack final : public ExtractCallbacks {
 public:
  explicit ReadBack(const std::set<std::string>& tolerated) : tolerated_(tolerated) {}
  unsigned failures = 0;
  std::string firstFailure;

  Answer OnFileEnd(const Entry& entry, bool ok, ErrorKind reason) override {
    if (!ok && !(reason == ErrorKind::WrongPassword && Tolerated(entry))) Failed(entry, ErrorKindText(reason));
    return Answer::Continue;
  }
  Answer OnFileError(const Entry& entry, ErrorKind kind, const std::string& message) override {
    if (!(kind == ErrorKind::PasswordRequired && Tolerated(entry))) Failed(entry, message);
    return Answer::Continue;
  }

 private:
  bool Tolerated(const Entry& e) const { return tolerated_.count(StoredForm(e.name)) != 0; }
  void Failed(const Entry& e, const std::string& why) {
    if (failures++ == 0) firstFailure = e.name + ": " + why;
  }
  const std::set<std::string>& tolerated_;
};

// The file an archive name leads to through symbolic links: an update
// replaces that file and leaves the links as they are. Empty, with `error`,
// when the links go round in a circle.
std::string ResolvedArchivePath(const std::string& given, std::string& error) {
  constexpr int kMaxLinks = 40;
  fs::path path = platform::PathFromUtf8(given);
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    platform::PathDetails details;
    std::string why;
    if (platform::DescribePath(platform::Utf8FromPath(path), platform::Links::Describe, details, why) !=
            platform::Described::Yes ||
        details.kind != platform::FileKind::Link) {
      return platform::Utf8FromPath(path);
    }
    std::error_code ec;
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) return platform::Utf8FromPath(path);
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  error = given + ": too many levels of symbolic links";
  return {};
}

std::optional<std::string> PasswordFor(const CommandLine& cl, std::string& error) {
  if (cl.password) return cl.password;
  if (!cl.askPassword) return std::nullopt;
  if (!platform::IsTerminal(platform::StandardStream::Input)) {
    error = "-p without a password needs a terminal to ask on";
    return std::nullopt;
  }
  const std::string first = AskLine("Password: ", true);
  if (AskLine("Password again: ", true) != first) {
    error = "the passwords differ";
    return std::nullopt;
  }
  return first;
}

WriterOptions OptionsFor(const CommandLine& cl, const std::optional<OldArchive>& old,
                         const std::optional<std::string>& password, std::optional<int64_t> epoch) {
  WriterOptions o;
  o.quality = cl.level;
  o.dictionaryBits = cl.dictionaryBits;
  o.solid = cl.solid || (old && old->listing.main.IsSolid());
  o.volumeSize = cl.volumeSize;
  o.password = password.value_or("");
  // Windows files have no modes; made-up ones would overrule the extracting umask.
  o.unixModes = platform::kHasUnixModes;
  o.threads = cl.threads;
  o.time = DosTimeFromUnix(epoch.value_or(std::time(nullptr)));
  if (old) {
    o.packedComment = old->listing.main.comment;  // as stored, never encoded again
    o.replaceableVolumes = old->volumeNames;
    o.permissions = old->permissions;
    // Entries of the newer blocked method keep it when copied packed.
    for (const Entry& e : old->listing.entries) {
      if (!o.solid && e.method == 2) o.versionToExtract = 20;
    }
  }
  return o;
}

// The comment a file gets: the one given with -c<text>, or with -c alone
// what the user types for it (asked again until the text can be stored).
std::string CommentFor(const CommandLine& cl, const DiskEntry& entry) {
  if (entry.folder) return {};
  if (!cl.askComments) return cl.comment.value_or("");
  for (;;) {
    const std::string text = AskLine("Comment for " + DisplayName(entry.storedName) + " (Enter for none): ");
    if (!std::cin) return {};  // end of input: no comments from here on
    std::vector<uint8_t> encoded;
    std::string why;
    if (EncodeComment(text, encoded, &why)) return text;
    Warn("the comment " + why);
  }
}

// Adds the walked entries; false on an error that spoils the archive.
bool AddNewEntries(const CommandLine& cl, const DiskWalk& walk, ArchiveWriter& writer, std::optional<int64_t> epoch,
                   bool& warned, std::string& error) {
  cli::ProgressMeter meter;
  if (cl.quiet) meter.Disable();
  meter.Start(walk.totalBytes);
  uint64_t done = 0;
  for (DiskEntry entry : walk.entries) {
    const std::string name = DisplayName(entry.storedName);
    meter.Clear();
    entry.comment = CommentFor(cl, entry);
    std::string message;
    const AddResult r = AddDiskEntry(writer, entry, epoch, &message, [&](uint64_t bytes) {
      done += bytes;
      meter.Update(done, name);
    });
    meter.Clear();
    if (r == AddResult::Failed) {
      error = message;
      return false;
    }
    if (r == AddResult::Skipped) {
      Warn(message + " (not added)");
      warned = true;
    } else if (r == AddResult::Changed) {
      Warn(message);
      warned = true;
    } else if (!cl.quiet) {
      std::printf("Adding     %s\n", name.c_str());
    }
  }
  return true;
}

}  // namespace

int RunCreateCommand(const CommandLine& cl) {
  std::string error;
  if (cl.askComments && !platform::IsTerminal(platform::StandardStream::Input)) {
    return Fatal("-c without a comment needs a terminal to ask on; give the text with -c<comment>");
  }
  const std::optional<std::string> password = PasswordFor(cl, error);
  if (!error.empty()) return Fatal(error);
  const std::string archive = ResolvedArchivePath(cl.archive, error);
  if (!error.empty()) return Fatal(error);
  const std::optional<OldArchive> old = LoadOldArchive(archive, error);
  if (!error.empty()) return Fatal(error);

  WalkOptions walkOptions;
  if (old) walkOptions.exclude = old->files;
  walkOptions.names = cl.paths == StoredPaths::None       ? EntryNames::NoPaths
                      : cl.paths == StoredPaths::LastPart ? EntryNames::LastPart
                                                          : EntryNames::AsGiven;
  std::vector<fs::path> inputs;
  for (const std::string& operand : cl.operands) inputs.push_back(platform::PathFromUtf8(operand));
  const DiskWalk walk = WalkDiskInputs(inputs, walkOptions);
  bool warned = !walk.problems.empty();
  for (const DiskProblem& p : walk.problems) Warn(platform::Utf8FromPath(p.path) + ": " + p.message);
  for (const fs::path& p : walk.excluded) {
    if (!cl.quiet) std::printf("Skipping   %s (the archive itself)\n", Printable(platform::Utf8FromPath(p)).c_str());
  }
  if (walk.entries.empty()) {
    std::fprintf(stderr, "vesk-ace: nothing to add%s\n", old ? "; the archive is unchanged" : "");
    return kExitWarning;
  }

  const std::optional<int64_t> epoch = SourceDateEpoch();
  const WriterOptions options = OptionsFor(cl, old, password, epoch);
  ArchiveWriter writer;
  if (!writer.Create(archive, options)) return Fatal(writer.Error());
  CarryOverResult carried;
  if (old) {
    std::set<std::string> replaced;
    for (const DiskEntry& e : walk.entries) replaced.insert(e.storedName);
    if (!CarryOverOldEntries(*old, replaced, options.solid, password, writer, carried, error)) {
      return Fatal(error + "; the archive is unchanged");
    }
    for (const std::string& w : carried.warnings) Warn(w);
    warned = warned || !carried.warnings.empty();
  }
  if (!AddNewEntries(cl, walk, writer, epoch, warned, error)) return Fatal(error + "; the archive is unchanged");
  if (!writer.Finish()) return Fatal(writer.Error() + "; the archive is unchanged");

  ReadBack check(carried.copiedEncrypted);
  ExtractOptions testOptions;
  testOptions.testOnly = true;
  testOptions.password = password;
  const ExtractSummary summary = Extract(writer.Volumes().front(), testOptions, check);
  if (summary.fatal != ErrorKind::Ok || summary.cancelled || check.failures) {
    return Fatal("reading the new archive back failed (" +
                 (check.failures ? check.firstFailure : summary.fatalMessage) + "); the archive is unchanged");
  }
  // Once the archive has taken its name the update is done, and its status
  // must say so: an interrupt that comes during or after the renames is held
  // until the tool has ended with that status.
  platform::HoldTerminationSignalsUntilExit();
  if (!writer.Commit()) return Fatal(writer.Error());
  if (!cl.quiet) {
    for (const std::string& v : writer.Volumes()) std::printf("Wrote      %s\n", Printable(v).c_str());
    if (old) std::printf("%zu entries kept from the earlier archive\n", carried.kept.size());
  }
  return warned ? kExitWarning : kExitOk;
}

}  // namespace vesk::ace_tool
