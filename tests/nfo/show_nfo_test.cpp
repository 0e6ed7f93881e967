// The NFO button's sequence around the viewer, recorded step by step: what is
// set before the viewer runs, what it sees while it runs, and what comes back.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "nfo/show_nfo.h"

using namespace nfo;

namespace {

// A fake host for ShowNfo: each callback updates one of these fields and appends a readable line
// to log, so one comparison checks both the effects and their order. The starting values (hover 7,
// preset 5, saved 0) differ from anything ShowNfo sets, so any change shows up.
struct ProgramRecord {
  bool nfoExists = true;
  int32_t hover = 7, nfoOpen = 0, preset = 5, saved = 0;
  std::vector<std::string> log;
  std::function<void()> viewer = [] {};

  void Say(const std::string& s) { log.push_back(s); }
  TShowNfoHost Host() {
    TShowNfoHost h;
    h.NfoExists = [this] { return nfoExists; };
    h.ShowError = [this](const std::string& text) { Say("error " + text); };
    h.SetHoverButton = [this](int32_t v) {
      hover = v;
      Say("hover " + std::to_string(v));
    };
    h.SetNfoOpen = [this](int32_t v) {
      nfoOpen = v;
      Say("nfo open " + std::to_string(v));
    };
    h.GetPresetIndex = [this] { return preset; };
    h.SetPresetIndex = [this](int32_t v) { preset = v; };
    h.GetSavedPresetIndex = [this] { return saved; };
    h.SetSavedPresetIndex = [this](int32_t v) {
      saved = v;
      Say("saved " + std::to_string(v));
    };
    // The scene name depends on nfoOpen at the moment of the call, so the log shows whether
    // SetNfoOpen ran before or after ApplyPreset.
    h.ApplyPreset = [this] { Say("apply " + std::to_string(preset) + (nfoOpen ? " nfo scene" : " main scene")); };
    h.HideMainWindow = [this] { Say("hide main"); };
    h.ShowMainWindow = [this] { Say("show main"); };
    h.InstallMainIdleHandler = [this] { Say("main idle"); };
    // Records the state the viewer sees, then runs the test's hook, which may change the preset or
    // throw.
    h.RunViewer = [this] {
      Say("viewer: nfo open " + std::to_string(nfoOpen) + ", hover " + std::to_string(hover) + ", preset " +
          std::to_string(preset));
      viewer();
    };
    return h;
  }
};

}  // namespace

TEST(ShowNfo, OpensTheViewerOverTheNfoSceneAndRestoresTheMainWindow) {
  ProgramRecord p;
  ShowNfo(p.Host());
  // Preset 5 is saved before the NFO preset 14 is applied. Hover is 0 and nfo open is -1 while the
  // viewer runs. Afterwards the main window returns before the saved preset is applied to the main
  // scene.
  const std::vector<std::string> want = {
      "hover 0",
      "nfo open -1",
      "hide main",
      "saved 5",
      "apply 14 nfo scene",
      "viewer: nfo open -1, hover 0, preset 14",
      "main idle",
      "show main",
      "nfo open 0",
      "apply 5 main scene",
  };
  EXPECT_EQ(p.log, want);
  EXPECT_EQ(p.preset, 5);
  EXPECT_EQ(p.nfoOpen, 0);
}

TEST(ShowNfo, APresetChangedWhileTheViewerRanIsUndone) {
  ProgramRecord p;
  // The viewer moves the preset to 3, yet the preset saved before the viewer is what comes back.
  p.viewer = [&p] { p.preset = 3; };
  ShowNfo(p.Host());
  EXPECT_EQ(p.preset, 5);
}

TEST(ShowNfo, AMissingNfoOnlySaysSo) {
  ProgramRecord p;
  p.nfoExists = false;
  ShowNfo(p.Host());
  // Only the error line is logged, and hover and preset keep their starting values.
  EXPECT_EQ(p.log, (std::vector<std::string>{"error VESK.NFO not found!"}));
  EXPECT_EQ(p.hover, 7);
  EXPECT_EQ(p.preset, 5);
}

TEST(ShowNfo, AFailingViewerStillBringsTheMainWindowBack) {
  ProgramRecord p;
  p.viewer = [] { throw std::runtime_error("no window"); };
  EXPECT_THROW(ShowNfo(p.Host()), std::runtime_error);
  // The last four steps are the restore sequence: they run even though RunViewer throws, and the
  // exception still reaches the caller.
  const std::vector<std::string> tail(p.log.end() - 4, p.log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"main idle", "show main", "nfo open 0", "apply 5 main scene"}));
}
