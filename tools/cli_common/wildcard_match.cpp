#include "wildcard_match.h"

#include <cctype>
#include <algorithm>
#include <vector>

namespace vesk::cli {
namespace {

struct Token {
  enum Kind { Literal, AnyOne, AnyRun, Set } kind = Literal;
  char literal = 0;
  std::string_view set;  // a Set's members, between the brackets, after '!' or '^'
  bool negated = false;
};

bool InClass(std::string_view name, unsigned char c) {
  struct Class {
    const char* name;
    int (*test)(int);
  };
  static const Class classes[] = {{"alpha", isalpha}, {"digit", isdigit}, {"alnum", isalnum},
                                  {"upper", isupper}, {"lower", islower}, {"space", isspace},
                                  {"blank", isblank}, {"punct", ispunct}, {"xdigit", isxdigit},
                                  {"print", isprint}, {"graph", isgraph}, {"cntrl", iscntrl}};
  // Bytes above ASCII belong to no class (they are parts of UTF-8 characters).
  if (c >= 0x80) return false;
  for (const Class& k : classes) {
    if (name == k.name) return k.test(c) != 0;
  }
  return false;
}

// Where the set that opens at mask[open] ('[') closes, or npos when it does not.
size_t SetEnd(std::string_view mask, size_t open) {
  size_t i = open + 1;
  if (i < mask.size() && (mask[i] == '!' || mask[i] == '^')) ++i;
  if (i < mask.size() && mask[i] == ']') ++i;  // a member, not the end
  while (i < mask.size() && mask[i] != ']') {
    if (mask.compare(i, 2, "[:") == 0) {
      const size_t close = mask.find(":]", i + 2);
      if (close != std::string_view::npos) {
        i = close + 2;
        continue;
      }
    }
    ++i;
  }
  return i < mask.size() ? i : std::string_view::npos;
}

std::vector<Token> Tokens(std::string_view mask) {
  std::vector<Token> tokens;
  for (size_t i = 0; i < mask.size(); ++i) {
    Token t;
    const char c = mask[i];
    const size_t end = c == '[' ? SetEnd(mask, i) : std::string_view::npos;
    if (c == '*') {
      if (!tokens.empty() && tokens.back().kind == Token::AnyRun) continue;
      t.kind = Token::AnyRun;
    } else if (c == '?') {
      t.kind = Token::AnyOne;
    } else if (end != std::string_view::npos) {
      t.kind = Token::Set;
      size_t first = i + 1;
      t.negated = mask[first] == '!' || mask[first] == '^';
      if (t.negated) ++first;
      t.set = mask.substr(first, end - first);
      i = end;
    } else {
      t.literal = c;
    }
    tokens.push_back(t);
  }
  return tokens;
}

bool InSet(std::string_view set, unsigned char c) {
  for (size_t i = 0; i < set.size(); ++i) {
    if (set.compare(i, 2, "[:") == 0) {
      const size_t close = set.find(":]", i + 2);
      if (close != std::string_view::npos) {
        if (InClass(set.substr(i + 2, close - i - 2), c)) return true;
        i = close + 1;
        continue;
      }
    }
    const auto low = static_cast<unsigned char>(set[i]);
    // A '-' between two members makes a range; first or last it is itself.
    if (i + 2 < set.size() && set[i + 1] == '-') {
      const auto high = static_cast<unsigned char>(set[i + 2]);
      if (low <= c && c <= high) return true;
      i += 2;
      continue;
    }
    if (low == c) return true;
  }
  return false;
}

unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }
unsigned char Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

bool MatchesOne(const Token& t, char ch, LetterCase letters) {
  const auto c = static_cast<unsigned char>(ch);
  if (c == '/') return t.kind == Token::Literal && t.literal == '/';
  const bool fold = letters == LetterCase::Folded;
  switch (t.kind) {
    case Token::Literal:
      return fold ? Lower(static_cast<unsigned char>(t.literal)) == Lower(c) : t.literal == ch;
    case Token::AnyOne:
      return true;
    case Token::Set: {
      const bool member = InSet(t.set, c) || (fold && (InSet(t.set, Lower(c)) || InSet(t.set, Upper(c))));
      return member != t.negated;
    }
    case Token::AnyRun:
      break;
  }
  return false;
}

}  // namespace

// A table over (tokens so far, name so far) rather than backtracking: masks with
// many stars cost |mask| x |name| steps, never exponentially many.
bool WildcardMatch(std::string_view mask, std::string_view name, LetterCase letters) {
  const std::vector<Token> tokens = Tokens(mask);
  // matched[j]: the tokens taken so far match the first j bytes of the name.
  std::vector<char> matched(name.size() + 1, 0), next(name.size() + 1, 0);
  matched[0] = 1;
  for (const Token& t : tokens) {
    std::fill(next.begin(), next.end(), 0);
    if (t.kind == Token::AnyRun) {
      next[0] = matched[0];
      for (size_t j = 1; j <= name.size(); ++j) {
        next[j] = matched[j] || (next[j - 1] && name[j - 1] != '/');
      }
    } else {
      for (size_t j = 0; j < name.size(); ++j) {
        next[j + 1] = matched[j] && MatchesOne(t, name[j], letters);
      }
    }
    matched.swap(next);
  }
  return matched[name.size()] != 0;
}

}  // namespace vesk::cli
