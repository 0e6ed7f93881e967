#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/form.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using namespace ui;

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application.Reset();
    SetDialogBackend(&dialogs);
  }
  void TearDown() override {
    Application.Reset();
    SetDialogBackend(nullptr);
  }
  ScriptedDialogs dialogs;
};

TEST_F(ApplicationTest, IdleHandlerIsNotReenteredFromItsOwnPump) {
  int idles = 0, pumps = 0;
  Application.HeadlessPump = [&] {
    ++pumps;
    EXPECT_TRUE(Application.DoIdle());  // the backend would not call it; if it did, nothing runs
  };
  Application.SetOnIdle([&](TObject*, bool& done) {
    ++idles;
    Application.ProcessMessages();
    done = false;
  });
  EXPECT_FALSE(Application.DoIdle());
  EXPECT_EQ(idles, 1);
  EXPECT_EQ(pumps, 1);
  EXPECT_EQ(Application.PumpDepth(), 0);
}

TEST_F(ApplicationTest, NestedPumpsTrackDepthAndSurviveExceptions) {
  int deepest = 0;
  Application.HeadlessPump = [&] {
    deepest = std::max(deepest, Application.PumpDepth());
    if (Application.PumpDepth() < 3) Application.ProcessMessages();
    if (Application.PumpDepth() == 3) throw std::runtime_error("handler failed");
  };
  EXPECT_THROW(Application.ProcessMessages(), std::runtime_error);
  EXPECT_EQ(deepest, 3);
  EXPECT_EQ(Application.PumpDepth(), 0);
}

TEST_F(ApplicationTest, IdleHandlerMayReplaceItself) {
  // The viewer installs its own idle handler from inside a handler; the old one must
  // finish safely and the new one runs next time.
  int first = 0, second = 0;
  TIdleEvent replacement = [&](TObject*, bool& done) {
    ++second;
    done = true;
  };
  Application.SetOnIdle([&](TObject*, bool& done) {
    ++first;
    Application.SetOnIdle(replacement);
    done = false;
  });
  EXPECT_FALSE(Application.DoIdle());
  EXPECT_TRUE(Application.DoIdle());
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST_F(ApplicationTest, ClosingTheMainFormTerminates) {
  TForm main("main"), other("other");
  Application.SetMainForm(&main);
  int closes = 0;
  main.OnClose = [&](TObject*) {
    ++closes;
    main.Close();  // a close from inside the close handler does not run it twice
  };
  other.Show();
  other.Close();
  EXPECT_FALSE(Application.Terminated());
  main.Show();
  main.Close();
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(main.Visible());
  EXPECT_TRUE(Application.Terminated());
}

TEST_F(ApplicationTest, ExceptionsShowTheStandardErrorBox) {
  Application.ShowException(std::runtime_error("Unable to write to presets.ini"));
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  const auto box = dialogs.Messages()[0];
  EXPECT_EQ(box.Caption, "Error");
  EXPECT_EQ(box.Kind, MsgKind::Error);
  EXPECT_EQ(box.Buttons, MsgButtons::OK);
  EXPECT_EQ(box.Text, "Unable to write to presets.ini");
}

TEST(Form, ShowHideModalAndEvents) {
  TForm form("viewer");
  int shows = 0, paints = 0, closes = 0;
  form.OnShow = [&](TObject*) { ++shows; };
  form.OnPaint = [&](TObject*) { ++paints; };
  form.OnClose = [&](TObject*) { ++closes; };
  EXPECT_FALSE(form.Visible());
  form.Show();
  form.Show();
  EXPECT_EQ(shows, 1);
  form.Invalidate();  // headless paints at once
  EXPECT_EQ(paints, 1);
  form.Hide();

  // A modal run ends when the form closes; the result comes back.
  form.ModalRunner = [&](TForm& f) {
    EXPECT_TRUE(f.Visible());
    f.SetModalResult(1);
    f.Close();
  };
  EXPECT_EQ(form.ShowModal(), 1);
  EXPECT_EQ(shows, 2);
  EXPECT_EQ(closes, 1);
  // Without a runner the form closes at once, counting as cancel.
  form.ModalRunner = nullptr;
  EXPECT_EQ(form.ShowModal(), 2);
  EXPECT_FALSE(form.Visible());

  form.SetBounds(-640, -480, 362, 191);
  EXPECT_EQ(form.Left(), -640);
  EXPECT_EQ(form.ClientWidth(), 362);

  int downs = 0;
  TShiftState seen = 0;
  form.OnMouseDown = [&](TObject*, TMouseButton b, TShiftState s, int x, int y) {
    ++downs;
    seen = s;
    EXPECT_EQ(b, TMouseButton::mbRight);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 68);
  };
  form.DoMouseDown(TMouseButton::mbRight, ssCtrl | ssRight, 320, 68);
  EXPECT_EQ(downs, 1);
  EXPECT_TRUE(seen & ssCtrl);
  EXPECT_FALSE(form.DoMouseWheel(0, 120, 1, 1));  // no handler: not handled
}

}  // namespace

namespace {

using namespace ui;

// Records what a window would have shown.
struct RecordingWindow : FormView {
  std::vector<bool> shown;
  void StateChanged(TControl& c) override { shown.push_back(c.Visible()); }
  void RunModal(TForm& f) override { f.Close(); }
  void Invalidate(TForm&) override {}
};

TEST(Form, ShowHandlerRunsBeforeTheWindowAppears) {
  TForm form("main");
  RecordingWindow window;
  form.SetFormView(&window);
  form.OnShow = [&](TObject*) {
    EXPECT_TRUE(form.Visible());
    EXPECT_TRUE(window.shown.empty());  // nothing on screen yet
  };
  form.Show();
  EXPECT_EQ(window.shown, std::vector<bool>{true});

  // A show handler that closes the form (nothing to install) keeps it off the screen.
  TForm refused("refused");
  RecordingWindow refused_window;
  refused.SetFormView(&refused_window);
  refused.OnShow = [&](TObject*) { refused.Close(); };
  refused.Show();
  EXPECT_FALSE(refused.Visible());
  for (bool visible : refused_window.shown) EXPECT_FALSE(visible);
  EXPECT_EQ(refused.ShowModal(), 2);
  for (bool visible : refused_window.shown) EXPECT_FALSE(visible);
  form.SetFormView(nullptr);
  refused.SetFormView(nullptr);
}

}  // namespace
