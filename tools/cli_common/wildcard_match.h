#pragma once

// File masks as shells and archivers know them: '*' any run of characters, '?'
// one character, "[...]" one of a set ("[a-z0-9]", "[!.]" or "[^.]" for none
// of, "[[:digit:]]" for a class; a ']' first in the set is one of its members).
// None of them matches '/', so "*.txt" stays inside one folder and "*/x" names
// a child. A '[' without its ']' is an ordinary character. Characters are bytes;
// folding case, when asked, is for ASCII letters only.

#include <string_view>

namespace vesk::cli {

enum class LetterCase { Exact, Folded };

bool WildcardMatch(std::string_view mask, std::string_view name, LetterCase letters);

// How names compare on this system: folded on Windows, exact elsewhere.
constexpr LetterCase kSystemLetterCase =
#ifdef _WIN32
    LetterCase::Folded;
#else
    LetterCase::Exact;
#endif

}  // namespace vesk::cli
