/*
 * Turns the argv of vesk-ace into a CommandLine. ParseCommandLine checks the first word for help,
 * version or a one-letter command, then walks the rest: switches go to ApplySwitch, and other
 * words are collected until "--" makes every later word literal. The first collected word is the
 * archive; for x and e a trailing word ending in a separator becomes the destination, and the rest
 * become operands, with @name words expanded through ReadListFile. Cross-checks then reject
 * switches that do not fit the command. MatchesMasks later decides which stored names the operands
 * select.
 */
#include "command_line.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ace/writer/archive_writer.h"
#include "ace/writer/comment_encoder.h"
#include "platform/paths.h"
#include "wildcard_match.h"

namespace vesk::ace_tool {
namespace {

// True only for exactly one character from "altxevp", so "ax" or an empty word is not a command.
bool IsCommand(const std::string& word) {
  return word.size() == 1 && std::string_view("altxevp").find(word[0]) != std::string_view::npos;
}

// The system's own separator too: a Windows front end ends the folder with '\'.
bool EndsInSeparator(const std::string& word) {
#ifdef _WIN32
  // The only caller passes words longer than one character, so back() always has a character to
  // read.
  if (word.back() == '\\') return true;
#endif
  return word.back() == '/';
}

// Backslashes become '/' on every platform, so "d\f.txt" and "d/f.txt" compare equal in
// MatchesMasks.
std::string Slashes(std::string name) {
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

// Applies one switch; returns false with `error` set for a bad one. `next`
// hands out the following argument for the switches that take one.
template <typename Next>
bool ApplySwitch(const std::string& arg, CommandLine& cl, Next next, std::string& error) {
  // Puts the offending switch into `error` and returns false, so each branch can end with `return
  // bad(...)`.
  auto bad = [&](const std::string& why) {
    error = "switch '" + arg + "': " + why;
    return false;
  };
  // Exact switches come before the prefix tests that would swallow them: "-p" before "-p<pw>",
  // "-c-" and "-c" before "-c<text>", and "-mt" before the "-m" catch-all that would reject "-mt4"
  // as a bad level. When switches conflict, the later one wins.
  if (arg == "-y") {
    cl.assumeYes = true;
    cl.overwrite = Overwrite::Always;
  } else if (arg == "-o+") {
    cl.overwrite = Overwrite::Always;
  } else if (arg == "-o-") {
    cl.overwrite = Overwrite::Never;
  } else if (arg == "-o") {
    // next() advances the caller's index past DIR and returns null at the end of argv.
    const char* dir = next();
    if (!dir) return bad("needs a folder");
    cl.destination = dir;
  } else if (arg == "-q") {
    cl.quiet = true;
  } else if (arg == "-s") {
    cl.solid = true;
  } else if (arg == "-ep") {
    cl.paths = StoredPaths::None;
  } else if (arg == "-ep1") {
    cl.paths = StoredPaths::LastPart;
  } else if (arg == "-p") {
    cl.askPassword = true;
  } else if (arg.starts_with("-p")) {
    // "-pabc" gives the password "abc"; a bare "-p" was taken by the branch above.
    cl.password = arg.substr(2);
  } else if (arg == "-c-") {
    // Comments off: never a comment "-" for the files added.
    cl.showComments = false;
    // Also drops a comment or ask flag set by an earlier -c; a later -c<text> sets them again.
    cl.comment.reset();
    cl.askComments = false;
  } else if (arg == "-c") {
    cl.askComments = true;
  } else if (arg.starts_with("-c")) {
    std::vector<uint8_t> encoded;
    std::string why;
    // Encoding only checks that the text is accepted; the encoded bytes are dropped and the raw
    // text is kept.
    if (!ace::EncodeComment(arg.substr(2), encoded, &why)) return bad("comment " + why);
    cl.comment = arg.substr(2);
  } else if (arg == "-f-") {
    cl.fullPaths = false;
  } else if (arg == "--json") {
    cl.json = true;
  } else if (arg.starts_with("-mt")) {
    const auto threads = ParseThreadCount(arg.substr(3));
    if (!threads) return bad("the thread count is a number from 1 to " + std::to_string(kMaxThreads) + ", e.g. -mt4");
    cl.threads = *threads;
  } else if (arg.size() == 3 && arg.starts_with("-m") && arg[2] >= '0' && arg[2] <= '5') {
    cl.level = arg[2] - '0';
  } else if (arg.starts_with("-m")) {
    return bad("the level is -m0 (store) to -m5 (best)");
  } else if (arg.starts_with("-d")) {
    const auto bits = ParseDictionaryBits(arg.substr(2));
    if (!bits) return bad("the dictionary is a power of two from 1K to 4M, e.g. -d1M");
    cl.dictionaryBits = *bits;
  } else if (arg.starts_with("-v")) {
    const auto size = ace::ParseByteSize(arg.substr(2));
    if (!size || *size < ace::kMinVolumeSize) return bad("volumes of at least 1024 bytes, e.g. -v1440K");
    cl.volumeSize = *size;
  } else {
    return bad("unknown switch");
  }
  return true;
}

}  // namespace

// The whole text must be a decimal number: "4x" fails because end stops short, and "", "+4", "0",
// "257" and values too big for unsigned (errc set) all give nullopt.
std::optional<unsigned> ParseThreadCount(std::string_view text) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxThreads) return std::nullopt;
  return value;
}

