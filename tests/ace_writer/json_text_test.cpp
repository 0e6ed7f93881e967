// Entry names into JSON: whatever bytes a name holds, the result is a valid
// JSON string that keeps every character that can be kept.
#include <gtest/gtest.h>

#include "json_text.h"

namespace vesk::cli {
namespace {

TEST(JsonString, EscapesWhatJsonAndTerminalsCannotTakeRaw) {
  struct Case {
    std::string in;
    std::string out;
    bool replaced;
  };
  const Case cases[] = {
      {"plain/name.txt", "\"plain/name.txt\"", false},
      {"say \"hi\"\\now", "\"say \\\"hi\\\"\\\\now\"", false},
      {"tab\tline\ncr\r", "\"tab\\tline\\ncr\\r\"", false},
      {std::string("nul\0bell\x07"
                   "esc\x1b"
                   "del\x7f",
                   17),
       "\"nul\\u0000bell\\u0007esc\\u001Bdel\\u007F\"", false},
      {"c1 \xC2\x9B x", "\"c1 \\u009B x\"", false},              // CSI as UTF-8
      {"line \xE2\x80\xA8 sep", "\"line \\u2028 sep\"", false},  // U+2028
      {"\xC3\xA9t\xC3\xA9 \xF0\x9F\x93\x84", "\"\xC3\xA9t\xC3\xA9 \xF0\x9F\x93\x84\"", false},
      {"cp437 \x82t\x82", "\"cp437 \xEF\xBF\xBDt\xEF\xBF\xBD\"", true},  // not UTF-8
      {"overlong \xC0\xAF", "\"overlong \xEF\xBF\xBD\xEF\xBF\xBD\"", true},
      {"surrogate \xED\xA0\x80", "\"surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", true},
      {"cut \xE2\x82", "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\"", true},
      {"too high \xF4\x90\x80\x80", "\"too high \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", true},
  };
  for (const Case& c : cases) {
    bool replaced = !c.replaced;
    EXPECT_EQ(JsonString(c.in, &replaced), c.out) << c.in;
    EXPECT_EQ(replaced, c.replaced) << c.in;
  }
  EXPECT_EQ(HexBytes("a\\\x82"), "615c82");
}

}  // namespace
}  // namespace vesk::cli
