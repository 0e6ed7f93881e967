/*
 * Tests the ui controls on their own: when change and click events fire, how scroll bars clamp
 * positions to their range, combo box index and text, page controls, parent and child links under
 * destruction, scroll box limits and mnemonic captions. Most tests hang counting handlers on fresh
 * controls, act through code setters or the User* entry points, and compare the counts. Changes
 * made from code fire scroll bar and check box events, while the combo box and page control fire
 * only on a user's choice.
 */
#include "ui/controls.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace ui;

// Counts how often a view heard of a change.
struct CountingView : ControlView {
  // Counts StateChanged notifications; destroyed records that ControlDestroyed was called.
  int changes = 0;
  bool destroyed = false;
  void StateChanged(TControl&) override { ++changes; }
  void ControlDestroyed(TControl&) override { destroyed = true; }
};

// A traced name, an action on fresh controls, and the expected event count for each of the three
// controls.
struct FireCase {
  const char* what;
  std::function<void(TScrollBar&, TCheckBox&, TComboBox&)> act;
  int bar_fires, box_fires, combo_fires;
};

TEST(ControlEvents, FireExactlyWhenTheFrameworkDid) {
  const std::vector<FireCase> cases = {
      {"bar moved from code", [](auto& b, auto&, auto&) { b.SetPosition(10); }, 1, 0, 0},
      {"bar set to its own position", [](auto& b, auto&, auto&) { b.SetPosition(0); }, 0, 0, 0},
      {"bar set above max clamps and fires once", [](auto& b, auto&, auto&) { b.SetPosition(500); }, 1, 0, 0},
      {"bar set at max twice fires once",
       [](auto& b, auto&, auto&) {
         b.SetPosition(100);
         // 900 clamps to the maximum of 100, where the bar already is, so no second event fires.
         b.SetPosition(900);
       },
       1, 0, 0},
      {"bar below min stays at min", [](auto& b, auto&, auto&) { b.SetPosition(-5); }, 0, 0, 0},
      {"range narrowed under the position",
       [](auto& b, auto&, auto&) {
         b.SetPosition(80);
         // Lowering max to 50 under position 80 moves the position to 50, a second change, so two
         // events in all.
         b.SetMax(50);
       },
       2, 0, 0},
      {"range widened leaves the position",
       [](auto& b, auto&, auto&) {
         b.SetMax(1000);
         // Widening the range does not move position 0, so nothing fires.
         b.SetMin(-1000);
       },
       0, 0, 0},
      {"user scroll", [](auto& b, auto&, auto&) { b.UserScroll(42); }, 1, 0, 0},
      {"user scroll while disabled",
       [](auto& b, auto&, auto&) {
         b.SetEnabled(false);
         // A disabled bar ignores the user's scroll.
         b.UserScroll(42);
       },
       0, 0, 0},
      {"box checked from code", [](auto&, auto& c, auto&) { c.SetChecked(true); }, 0, 1, 0},
      {"box set to its own state", [](auto&, auto& c, auto&) { c.SetChecked(false); }, 0, 0, 0},
      {"box checked and unchecked",
       [](auto&, auto& c, auto&) {
         c.SetChecked(true);
         c.SetChecked(false);
       },
       0, 2, 0},
      {"box toggled by the user", [](auto&, auto& c, auto&) { c.UserToggle(); }, 0, 1, 0},
      {"combo index from code", [](auto&, auto&, auto& x) { x.SetItemIndex(2); }, 0, 0, 0},
      {"combo user selection", [](auto&, auto&, auto& x) { x.UserSelect(2); }, 0, 0, 1},
      {"combo user reselects the same item",
       [](auto&, auto&, auto& x) {
         x.SetItemIndex(1);
         // A user's choice fires even when it picks the item already selected from code.
         x.UserSelect(1);
       },
       0, 0, 1},
      {"combo user selection outside the items", [](auto&, auto&, auto& x) { x.UserSelect(7); }, 0, 0, 0},
      {"combo user selection while disabled",
       [](auto&, auto&, auto& x) {
         x.SetEnabled(false);
         x.UserSelect(1);
       },
       0, 0, 0},
  };
  // New controls for every case keep counts and state from carrying over.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TScrollBar bar;
    TCheckBox box;
    TComboBox combo;
    // Three items, so index 2 is valid and 7 is outside them.
    combo.SetItems({"Multiply", "Average", "Add"});
    int bar_fires = 0, box_fires = 0, combo_fires = 0;
    bar.OnChange = [&](TObject* s) {
      EXPECT_EQ(s, &bar);
      ++bar_fires;
    };
    box.OnClick = [&](TObject* s) {
      EXPECT_EQ(s, &box);
      ++box_fires;
    };
    combo.OnChange = [&](TObject* s) {
      EXPECT_EQ(s, &combo);
      ++combo_fires;
    };
    c.act(bar, box, combo);
    EXPECT_EQ(bar_fires, c.bar_fires);
    EXPECT_EQ(box_fires, c.box_fires);
    EXPECT_EQ(combo_fires, c.combo_fires);
  }
}

