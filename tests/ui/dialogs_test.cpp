/*
 * Exercises the dialog layer through a ScriptedDialogs backend, which hands out queued answers in
 * order and records every box and request it is asked for. The free helpers (ErrorPrompt,
 * ShowError, InputQuery and the rest) and CurrentDialogs() all reach whatever backend
 * SetDialogBackend installed. The file also checks the pure helpers ParseFilter and
 * MatchesPattern, which need no backend.
 */
#include "ui/dialogs.h"

#include <gtest/gtest.h>

namespace {

using namespace ui;

class DialogsTest : public ::testing::Test {
 protected:
  // SetUp routes every helper call to this fixture's recorder. TearDown clears the backend because
  // the member is destroyed with the fixture, and a later test would otherwise reach a dangling
  // pointer.
  void SetUp() override { SetDialogBackend(&dialogs); }
  void TearDown() override { SetDialogBackend(nullptr); }
  ScriptedDialogs dialogs;
};

TEST_F(DialogsTest, RecordsEveryBoxAndAnswersFromTheQueue) {
  // A retry prompt answered OK, then OK, then closed another way, then Cancel.
  dialogs.QueueMessageAnswer(ModalResult::OK);
  // A queued None is returned as it is, so a box closed without a button can be told apart from OK
  // and Cancel.
  dialogs.QueueMessageAnswer(ModalResult::None);
  dialogs.QueueMessageAnswer(ModalResult::Cancel);
  const std::string prompt = "Archive: \"rel.c01\" not found!\r\nPress OK to retry or Cancel to abort.";
  EXPECT_EQ(ErrorPrompt(prompt), ModalResult::OK);
  EXPECT_EQ(ErrorPrompt(prompt), ModalResult::None);
  EXPECT_EQ(ErrorPrompt(prompt), ModalResult::Cancel);
  ShowError("CRC-check error");
  ShowInformation("You found an easter egg!", "Vesk Installer");
  ShowPlain("Install complete", "Vesk Installer");
  // The queue is empty here, and the scripted backend then answers Yes to this YesNo confirmation.
  EXPECT_EQ(MessageBox("q", "c", MsgKind::Confirmation, MsgButtons::YesNo), ModalResult::Yes);  // queue empty

  const auto shown = dialogs.Messages();
  // Seven boxes are recorded: three prompts, then ShowError, ShowInformation, ShowPlain and the
  // MessageBox call.
  ASSERT_EQ(shown.size(), 7u);
  // ErrorPrompt shows an Error-kind box with the caption "Error" and OK and Cancel buttons.
  EXPECT_EQ(shown[0].Caption, "Error");
  EXPECT_EQ(shown[0].Kind, MsgKind::Error);
  EXPECT_EQ(shown[0].Buttons, MsgButtons::OKCancel);
  EXPECT_EQ(shown[0].Text, prompt);
  // Entry 3 is ShowError, which keeps the "Error" caption but offers only OK.
  EXPECT_EQ(shown[3].Buttons, MsgButtons::OK);
  EXPECT_EQ(shown[3].Caption, "Error");
  EXPECT_EQ(shown[4].Kind, MsgKind::Information);
  EXPECT_EQ(shown[4].Caption, "Vesk Installer");
  EXPECT_EQ(shown[5].Kind, MsgKind::Plain);
  // MessageTexts lines up with Messages index by index.
  EXPECT_EQ(dialogs.MessageTexts()[5], "Install complete");
}

TEST_F(DialogsTest, InputFolderAndFileRequests) {
  std::string name = "vesk_26";
  dialogs.QueueInputAnswer(std::string("my preset"));
  // The queued answer is written into name and the call returns true.
  EXPECT_TRUE(InputQuery("Save preset", "Name:", name));
  EXPECT_EQ(name, "my preset");
  // With nothing queued the request counts as cancelled, so false is returned and name keeps its
  // value.
  EXPECT_FALSE(InputQuery("Save preset", "Name:", name));  // nothing queued: cancelled
  EXPECT_EQ(name, "my preset");

  dialogs.QueueFolderAnswer(std::string("/home/u/Release"));
  FolderRequest folder;
  folder.Label = "Destination folder:";
  folder.InitialFolder = "/home/u";
  folder.NewFolderName = "Release";
  // The first call takes the queued folder. The second finds the queue empty and yields nullopt.
  EXPECT_EQ(CurrentDialogs().BrowseFolder(folder), std::optional<std::string>("/home/u/Release"));
  EXPECT_EQ(CurrentDialogs().BrowseFolder(folder), std::nullopt);

  const auto file =
      CurrentDialogs().OpenFile({"Load Image", "Bitmaps & Jpegs (*.bmp;*.jpg)|*.bmp;*.jpg", "/x/Install"});
  EXPECT_EQ(file, std::nullopt);

  const auto& log = dialogs.Log();
  // Five requests are logged: two inputs, two folder requests and one open-file request. Entry 1's
  // Initial is "my preset" because the first call had already replaced name. For folders, Initial
  // holds InitialFolder and Extra holds NewFolderName.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].What, ScriptedDialogs::Type::Input);
  EXPECT_EQ(log[0].Initial, "vesk_26");
  EXPECT_EQ(log[1].Initial, "my preset");
  EXPECT_EQ(log[2].What, ScriptedDialogs::Type::Folder);
  EXPECT_EQ(log[2].Initial, "/home/u");
  EXPECT_EQ(log[2].Extra, "Release");
  EXPECT_EQ(log[4].What, ScriptedDialogs::Type::OpenFile);
  EXPECT_EQ(log[4].Caption, "Load Image");
  dialogs.Clear();
  EXPECT_TRUE(dialogs.Log().empty());
}

TEST(FileFilters, ParseTheFrameworkForm) {
  // A description|patterns pair becomes one filter whose patterns are split on ';'. A trailing
  // description with no patterns gets "*", and an empty string gives no filters.
  EXPECT_EQ(ParseFilter("Bitmaps & Jpegs (*.bmp;*.jpg)|*.bmp;*.jpg"),
            (std::vector<FileFilter>{{"Bitmaps & Jpegs (*.bmp;*.jpg)", {"*.bmp", "*.jpg"}}}));
  EXPECT_EQ(ParseFilter("all files|*.*"), (std::vector<FileFilter>{{"all files", {"*.*"}}}));
  EXPECT_EQ(ParseFilter("A|*.a|B"), (std::vector<FileFilter>{{"A", {"*.a"}}, {"B", {"*"}}}));
  EXPECT_TRUE(ParseFilter("").empty());
}

TEST(FileFilters, PatternsMatchWithoutRegardToCase) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  };
  // Matching ignores case and must cover the whole name, so "a.bmp.txt" fails "*.bmp". '?' takes
  // exactly one character and '*' may take none. "*.*" still matches a name without a dot, and an
  // empty pattern rejects "x".
  const Case cases[] = {
      {"m00.bmp", "*.bmp", true},
      {"PHOTO.JPG", "*.jpg", true},
      {"a.bmp.txt", "*.bmp", false},
      {"README", "*.*", true},
      {"x.jpeg", "*.jpg", false},
      {"rel.c01", "rel.c??", true},
      {"rel.c1", "rel.c??", false},
      {"crack.ACE", "*.ace", true},
      {"aaa", "*a*a*a*", true},
      {"aab", "*a*a*a*", false},
      {"", "*", true},
      {"x", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

}  // namespace