// A text ending in a digit gets "K" appended, so "64" becomes "64K" and 65536 = 2^16 gives 16;
// "1M" gives 20. Only exact powers from 2^10 to 2^22 are accepted, so "3K" fails.
std::optional<int> ParseDictionaryBits(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const bool bare = text.back() >= '0' && text.back() <= '9';
  const auto bytes = ace::ParseByteSize(bare ? text + "K" : text);
  if (!bytes) return std::nullopt;
  for (int bits = 10; bits <= 22; ++bits) {
    if (*bytes == (uint64_t{1} << bits)) return bits;
  }
  return std::nullopt;
}

std::optional<CommandLine> ParseCommandLine(int argc, const char* const* argv, std::string& error) {
  CommandLine cl;
  if (argc < 2) {
    error = "no command given";
    return std::nullopt;
  }
  const std::string first = argv[1];
  // Help and version are recognised first only here; a later "-h" or "--help" sets help while the
  // rest is still parsed, and "-?" counts only in this position.
  if (first == "--help" || first == "-h" || first == "-?") {
    cl.help = true;
    return cl;
  }
  if (first == "--version") {
    cl.version = true;
    return cl;
  }
  if (!IsCommand(first)) {
    error = "unknown command '" + first + "' (a, l, v, t, x, e or p)";
    return std::nullopt;
  }
  cl.command = first[0];
  struct Word {
    std::string text;
    bool literal;  // after "--": never a list file
  };
  std::vector<Word> words;
  bool switches = true;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // Only the first "--" ends the switches; a second one is kept as a literal word.
    if (switches && arg == "--") {
      switches = false;
    } else if (switches && (arg == "--help" || arg == "-h")) {
      cl.help = true;
    } else if (switches && arg.size() > 1 && arg[0] == '-') {
      // Captures i by reference, so the argument taken by "-o DIR" is skipped by the loop.
      auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
      if (!ApplySwitch(arg, cl, next, error)) return std::nullopt;
    } else {
      words.push_back({arg, !switches});
    }
  }
  // Help returns before the archive checks, so "x --help" needs no archive; a bad switch earlier
  // has already failed, though.
  if (cl.help) return cl;
  if (words.empty()) {
    error = "no archive named";
    return std::nullopt;
  }
  // The first collected word is the archive even when it follows "--".
  cl.archive = words.front().text;
  words.erase(words.begin());
  // Extraction: a last word ending in a separator is the destination.
  if ((cl.command == 'x' || cl.command == 'e') && !words.empty() && words.back().text.size() > 1 &&
      EndsInSeparator(words.back().text)) {
    cl.destination = words.back().text;
    words.pop_back();
  }
  for (const Word& word : words) {
    // List files are expanded in place, in argument order; "@" alone and words after "--" stay
    // plain operands.
    if (word.literal || word.text.size() < 2 || word.text[0] != '@') {
      cl.operands.push_back(word.text);
    } else if (!ReadListFile(word.text.substr(1), cl.operands, error)) {
      return std::nullopt;
    }
  }
  if (cl.command == 'a' && cl.operands.empty()) {
    error = "nothing to add: name files or folders after the archive";
    return std::nullopt;
  }
  if (cl.json && cl.command != 'l' && cl.command != 'v') {
    error = "switch '--json' is only for the l and v commands";
    return std::nullopt;
  }
  if (cl.command == 'a' && !cl.fullPaths) {
    error = "switch '-f-' is for listings; -ep stores names without their folders";
    return std::nullopt;
  }
  if (cl.command != 'a') {
    // Reports the first adding-only switch in this order: "x r.ace -s -m5" names -m. An explicit
    // -m3 passes, since it cannot be told apart from the default level 3.
    const char* onlyForAdding = cl.level != 3                      ? "-m"
                                : cl.dictionaryBits                ? "-d"
                                : cl.solid                         ? "-s"
                                : cl.paths != StoredPaths::AsGiven ? "-ep"
                                : cl.volumeSize                    ? "-v"
                                : cl.threads                       ? "-mt"
                                : cl.comment || cl.askComments     ? "-c"
                                                                   : nullptr;
    if (onlyForAdding) {
      error = std::string("switch '") + onlyForAdding + "' is only for the a command";
      return std::nullopt;
    }
  }
  return cl;
}

