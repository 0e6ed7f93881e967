// The NFO viewer driven headless: the page and thumb it draws for every
// position, the wheel, the arrows, the thumb drag, the hover values it hands
// to the overlay, and what a press does to the auto-pilot.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "nfo/nfo_page.h"
#include "nfo/nfo_view.h"
#include "ui/application.h"

using namespace nfo;

namespace {

// One recorded Print2 call. The defaulted equality lets whole vectors of calls be compared with
// EXPECT_EQ.
struct Printed {
  int32_t x, y;
  std::string text;
  bool operator==(const Printed&) const = default;
};

// What the viewer drew and asked for, in order.
struct Recorder {
  std::vector<std::string> log;
  std::vector<Printed> printed;  // since the last RestoreImage
  std::vector<int32_t> thumbs;   // y of every thumb drawn
  std::vector<int32_t> trackXs;  // x of every track line
  // Last value the viewer stored through SetHoverButton. GetHoverButton hands it back, so the
  // viewer reads what it wrote.
  int32_t hover = 0;
  int autoPilotUnchecks = 0;

  TNfoViewHost Host() {
    TNfoViewHost h;
    h.Render = [this](int32_t x, int32_t y) { log.push_back("render " + std::to_string(x) + "," + std::to_string(y)); };
    h.DrawFrame = [this](const TPresenter&) { log.push_back("frame"); };
    h.RestoreImage = [this] {
      printed.clear();
      log.push_back("restore");
    };
    h.Print2 = [this](int32_t x, int32_t y, const std::string& t) { printed.push_back({x, y, t}); };
    h.TrackLine = [this](int32_t x, int32_t top, int32_t bottom) {
      trackXs.push_back(x);
      log.push_back("track " + std::to_string(x) + " " + std::to_string(top) + ".." + std::to_string(bottom));
    };
    h.DrawThumb = [this](int32_t x, int32_t y) {
      thumbs.push_back(y);
      log.push_back("thumb " + std::to_string(x) + "," + std::to_string(y));
    };
    // A 23-pixel square thumb. This gives the grab area 617..640 by 65..88 and the track end 417 =
    // 394 + 23 that later tests expect.
    h.ThumbSize = [](int32_t& w, int32_t& hh) { w = hh = 23; };
    h.GetHoverButton = [this] { return hover; };
    h.SetHoverButton = [this](int32_t v) { hover = v; };
    h.UncheckAutoPilot = [this] { ++autoPilotUnchecks; };
    return h;
  }
};

std::vector<std::string> NumberedLines(int32_t count) {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < count; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}

class NfoViewTest : public ::testing::Test {
 protected:
  void TearDown() override {
    view_.reset();
    ui::Application.Reset();
  }
  // A viewer over `lines`, created and shown as the main window opens it.
  TNfoView& Open(const std::vector<std::string>& lines) {
    ui::Application.Reset();
    view_ = std::make_unique<TNfoView>(TNfoText(lines), rec_.Host());
    view_->DoCreate();
    view_->Show();
    return *view_;
  }
  TNfoView& Open(int32_t count) { return Open(NumberedLines(count)); }

  void Move(int x, int y) { view_->DoMouseMove(0, x, y); }
  void Down(int x, int y) { view_->DoMouseDown(ui::TMouseButton::mbLeft, 0, x, y); }
  void Up(int x, int y) { view_->DoMouseUp(ui::TMouseButton::mbLeft, 0, x, y); }
  bool Wheel(int delta) { return view_->DoMouseWheel(0, delta, 300, 200); }
  // The numbers of the lines on the page, top to bottom.
  std::vector<int32_t> ShownLines() const {
    std::vector<int32_t> shown;
    // substr(5) skips the "line " prefix, so this works only on pages built by NumberedLines.
    for (const Printed& p : rec_.printed) shown.push_back(std::stoi(p.text.substr(5)));
    return shown;
  }
  std::vector<int32_t> Range(int32_t first, int32_t last) const {
    std::vector<int32_t> r;
    for (int32_t i = first; i <= last; ++i) r.push_back(i);
    return r;
  }

  // Declared before view_, so it is destroyed after the view whose host callbacks point into it.
  Recorder rec_;
  std::unique_ptr<TNfoView> view_;
};

}  // namespace

