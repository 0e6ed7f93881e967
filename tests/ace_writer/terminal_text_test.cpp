// Names and texts on their way to a terminal.
#include <gtest/gtest.h>

#include "progress_meter.h"
#include "terminal_text.h"

namespace vesk::cli {
namespace {

TEST(Printable, EscapesEverythingATerminalWouldObey) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain name.txt", "plain name.txt"},
      {"\x1b]0;title\x07\x1b[2J", "\\e]0;title\\x07\\e[2J"},
      {"tab\there\nline\r", "tab\\there\\nline\\r"},
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},  // UTF-8 passes
      {"\xc2\x9b"
       "31m",
       "\\xC2\\x9B31m"},  // C1 CSI spelled in UTF-8
      {"\x9b"
       "31m \xff",
       "\\x9B31m \\xFF"},  // bytes that are not UTF-8
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"del\x7f", "del\\x7F"},
  };
  for (const Case& c : cases) EXPECT_EQ(Printable(c.in), c.out) << c.out;
  EXPECT_EQ(Printable("two\nlines\t\x1b", true), "two\nlines\t\\e");
  EXPECT_EQ(DisplayName("dir\\sub\\f\x1b.txt"), "dir/sub/f\\e.txt");
}

TEST(ProgressMeter, RateAndTimeLeftRead) {
  EXPECT_EQ(RateText(950), "950 B/s");
  EXPECT_EQ(RateText(12345678), "12.3 MB/s");
  EXPECT_EQ(DurationText(65), "1:05");
  EXPECT_EQ(DurationText(3725), "1:02:05");
}

}  // namespace
}  // namespace vesk::cli
