/*
 * Checks the UTF-8 and UTF-16 conversions both ways, table by table, then round-trips well-formed
 * text taken from the edges of each encoded length.
 */
#include "ui/win32/wide_text.h"

#include <gtest/gtest.h>

namespace {

using ui::win32::Utf16FromUtf8;
using ui::win32::Utf8FromUtf16;

struct Utf8Case {
  const char* what;
  std::string utf8;
  std::u16string utf16;
};

TEST(WideText, Utf8ToUtf16Table) {
  // Each byte that cannot belong to a well-formed sequence becomes one U+FFFD and decoding resumes
  // at the next byte, so a cut-short three-byte lead gives two replacements and an encoded
  // surrogate gives three.
  const Utf8Case cases[] = {
      {"empty", "", u""},
      {"ascii with CR LF", "a\r\nb", u"a\r\nb"},
      {"two-byte", "K\xC3\xB6ln", u"K\u00F6ln"},
      {"three-byte", "\xE2\x82\xAC", u"\u20AC"},
      {"four-byte as a pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"embedded NUL kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"lone continuation", "a\x80z", u"a\uFFFDz"},
      {"latin-1 byte", "caf\xE9!", u"caf\uFFFD!"},
      {"cut short at the end", "ab\xE2\x82", u"ab\uFFFD\uFFFD"},
      {"cut short before ascii", "\xE2\x82z", u"\uFFFD\uFFFDz"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"invalid lead 0xFF", "\xFFx", u"\uFFFDx"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf16FromUtf8(c.utf8), c.utf16) << c.what;
}

TEST(WideText, Utf16ToUtf8Table) {
  // An unpaired surrogate becomes U+FFFD (three bytes in UTF-8) and the unit after it is read
  // afresh, so of two highs before a low only the second forms a pair.
  const Utf8Case cases[] = {
      {"empty", "", u""},
      {"bmp", "K\xC3\xB6ln \xE2\x82\xAC", u"K\u00F6ln \u20AC"},
      {"pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"lone high at the end", "a\xEF\xBF\xBD", std::u16string{u'a', char16_t(0xD83D)}},
      {"lone low", "\xEF\xBF\xBDz", std::u16string{char16_t(0xDE00), u'z'}},
      {"high followed by a letter", "\xEF\xBF\xBDz", std::u16string{char16_t(0xD83D), u'z'}},
      {"two highs then a low", "\xEF\xBF\xBD\xF0\x9F\x98\x80",
       std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)}},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8FromUtf16(c.utf16), c.utf8) << c.what;
}

TEST(WideText, WellFormedTextRoundTrips) {
  std::string all;
  for (char32_t code : {U'\x01', U'~', U'\x7F', U'\x80', U'\u07FF', U'\u0800', U'\uD7FF', U'\uE000', U'\uFFFF',
                        U'\U00010000', U'\U0010FFFF'}) {
    std::u32string one(1, code);
    std::u16string wide;
    if (code < 0x10000) wide += char16_t(code);
    else {
      // Builds the pair by hand: U+1F600 minus 0x10000 is 0xF600, whose top ten bits 0x3D give
      // 0xD83D and low ten bits 0x200 give 0xDC00 + 0x200 = 0xDE00.
      wide += char16_t(0xD800 + ((code - 0x10000) >> 10));
      wide += char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
    all += Utf8FromUtf16(wide);
  }
  EXPECT_EQ(Utf8FromUtf16(Utf16FromUtf8(all)), all);
}

}  // namespace