TEST_F(NfoViewTest, CreatedWithItsCaptionSizeCloseButtonAndLight) {
  TNfoView& v = Open(100);
  EXPECT_EQ(v.Caption(), "vesk.nfo");
  EXPECT_EQ(v.ClientWidth(), 655);
  EXPECT_EQ(v.ClientHeight(), 456);
  EXPECT_EQ(v.buton4.Tag(), 4);
  EXPECT_EQ(v.buton4.Left(), 610);
  EXPECT_EQ(v.buton4.Top(), 5);
  EXPECT_EQ(v.buton4.KeyColor(), 0xFFFF00u);
  EXPECT_EQ(v.NfoLightX, 256);
  EXPECT_EQ(v.NfoLightY, 256);
  EXPECT_FALSE(v.Dragging);
  // The outer window is 663 by 483, which is 8 and 27 pixels larger than the client area, and it
  // is centred in the given 1920 by 1080 area.
  v.CentreOn(0, 0, 1920, 1080);
  EXPECT_EQ(v.Left(), (1920 - 663) / 2);
  EXPECT_EQ(v.Top(), (1080 - 483) / 2);
}

TEST_F(NfoViewTest, PageAndThumbForEveryKindOfPosition) {
  const struct {
    int32_t count, wantedTop;
    int32_t top, thumb;  // after the page is drawn
  } cases[] = {
      {100, 0, 0, 65},
      {100, 72, 72, 394},
      {100, 500, 72, 394},
      {100, -5, 0, 65},
      {100, 36, 36, 229},
      {30, 1, 1, 229},
      {30, 2, 2, 394},
      {29, 0, 0, 65},
      {29, 1, 1, 394},
      {29, 9, 1, 394},
      {28, 0, 0, 65},
      {28, 3, 0, 65},
      {27, 0, 0, 65},
      {1, 4, 0, 65},
      {0, 0, 0, 65},
      {0, 9, 0, 65},
      {10000, 5000, 5000, 229},
      {10000, 9972, 9972, 394},
      {10000, 99999, 9972, 394},
  };
  // DrawNfoPage clamps NfoTop to 0..count-28, so 500 becomes 72 for 100 lines. It places the thumb
  // at 65 + top * 329 / (count - 28) with integer division: 36 * 329 / 72 = 164, giving 229. With
  // 28 lines or fewer the thumb stays at 65.
  for (const auto& c : cases) {
    TNfoView& v = Open(c.count);
    v.NfoTop = c.wantedTop;
    v.DrawNfoPage();
    SCOPED_TRACE(testing::Message() << c.count << " lines, top " << c.wantedTop);
    EXPECT_EQ(v.NfoTop, c.top);
    EXPECT_EQ(v.NfoThumbY, c.thumb);
    EXPECT_EQ(rec_.thumbs.back(), c.thumb);
    const int32_t last = std::min(c.top + 27, c.count - 1);
    EXPECT_EQ(ShownLines(), Range(c.top, last));
    for (size_t k = 0; k < rec_.printed.size(); ++k) {
      EXPECT_EQ(rec_.printed[k].x, 5);
      EXPECT_EQ(rec_.printed[k].y, 45 + 14 * static_cast<int32_t>(k));
    }
  }
}

TEST_F(NfoViewTest, ShortAndBlankLinesAreLeftOutAndLongOnesCut) {
  const std::string long_line(200, 'x');
  Open({"", "a", "ab", long_line, std::string(78, 'y'), "\xB0\xB1\xB2"});
  // Lines shorter than two characters are skipped but keep their row, so "ab" sits at row 2.
  // Longer lines are cut to 77 characters, and code page 437 bytes pass unchanged.
  const std::vector<Printed> want = {
      {5, 45 + 14 * 2, "ab"},
      {5, 45 + 14 * 3, std::string(77, 'x')},
      {5, 45 + 14 * 4, std::string(77, 'y')},
      {5, 45 + 14 * 5, "\xB0\xB1\xB2"},
  };
  EXPECT_EQ(rec_.printed, want);
}