TEST(ControlEvents, HandlerSeesTheNewStateAndMayChangeOthers) {
  // A handler shared by three bars (as the colour bars are) reads the sender's position.
  TScrollBar r, g, b;
  std::vector<int> seen;
  // The cast relies on every sender being a scroll bar.
  auto shared = [&](TObject* s) { seen.push_back(static_cast<TScrollBar*>(s)->Position()); };
  for (auto* bar : {&r, &g, &b}) {
    // Position 1 in the range 1 to 255, following the (position, min, max) order that
    // ScrollBar.RangesAndClamping checks.
    bar->SetParams(1, 1, 255);
    bar->OnChange = shared;
  }
  // An "all" bar copying into the others fires each of them once.
  TScrollBar all;
  all.SetParams(1, 1, 255);
  all.OnChange = [&](TObject*) {
    for (auto* bar : {&r, &g, &b}) bar->SetPosition(all.Position());
  };
  // Moving "all" to 77 moves each of r, g and b from 1 to 77 once, so the shared handler runs
  // three times.
  all.SetPosition(77);
  EXPECT_EQ(seen, (std::vector<int>{77, 77, 77}));
}

TEST(ScrollBar, RangesAndClamping) {
  TScrollBar bar;
  bar.SetParams(0, -255, 255);
  bar.SetLargeChange(25);
  EXPECT_EQ(bar.LargeChange(), 25);
  bar.SetPosition(-1000);
  EXPECT_EQ(bar.Position(), -255);
  bar.SetPosition(1000);
  EXPECT_EQ(bar.Position(), 255);
  // A reversed range is refused and leaves everything as it was.
  EXPECT_THROW(bar.SetParams(0, 10, 5), std::invalid_argument);
  EXPECT_EQ(bar.Min(), -255);
  EXPECT_EQ(bar.Max(), 255);
  EXPECT_EQ(bar.Position(), 255);
  // Raising min above the position pulls the position up.
  bar.SetParams(0, 0, 100);
  bar.SetMin(32);
  EXPECT_EQ(bar.Position(), 32);
}

TEST(ComboBox, IndexAndText) {
  TComboBox combo;
  EXPECT_EQ(combo.ItemIndex(), -1);
  EXPECT_EQ(combo.Text(), "");
  combo.SetItems({"16bit (555)", "16bit (565)", "24bit", "32bit"});
  combo.SetItemIndex(1);
  EXPECT_EQ(combo.Text(), "16bit (565)");
  // An index past the last item gives -1 instead of being kept.
  combo.SetItemIndex(4);
  EXPECT_EQ(combo.ItemIndex(), -1);
  combo.SetItemIndex(3);
  // Clearing the items also resets the selection.
  combo.ClearItems();
  EXPECT_EQ(combo.ItemIndex(), -1);
  EXPECT_EQ(combo.Text(), "");
}

