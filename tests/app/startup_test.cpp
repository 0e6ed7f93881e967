// Start-up and shutdown of the main window against the real data files and renderer:
// unpacking into the work folder, the decoder check, the first frames and the clean-up.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/resources.h"
#include "app/viewport.h"
#include "bump/bump_form.h"
#include "gfx/jpeg/jpeg_loader.h"
#include "installer/support_libraries.h"
#include "state/program_state.h"
#include "state/release_state.h"
#include "state/render_state.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/picture_dib.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Each test starts from reset program state, a reset application, no scripted dialogs and a new
// work folder under the temp directory. TearDown removes the folder with an error code so a failed
// remove does not throw, and turns the missing-decoder switch off again.
class WorkFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    ui::Application.Reset();
    ui::DefaultScriptedDialogs().Clear();
    root_ = MakeWorkDir(fs::temp_directory_path().string());
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
    ui::Application.Reset();
    ui::DefaultScriptedDialogs().Clear();
    SetJpegDecoderMissing(false);
  }
  std::string root_;
};

// 23 files with presets.ini first, font.bmp at index 13 and star_light.jpg last; none may be
// empty.
TEST(UnpackedFiles, AreTheStartUpTableInOrder) {
  const auto files = UnpackedDataFiles();
  ASSERT_EQ(files.size(), 23u);
  EXPECT_EQ(files.front().name, "presets.ini");
  EXPECT_EQ(files[13].name, "font.bmp");
  EXPECT_EQ(files.back().name, "star_light.jpg");
  for (const auto& f : files) EXPECT_FALSE(f.bytes.empty()) << f.name;
}

// A separator is added only when missing; an empty name throws.
TEST(DataFolder, GetsExactlyOneSeparatorAndRefusesAnEmptyName) {
  EXPECT_EQ(DataFolderFor("/tmp/vesk-abc"), "/tmp/vesk-abc/");
  EXPECT_EQ(DataFolderFor("/tmp/vesk-abc/"), "/tmp/vesk-abc/");
  EXPECT_THROW(DataFolderFor(""), std::runtime_error);
}

// AppDir starts elsewhere so the test sees unpacking point it at the work folder. The stale
// presets.ini must be overwritten to the exact table bytes, and keep.txt, not in the table, must
// survive the delete.
TEST_F(WorkFolderTest, UnpackOverwritesAndDeleteRemovesOnlyOurFiles) {
  WorkDir = root_ + "/";
  AppDir = "/release/";
  std::ofstream(root_ + "/presets.ini") << "stale";
  std::ofstream(root_ + "/keep.txt") << "not ours";
  ExtractResources();
  EXPECT_EQ(AppDir, root_ + "/");
  for (const auto& f : UnpackedDataFiles()) {
    const std::string content = ReadAll(fs::path(root_) / std::string(f.name));
    ASSERT_EQ(content.size(), f.bytes.size()) << f.name;
    EXPECT_TRUE(std::equal(content.begin(), content.end(), reinterpret_cast<const char*>(f.bytes.data()))) << f.name;
  }
  EXPECT_FALSE(fs::exists(fs::path(root_) / "viewport.bmp")) << "window pictures stay in memory";

  // A file already gone or in the way of a delete does not stop the others.
  fs::remove(fs::path(root_) / "m00.bmp");
  // m00.bmp is already gone, and every other table file must still be removed.
  DeleteResources();
  for (const auto& f : UnpackedDataFiles()) EXPECT_FALSE(fs::exists(fs::path(root_) / std::string(f.name))) << f.name;
  EXPECT_TRUE(fs::exists(fs::path(root_) / "keep.txt"));
}