bool ReadListFile(const std::string& path, std::vector<std::string>& out, std::string& error) {
  std::error_code ec;
  const std::filesystem::path file = platform::PathFromUtf8(path);
  std::ifstream in(file, std::ios::binary);
  // The directory test covers systems where opening a folder as a stream succeeds; an error in
  // that test counts as not a folder.
  if (!in.is_open() || std::filesystem::is_directory(file, ec)) {
    error = "cannot read the list file '" + path + "'";
    return false;
  }
  std::string text(std::istreambuf_iterator<char>(in), {});
  if (in.bad()) {
    error = "cannot read the list file '" + path + "'";
    return false;
  }
  // out may already hold operands, so the size before reading shows whether this file added any.
  const size_t before = out.size();
  // The UTF-8 byte order mark is removed only at the very start.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  size_t start = 0;
  // "a.txt\r\n\r\n  \n*.c" gives "a.txt" and "*.c": CR is dropped, lines of only spaces and tabs
  // are skipped, a last line without LF is still taken, and other spaces stay as written.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") != std::string::npos) out.push_back(line);
    start = end + 1;
  }
  // No masks would select every entry: an empty list must not stand for that.
  if (out.size() == before) {
    error = "the list file '" + path + "' names nothing";
    return false;
  }
  return true;
}

// For "docs/img/a.png" the prefixes tried are "docs/img/a.png", "docs/img" and "docs", so mask
// "docs" selects everything below it. A mask without '/' is also matched against the last part of
// each prefix, so "img" and "*.png" match too, while "img/a.png" does not, since it is compared
// only with whole prefixes from the root.
bool MatchesMasks(const std::vector<std::string>& masks, const std::string& storedName) {
  if (masks.empty()) return true;
  const std::string name = Slashes(storedName);
  for (std::string mask : masks) {
    mask = Slashes(mask);
    while (mask.size() > 1 && mask.back() == '/') mask.pop_back();
    const bool hasSeparator = mask.find('/') != std::string::npos;
    // The name itself and every folder above it.
    std::string prefix = name;
    for (;;) {
      const size_t slash = prefix.rfind('/');
      const std::string last = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
      if (cli::WildcardMatch(mask, prefix, cli::kSystemLetterCase)) return true;
      if (!hasSeparator && cli::WildcardMatch(mask, last, cli::kSystemLetterCase)) return true;
      if (slash == std::string::npos) break;
      prefix.resize(slash);
    }
  }
  return false;
}

