// File masks: what they select, and that they select on Linux what fnmatch did.
#include <gtest/gtest.h>

#include <string>

#include "wildcard_match.h"

#ifndef _WIN32
#include <fnmatch.h>
#endif

namespace vesk::cli {
namespace {

struct Case {
  const char* mask;
  const char* name;
  bool exact;   // as compared on Linux
  bool folded;  // with ASCII case folded, as on Windows
};

const Case kCases[] = {
    {"*", "", true, true},
    {"*", "readme.txt", true, true},
    {"*", "game/readme.txt", false, false},  // a star stays in its folder
    {"*.txt", "readme.txt", true, true},
    {"*.txt", "README.TXT", false, true},
    {"*.TXT", "readme.txt", false, true},
    {"*.txt", "readme.txt.bak", false, false},
    {"*.*", ".hidden", true, true},  // leading dots are ordinary
    {"game/*", "game/readme.txt", true, true},
    {"*/*.dat", "game/level.dat", true, true},
    {"*/*.dat", "game/maps/level.dat", false, false},
    {"GAME/*", "game/x", false, true},
    {"?", "a", true, true},
    {"?", "", false, false},
    {"?", "/", false, false},
    {"a?c", "abc", true, true},
    {"a?c", "ac", false, false},
    {"level??.dat", "level07.dat", true, true},
    {"***a", "bba", true, true},
    {"a*b*c*d", "aXbYcZd", true, true},
    {"a*b*c*d", "aXbYcZ", false, false},
    {"a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false, false},
    {"[abc]", "b", true, true},
    {"[abc]", "B", false, true},
    {"[ABC]", "b", false, true},
    {"[a-c]x", "bx", true, true},
    {"[a-c]x", "dx", false, false},
    {"[A-C]x", "bx", false, true},
    {"[!a-c]", "d", true, true},
    {"[!a-c]", "a", false, false},
    {"[!a-c]", "A", true, false},
    {"[^0-9]", "x", true, true},
    {"[]]", "]", true, true},
    {"[!]]", "]", false, false},
    {"[!]]", "a", true, true},
    {"[a-]", "-", true, true},
    {"[-a]", "-", true, true},
    {"[[:digit:]][[:alpha:]]", "7z", true, true},
    {"[[:digit:]]", "x", false, false},
    {"[[:upper:]]", "a", false, true},
    {"[!/]", "/", false, false},  // no set matches a folder separator
    {"[", "[", true, true},        // unclosed: an ordinary character
    {"a[b", "a[b", true, true},
    {"[ab", "a", false, false},
    {"caf\xc3\xa9.txt", "caf\xc3\xa9.txt", true, true},
    {"caf*.txt", "caf\xc3\xa9.txt", true, true},
    {"", "", true, true},
    {"", "a", false, false},
};

TEST(WildcardMatch, SelectsByTheTable) {
  for (const Case& c : kCases) {
    EXPECT_EQ(WildcardMatch(c.mask, c.name, LetterCase::Exact), c.exact) << c.mask << " ~ " << c.name;
    EXPECT_EQ(WildcardMatch(c.mask, c.name, LetterCase::Folded), c.folded) << c.mask << " ~ " << c.name << " (folded)";
  }
}

#ifndef _WIN32
// The tool used fnmatch with FNM_PATHNAME; on Linux the masks must keep their meaning.
TEST(WildcardMatch, AgreesWithTheCLibraryOnLinux) {
  for (const Case& c : kCases) {
    const bool library = fnmatch(c.mask, c.name, FNM_PATHNAME) == 0;
    EXPECT_EQ(WildcardMatch(c.mask, c.name, LetterCase::Exact), library) << c.mask << " ~ " << c.name;
  }
}
#endif

}  // namespace
}  // namespace vesk::cli
