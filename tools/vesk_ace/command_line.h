#pragma once

// The command line of vesk-ace, in the conventions of the classic archivers:
//   vesk-ace <command> [switches] ARCHIVE [FILES_OR_MASKS...] [DESTINATION/]
// Switches may stand anywhere after the command; "--" ends them. "@FILE"
// after the archive name stands for the names or masks FILE holds, one a line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::ace_tool {

enum class Overwrite { Ask, Always, Never };

// How `a` names what it adds.
enum class StoredPaths {
  AsGiven,   // the path as given, made relative (default)
  LastPart,  // -ep1: relative to each argument's parent folder
  None,      // -ep: every file by its own name alone
};

struct CommandLine {
  char command = 0;  // 'a', 'l', 'v', 't', 'x', 'e', 'p'; 0 for --help / --version
  bool help = false;
  bool version = false;
  std::string archive;
  std::vector<std::string> operands;  // files to add, or masks
  std::string destination = ".";
  Overwrite overwrite = Overwrite::Ask;
  bool assumeYes = false;
  bool quiet = false;
  std::optional<std::string> password;  // -p<pw>
  bool askPassword = false;             // -p alone
  int level = 3;
  int dictionaryBits = 0;
  bool solid = false;
  uint64_t volumeSize = 0;
  unsigned threads = 0;                // -mt<n>; 0: one per core
  std::optional<std::string> comment;  // -c<text>: every file added gets it
  bool askComments = false;            // -c alone: ask for each file's comment
  StoredPaths paths = StoredPaths::AsGiven;
  bool showComments = true;  // -c-: listings and extraction leave comments out
  bool fullPaths = true;     // -f-: listings show names without their folders
  bool json = false;         // --json: l and v print one JSON record per entry
};

// Parses argv, reading the @FILE lists it names; on a usage error returns nullopt with `error` naming the
// offending argument.
std::optional<CommandLine> ParseCommandLine(int argc, const char* const* argv, std::string& error);

// "-mt" counts: 1 to kMaxThreads.
inline constexpr unsigned kMaxThreads = 256;
std::optional<unsigned> ParseThreadCount(std::string_view text);

// "-d" sizes: a power of two from 1K to 4M; a bare number counts KiB.
std::optional<int> ParseDictionaryBits(const std::string& text);

// File masks of l, t, x and e: '*' and '?' wildcards, case as given. A mask
// with a separator matches the whole path, one without also matches the last
// component; a mask naming a folder selects everything below it. No masks
// select everything.
bool MatchesMasks(const std::vector<std::string>& masks, const std::string& name);

// The names or masks of a list file: one a line, UTF-8, a byte order mark,
// line ends in CR LF and blank lines (nothing but spaces and tabs) ignored.
// Returns false with `error` set when the file cannot be read.
bool ReadListFile(const std::string& path, std::vector<std::string>& out, std::string& error);

// The usage text for --help.
const char* UsageText();

}  // namespace vesk::ace_tool