TEST_F(NfoViewTest, TrackIsThreeLinesBesideTheThumbPicturesMiddle) {
  Open(100);
  // The last four log entries of the first draw: three one-pixel track lines at x 627..629 around
  // the thumb's middle column, then the thumb itself.
  const std::vector<std::string> track(rec_.log.end() - 4, rec_.log.end());
  EXPECT_EQ(track,
            (std::vector<std::string>{"track 627 65..417", "track 628 65..417", "track 629 65..417", "thumb 617,65"}));
}

TEST_F(NfoViewTest, WheelStepsThreeLinesAndStopsAtBothEnds) {
  TNfoView& v = Open(100);
  // A positive delta scrolls up, so at the top NfoTop stays 0. Each call with a delta of 120 moves
  // three lines.
  EXPECT_FALSE(Wheel(120)) << "the wheel is not marked as handled";
  EXPECT_EQ(v.NfoTop, 0);
  EXPECT_EQ(v.NfoThumbY, 65);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Wheel(-120));
  EXPECT_EQ(v.NfoTop, 9);
  EXPECT_EQ(ShownLines(), Range(9, 36));
  // Forty more notches would pass the end of 100 lines. The top stops at 72, the last position
  // that still fills all 28 rows.
  for (int i = 0; i < 40; ++i) Wheel(-120);
  EXPECT_EQ(v.NfoTop, 72);
  EXPECT_EQ(ShownLines(), Range(72, 99)) << "the last page is full";
  Wheel(120);
  EXPECT_EQ(v.NfoTop, 69);
}

TEST_F(NfoViewTest, TextThatFitsOnAPageDoesNotScroll) {
  // With 28 lines or fewer there is nowhere to scroll. The wheel, the down arrow and a drag
  // started where the thumb sits all leave NfoTop at 0.
  for (int32_t count : {0, 1, 27, 28}) {
    TNfoView& v = Open(count);
    Wheel(-120);
    Down(620, 420);
    Up(620, 420);   // down arrow
    Down(620, 70);  // on the thumb
    Move(620, 300);
    SCOPED_TRACE(count);
    EXPECT_EQ(v.NfoTop, 0);
    EXPECT_EQ(ShownLines(), Range(0, count - 1));
    Up(620, 300);
    Wheel(-120);
    EXPECT_EQ(v.NfoThumbY, 65);
  }
}

TEST_F(NfoViewTest, ArrowsStepThreeLines) {
  TNfoView& v = Open(100);
  // The arrows act on the release. Both 630,430 and 641,441 lie in the down arrow's area, 617..641
  // by 417..441.
  Down(630, 430);
  Up(630, 430);
  Down(641, 441);
  Up(641, 441);
  EXPECT_EQ(v.NfoTop, 6);
  // The thumb follows the new top: 6 * 329 / 72 = 27, plus 65 gives 92.
  EXPECT_EQ(v.NfoThumbY, 6 * 329 / 72 + 65);
  // 617,65 is the up arrow's corner, not the thumb, which now starts at 92.
  Down(617, 65);
  Up(617, 65);
  EXPECT_EQ(v.NfoTop, 3);
  Up(616, 50);  // beside the arrow column
  Up(630, 66);  // between the arrow and the track
  EXPECT_EQ(v.NfoTop, 3);
  EXPECT_TRUE(v.Showing());
}

TEST_F(NfoViewTest, ReleaseAtRow41OverTheArrowsClosesAndStepsUp) {
  const struct {
    int x, y;
    bool closes;
    int32_t top;  // from 6
  } cases[] = {
      {620, 41, true, 3},  {641, 41, true, 3},  {612, 41, true, 6}, {645, 5, true, 6},
      {620, 42, false, 3}, {646, 41, false, 6}, {620, 4, false, 6},
  };
  // The close button takes releases in 610..645 by 5..41, and the up arrow takes them in 617..641
  // from row 41. A release on row 41 over both therefore does both. No press comes before the
  // release.
  for (const auto& c : cases) {
    TNfoView& v = Open(100);
    int closes = 0;
    v.OnClose = [&](ui::TObject*) { ++closes; };
    v.NfoTop = 6;
    v.DrawNfoPage();
    Up(c.x, c.y);
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(closes, c.closes ? 1 : 0);
    EXPECT_EQ(v.Showing(), !c.closes);
    EXPECT_EQ(v.NfoTop, c.top);
  }
}