TEST(Pages, SheetsFollowTheirParentAndOnlyUserChoiceFires) {
  TPageControl pages;
  TTabSheet red, green, blue;
  TLabel stray;
  // Sheets become pages in the order they are parented, and the first becomes active.
  for (auto* s : {&red, &green, &blue}) s->SetParent(&pages);
  stray.SetParent(&pages);  // not a sheet: not a page
  int fires = 0;
  pages.OnChange = [&](TObject*) { ++fires; };
  EXPECT_EQ(pages.PageCount(), 3);
  EXPECT_EQ(pages.ActivePage(), &red);
  EXPECT_EQ(blue.PageIndex(), 2);
  pages.SetActivePage(&blue);
  EXPECT_EQ(pages.ActivePageIndex(), 2);
  // Choosing the page already active fires nothing.
  pages.UserSelectPage(2);
  EXPECT_EQ(fires, 0);
  pages.UserSelectPage(1);
  EXPECT_EQ(fires, 1);
  EXPECT_EQ(pages.ActivePage(), &green);
  // An index past the last page is ignored, and the active page stays.
  pages.SetActivePageIndex(9);
  EXPECT_EQ(pages.ActivePage(), &green);
}

TEST(ControlTree, ParentsAndDestructionKeepLinksValid) {
  TScrollBox box;
  CountingView view;
  {
    TLabel label;
    label.SetParent(&box);
    label.SetView(&view);
    EXPECT_EQ(box.Children().size(), 1u);
    label.SetCaption("noise");
    // The same caption again is not a change, so the view hears of it once.
    label.SetCaption("noise");
    EXPECT_EQ(view.changes, 1);
  }
  // Destroying the label tells its view and removes it from its parent's children.
  EXPECT_TRUE(view.destroyed);
  EXPECT_TRUE(box.Children().empty());

  auto inner = std::make_unique<TScrollBox>();
  TLabel orphan;
  orphan.SetParent(inner.get());
  // Destroying a parent clears the parent pointer of each child it still had.
  inner.reset();
  EXPECT_EQ(orphan.Parent(), nullptr);
  // A control cannot be its own parent.
  EXPECT_THROW(box.SetParent(&box), std::invalid_argument);
}

TEST(ScrollBox, PositionStaysInsideTheRange) {
  TScrollBox box;
  box.SetBounds(0, 0, 200, 100);
  box.SetVertRange(320);
  box.SetVertPosition(500);
  // The largest position is the range minus the box height, 320 - 100 = 220.
  EXPECT_EQ(box.VertPosition(), 220);
  box.SetVertPosition(-3);
  EXPECT_EQ(box.VertPosition(), 0);
}

TEST(Captions, MnemonicMarkers) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"&Auto Pilot", "Auto Pilot", "_Auto Pilot"},
      {"&Load...", "Load...", "_Load..."},
      {"<<", "<<", "<<"},
      {"Fish && Chips", "Fish & Chips", "Fish & Chips"},
      {"snake_case &x", "snake_case x", "snake__case _x"},
      {"trailing&", "trailing", "trailing_"},
  };
  // Plain text drops a single & and turns && into &; the GTK form turns & into _ and doubles a
  // literal _, and a trailing & gives a trailing _.
  for (const auto& [caption, plain, gtk] : cases) {
    EXPECT_EQ(StripMnemonic(caption), plain) << caption;
    EXPECT_EQ(GtkMnemonic(caption), gtk) << caption;
  }
}

TEST(Button, ClickRespectsEnabled) {
  TButton button;
  int clicks = 0;
  button.OnClick = [&](TObject*) { ++clicks; };
  button.Click();
  button.SetEnabled(false);
  // UserClick on a disabled button fires nothing; only the earlier Click from code counted.
  button.UserClick();
  EXPECT_EQ(clicks, 1);
}

}  // namespace