// One string literal, so the pointer stays valid for the whole program.
const char* UsageText() {
  return "usage: vesk-ace <command> [switches] ARCHIVE [FILES_OR_MASKS...|@LISTFILE] [DESTINATION/]\n"
         "\n"
         "commands:\n"
         "  a   add files and folders to ARCHIVE; an existing archive keeps its other\n"
         "      entries (entries of the same name are replaced)\n"
         "  l   list the contents          v   verbose list (time, CRC-32; for programs)\n"
         "  t   test every file            p   print the files to standard output\n"
         "  x   extract with full paths    e   extract without folders (names only)\n"
         "  l, v, t, x, e and p take file masks after the archive name (* and ?; a mask\n"
         "  without '/' also matches names in any folder; a folder selects its contents);\n"
         "  @LISTFILE reads names or masks from LISTFILE, one a line (UTF-8)\n"
         "  The archive is known by its contents, whatever its name ends in.\n"
         "\n"
         "switches:\n"
         "  -y         assume yes on all questions (overwrite existing files)\n"
         "  -o+        always overwrite      -o-  never overwrite (default: ask on a\n"
         "             terminal, otherwise keep the existing file)\n"
         "  -o DIR     extract into DIR (or give DIR/ as the last argument)\n"
         "  -p<pw>     password; -p alone asks for it on the terminal\n"
         "  -q         quiet: only warnings and errors\n"
         "  -m0..-m5   compression level: 0 store, 1 fastest, 3 normal (default), 5 best\n"
         "  -d<size>   dictionary, a power of two from 1K to 4M (-d1M; a bare number is KiB)\n"
         "  -s         solid archive (one dictionary across files)\n"
         "  -ep        store names without paths     -ep1  store paths relative to\n"
         "             each argument's parent folder (default: as given, made relative)\n"
         "  -v<size>   split into volumes of <size> bytes (K, M, G), ARCHIVE, .c00, .c01, ...\n"
         "  -mt<n>     compress on <n> threads (default: one per core; the archive is the\n"
         "             same; solid archives use one)\n"
         "  -c<text>   give every file added this comment (printable ASCII); -c alone\n"
         "             asks for each file's comment on the terminal (Enter: none)\n"
         "  -c-        comments off: not shown, and none given to the files added\n"
         "  -f-        listings show names without their folders\n"
         "  --json     l and v: one JSON record per entry (fields in the manual page)\n"
         "  --help     this text          --version  the program's version\n"
         "  --         ends the switches\n"
         "\n"
         "Adding: paths are stored as given on the command line, made relative (without\n"
         "a leading /, ./, drive or .. parts): 'a r.ace d/f.txt' stores d/f.txt, and\n"
         "'a r.ace .' the current folder's contents by their own names. The archive\n"
         "is written under a temporary name, read back, and only then takes its name; on\n"
         "an error or a signal the old archive stays as it was. Entries of an existing\n"
         "archive are copied without recompression unless the archive is solid. Symbolic\n"
         "links named on the command line are followed; links inside folders, FIFOs,\n"
         "devices and sockets are not stored (warning). Unreadable or vanished inputs\n"
         "are warnings: the rest is archived and the exit status is 1. Unix permission\n"
         "bits are stored (host Unix, upper half of the attribute word) and restored on\n"
         "extraction, less the umask; folders get the default mode (on Windows, which has\n"
         "no such bits, only the DOS attributes are stored). The archive itself is\n"
         "never added to itself. SOURCE_DATE_EPOCH, when set, is the archive time and the\n"
         "latest file time stored.\n"
         "\n"
         "Exit status: 0 success, 1 warnings or files with errors, 2 fatal error or\n"
         "usage error, 128+n after signal n (partial files are removed first).\n";
}

}  // namespace vesk::ace_tool