TEST_F(NfoViewTest, DraggedThumbPinsAtTheTrackEndsAndPullsThePage) {
  TNfoView& v = Open(100);
  // The drag pins the thumb to 65..394, and the top follows in proportion, reaching 72 at the
  // bottom end.
  Down(620, 70);  // thumb at 65..88
  EXPECT_TRUE(v.Dragging);
  Move(620, -200);
  EXPECT_EQ(v.NfoThumbY, 65);
  EXPECT_EQ(v.NfoTop, 0);
  Move(620, 2000);
  EXPECT_EQ(v.NfoThumbY, 394);
  EXPECT_EQ(v.NfoTop, 72);
  EXPECT_EQ(ShownLines(), Range(72, 99));
  Up(620, 2000);
  EXPECT_FALSE(v.Dragging);
  Move(620, 100);
  EXPECT_EQ(v.NfoThumbY, 394) << "moving without a held thumb drags nothing";
}

TEST_F(NfoViewTest, ThumbStaysWhereTheDragPutItUntilTheNextStep) {
  TNfoView& v = Open(100);
  Down(630, 70);
  // The thumb moves by the mouse's change in y: 135 pixels from the press at 70.
  Move(630, 205);  // thumb 65 -> 200
  EXPECT_EQ(v.NfoThumbY, 200);
  // The top comes from the dragged thumb by inverting the thumb formula and rounding down. The
  // drawn thumb keeps the dragged position.
  EXPECT_EQ(v.NfoTop, 135 * 72 / 329);  // 29, whose own thumb would be at 197
  EXPECT_EQ(rec_.thumbs.back(), 200);
  EXPECT_EQ(ShownLines(), Range(29, 56));
  Move(630, 205);  // no change of y: nothing redrawn
  EXPECT_EQ(rec_.thumbs.size(), 2u);
  Up(630, 205);
  EXPECT_EQ(v.NfoThumbY, 200);
  // The next step recomputes the thumb from the top, so the dragged position is lost.
  Wheel(-120);
  EXPECT_EQ(v.NfoTop, 32);
  EXPECT_EQ(v.NfoThumbY, 32 * 329 / 72 + 65);
}

TEST_F(NfoViewTest, OnlyAPressOnTheThumbGrabsIt) {
  const struct {
    int x, y;
    bool grabs;
  } cases[] = {
      {617, 65, true}, {640, 88, true}, {616, 70, false}, {641, 70, false}, {620, 64, false}, {620, 89, false},
  };
  // A press grabs only inside the 23-pixel square from 617,65 inclusive, that is 617..640 by
  // 65..88. It records the press y in DragY, the origin the drag measures from.
  for (const auto& c : cases) {
    TNfoView& v = Open(100);
    Down(c.x, c.y);
    EXPECT_EQ(v.Dragging, c.grabs) << c.x << "," << c.y;
    if (c.grabs) {
      EXPECT_EQ(v.DragY, c.y);
    }
  }
}

TEST(NfoHover, AreasAndTheirPressedValues) {
  const struct {
    int x, y;
    bool held;
    int32_t hover;
  } cases[] = {
      {300, 200, false, 0}, {610, 5, false, 4},  {645, 41, false, 4}, {646, 41, false, 0},   {616, 41, false, 4},
      {617, 41, false, 9},  {641, 65, false, 9}, {630, 66, false, 0}, {617, 417, false, 10}, {641, 441, false, 10},
      {630, 442, false, 0}, {630, 20, true, 8},  {630, 41, true, 11}, {630, 430, true, 12},  {300, 200, true, 0},
  };
  // Hover values are 0 for no control, 4 for the close button, 9 for the up arrow and 10 for the
  // down arrow. With the button held, the same areas give 8, 11 and 12. Points between or below
  // the arrows give 0.
  for (const auto& c : cases) EXPECT_EQ(HoverAt(c.x, c.y, c.held), c.hover) << c.x << "," << c.y << " " << c.held;
  // A press grows the image-button values by 4 and the arrows by 2; a release undoes it.
  for (int32_t h : {0, 1, 2, 3, 4, 9, 10}) EXPECT_EQ(HoverReleased(HoverPressed(h)), h) << h;
  EXPECT_EQ(HoverPressed(4), 8);
  EXPECT_EQ(HoverPressed(9), 11);
  EXPECT_EQ(HoverPressed(10), 12);
  EXPECT_EQ(HoverPressed(11), 11);
}