// With no work folder the unpack throws before changing AppDir.
TEST_F(WorkFolderTest, UnpackFailuresSayWhichFile) {
  AppDir = "/release/";
  WorkDir.clear();
  EXPECT_THROW(ExtractResources(), std::runtime_error);
  EXPECT_EQ(AppDir, "/release/") << "an empty work folder is never read before its start";

  // No trailing separator here; the unpack must still join names correctly.
  WorkDir = root_;
  // A folder with the file's name makes that one write fail, and the error must name it.
  fs::create_directory(fs::path(root_) / "con_font.bmp");  // a folder where a file must go
  try {
    ExtractResources();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("con_font.bmp"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(fs::exists(fs::path(root_) / "brick1.bmp")) << "files before it were written";
}

// The whole start as the program runs it, with the installer's start hook reduced to
// making the work folder.
class StartUpTest : public WorkFolderTest {
 protected:
  // Default links, with the installer start hook only setting the work folder (no trailing
  // separator) and the clean-up hook only recording that it ran; install, music and cancel hooks
  // are null.
  TViewportLinks Links() {
    TViewportLinks l = DefaultViewportLinks();
    l.PrepareInstaller = [this] { WorkDir = root_; };
    l.CleanupInstaller = [this] { cleaned_ = true; };
    l.RunInstall = nullptr;
    l.ToggleMusic = nullptr;
    l.RequestCancel = nullptr;
    return l;
  }
  bool cleaned_ = false;
};

// Runs the viewport's create, attaches and creates the settings window, shows the viewport,
// destroys both, and checks that the scope end leaves the clean-up hook run, the decoder unloaded
// and no unpacked file behind.
TEST_F(StartUpTest, FirstShownFrameIsLitAndExitLeavesNothing) {
  int presented = 0;
  {
    TViewport viewport(Links());
    ui::Application.SetMainForm(&viewport);
    // Counts the frames presented without a real window.
    viewport.Present = [&](const TFastDIB&, int32_t, int32_t) { ++presented; };
    AppDir = "/release/";
    viewport.DoCreate();
    // The program folder keeps the AppDir seen before create, while AppDir moves to the work
    // folder.
    EXPECT_EQ(viewport.ProgramFolder, "/release/");
    EXPECT_EQ(AppDir, root_ + "/");
    EXPECT_TRUE(JpegLibraryLoaded);
    EXPECT_TRUE(viewport.IdleInstalled());

    TBumpForm settings;
    viewport.AttachBumpForm(settings);
    settings.DoCreate();
    ASSERT_TRUE(settings.RendererReady());
    // The settings window is created at -640, -480.
    EXPECT_EQ(settings.Left(), -640);
    EXPECT_EQ(settings.Top(), -480);
    EXPECT_EQ(settings.FormatBox.Text(), "16bit (565)");
    EXPECT_EQ(settings.BlendBox.Text(), "Multiply");

    // Zeroed here so only the frames drawn by Show are counted.
    FrameCount = 0;
    viewport.Show();
    EXPECT_EQ(viewport.ClientWidth(), 422);
    EXPECT_EQ(viewport.ClientHeight(), 384);
    // Applying the preset shows a frame or two of its own before the 70.
    EXPECT_GE(FrameCount, TViewport::kFramesBeforeShow);
    EXPECT_GE(presented, TViewport::kFramesBeforeShow);
    // Lit: the middle of the frame is far from black.
    const ui::Picture frame = ui::PictureFromDib(settings.Renderer.FrameDib);
    // Lit: the light's pool shows a good part of the scene, brightly at its centre.
    long shown = 0;
    uint32_t brightest = 0;
    for (uint32_t px : frame.Pixels) {
      // Sum of the three 8-bit channels, 0..765; over 30 counts as shown, and more than a tenth of
      // the pixels must be shown with the brightest over 300.
      const uint32_t sum = ((px >> 16) & 255) + ((px >> 8) & 255) + (px & 255);
      shown += sum > 30;
      brightest = std::max(brightest, sum);
    }
    EXPECT_GT(shown, static_cast<long>(frame.Pixels.size() / 10)) << "brightest " << brightest;
    EXPECT_GT(brightest, 300u);

    settings.DoDestroy();
    viewport.DoDestroy();
  }
  EXPECT_TRUE(cleaned_);
  EXPECT_FALSE(JpegLibraryLoaded);
  for (const auto& f : UnpackedDataFiles()) EXPECT_FALSE(fs::exists(fs::path(root_) / std::string(f.name))) << f.name;
}

// With the decoder marked missing, create gives one error message, ends the application and leaves
// the renderer unready.
TEST_F(StartUpTest, MissingDecoderStopsWithItsMessageAndNoScene) {
  SetJpegDecoderMissing(true);
  TViewport viewport(Links());
  ui::Application.SetMainForm(&viewport);
  AppDir = "/release/";
  viewport.DoCreate();
  TBumpForm settings;
  viewport.AttachBumpForm(settings);
  settings.DoCreate();
  const auto messages = ui::DefaultScriptedDialogs().Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Caption, "IJL15.DLL");
  EXPECT_EQ(messages[0].Kind, ui::MsgKind::Error);
  // rfind at position 0 returning 0 checks that the text starts with the message.
  EXPECT_EQ(messages[0].Text.rfind("the intel jpeg library is missing..\r\n", 0), 0u) << messages[0].Text;
  EXPECT_TRUE(ui::Application.Terminated());
  EXPECT_FALSE(settings.RendererReady());
  settings.DoDestroy();
  viewport.DoDestroy();
}

// The start hook also clears RunEnabled; then create installs no idle handler, and Show hides the
// window and ends the application.
TEST_F(StartUpTest, NothingToInstallClosesAtShowWithoutIdle) {
  TViewportLinks links = Links();
  links.PrepareInstaller = [this] {
    WorkDir = root_;
    RunEnabled = false;
  };
  TViewport viewport(links);
  ui::Application.SetMainForm(&viewport);
  viewport.DoCreate();
  EXPECT_FALSE(viewport.IdleInstalled());
  viewport.Show();
  EXPECT_FALSE(viewport.Visible());
  EXPECT_TRUE(ui::Application.Terminated());
  viewport.DoDestroy();
}

}  // namespace
