/*
 * Tests the dialog text helpers: turning a pipe-separated filter into name and pattern entries,
 * and telling which new folder names stay one folder inside.
 */
#include "ui/win32/dialog_text.h"

#include <gtest/gtest.h>

namespace {

using ui::win32::FilterEntry;
using ui::win32::SafeNewFolderName;

TEST(DialogText, FilterEntriesForTheFileDialog) {
  // The space inside the first pattern is dropped, and a trailing name with no pattern gets the
  // pattern *.
  EXPECT_EQ(ui::win32::FilterEntriesFromFilter("Bitmaps & Jpegs (*.bmp;*.jpg)|*.bmp; *.jpg|all files|*.*|K\xC3\xB6ln"),
            (std::vector<FilterEntry>{
                {u"Bitmaps & Jpegs (*.bmp;*.jpg)", u"*.bmp;*.jpg"}, {u"all files", u"*.*"}, {u"K\u00F6ln", u"*"}}));
  EXPECT_TRUE(ui::win32::FilterEntriesFromFilter("").empty());
}

TEST(DialogText, NewFolderNameNamesOneFolderInside) {
  for (const char* good : {"Release Name", "a", "K\xC3\xB6ln", "v1.0 final", ".hidden", "a..b"})
    EXPECT_TRUE(SafeNewFolderName(good)) << good;
  for (const char* bad : {"", ".", "..", "..\\up", "../up", "sub\\dir", "sub/dir", "C:", "C:evil", "name:stream",
                          "what?", "star*", "pipe|", "<x>", "quote\"", "tab\tname", "trailing.", "trailing "})
    EXPECT_FALSE(SafeNewFolderName(bad)) << bad;
  // Length 8 keeps the embedded NUL inside the string.
  EXPECT_FALSE(SafeNewFolderName(std::string("nul\0byte", 8)));
}

}  // namespace