TEST_F(NfoViewTest, HoverFollowsTheMouseAndTheButton) {
  TNfoView& v = Open(100);
  Move(630, 50);
  EXPECT_EQ(rec_.hover, 9);
  Down(630, 50);
  EXPECT_EQ(rec_.hover, 11);
  // While the button is held, moving onto the other arrow gives that arrow's pressed value. The
  // release then reports its plain value, 10.
  Move(630, 430);
  EXPECT_EQ(rec_.hover, 12) << "held over the other arrow";
  Up(630, 430);
  EXPECT_EQ(rec_.hover, 10);

  Move(620, 20);
  Down(620, 20);
  EXPECT_EQ(rec_.hover, 8);
  EXPECT_TRUE(v.buton4.Down());
  Move(300, 200);
  EXPECT_EQ(rec_.hover, 0);
  Up(300, 200);
  EXPECT_EQ(rec_.hover, 0);
  EXPECT_FALSE(v.buton4.Down());
  EXPECT_TRUE(v.Showing());
}

TEST_F(NfoViewTest, AnyPressTurnsTheAutoPilotOff) {
  Open(100);
  Move(300, 200);
  // Moves, releases and the wheel leave the auto-pilot alone. Each press, whether on the page, the
  // thumb or an arrow, unchecks it once.
  Up(300, 200);
  Wheel(-120);
  EXPECT_EQ(rec_.autoPilotUnchecks, 0);
  Down(300, 200);
  Down(630, 70);
  Down(630, 430);
  EXPECT_EQ(rec_.autoPilotUnchecks, 3);
}

TEST_F(NfoViewTest, LightFollowsTheMouseAndTheIdleHandlerRendersOnAndOn) {
  TNfoView& v = Open(100);
  rec_.log.clear();
  // DoIdle returns false while the view is open, so the idle handler keeps being called. Each call
  // renders at the light position and draws a frame.
  EXPECT_FALSE(ui::Application.DoIdle()) << "idle work is never done";
  Move(300, 200);
  EXPECT_EQ(v.NfoLightX, 300);
  EXPECT_EQ(v.NfoLightY, 200);
  EXPECT_FALSE(ui::Application.DoIdle());
  // The light stays at 300,200 through the press at 310,210; no render in the log uses the press
  // position.
  Down(310, 210);
  EXPECT_EQ(rec_.log, (std::vector<std::string>{"render 256,256", "frame", "render 300,200", "frame", "render 300,200",
                                                "frame", "render 300,200", "frame"}));
  // The main window puts its own handler back after the viewer is gone; until
  // then the viewer's handler must stay harmless.
  view_.reset();
  EXPECT_TRUE(ui::Application.DoIdle());
}

TEST_F(NfoViewTest, CloseButtonEscapeAndShowingAgainStartAtTheTop) {
  TNfoView& v = Open(100);
  Wheel(-120);
  v.buton4.Click();
  EXPECT_FALSE(v.Showing());
  v.DoCreate();
  v.Show();
  EXPECT_EQ(v.NfoTop, 0);
  uint16_t key = ui::VK_RETURN;
  v.DoKeyDown(key, 0);
  EXPECT_TRUE(v.Showing());
  key = ui::VK_ESCAPE;
  v.DoKeyDown(key, 0);
  EXPECT_FALSE(v.Showing());
}

TEST(NfoViewHeadless, WorksWithAnEmptyHost) {
  // A default TNfoViewHost has no callbacks set, and the view must cope with every one of them
  // missing.
  TNfoView v(TNfoText(NumberedLines(50)), TNfoViewHost{});
  v.DoCreate();
  v.Show();
  v.DoMouseMove(0, 630, 50);
  v.DoMouseDown(ui::TMouseButton::mbLeft, 0, 630, 50);
  v.DoMouseUp(ui::TMouseButton::mbLeft, 0, 630, 50);
  // The release on the up arrow at the top leaves NfoTop at 0, and the wheel notch then moves it
  // to 3.
  v.DoMouseWheel(0, -120, 0, 0);
  EXPECT_EQ(v.NfoTop, 3);
  ui::Application.Reset();
}
