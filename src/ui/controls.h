// Controls as state objects. Each control holds what a window would show (range,
// position, caption, items, checked, visible, ...) and fires its handler exactly when
// the component framework the program was designed for fired it:
//   - TScrollBar: a position change (from code or the user) fires OnChange; values clamp
//     to [Min, Max]; narrowing the range may move the position and then fires too.
//   - TCheckBox: a change of Checked (from code or the user) fires OnClick.
//   - TComboBox: ItemIndex set from code fires nothing; a user selection fires OnChange.
//   - TPageControl: a tab chosen by the user fires OnChange; from code nothing.
//   - TButton: OnClick on Click() (code or user).
// A control works without any window. A view (the GTK layer) attaches through SetView,
// hears every state change through ControlView::StateChanged, and reports what the user
// did through the User... methods, which fire the handlers as a real click would.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/picture.h"

namespace ui {

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

// A handler that may serve several controls receives the control that fired.
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TControl;

// Mirrors a control's state somewhere else (a widget) and hears of its end.
class ControlView {
 public:
  virtual ~ControlView() = default;
  virtual void StateChanged(TControl& control) = 0;
  virtual void ControlDestroyed(TControl& control) {}
};

enum class ControlKind {
  Label,
  Button,
  CheckBox,
  ComboBox,
  ScrollBar,
  Image,
  PageControl,
  TabSheet,
  ScrollBox,
  Form,
  ImageButton
};

class TControl : public TObject {
 public:
  explicit TControl(std::string name = {});
  ~TControl() override;

  virtual ControlKind Kind() const = 0;
  const std::string& Name() const { return name_; }

  // Geometry in the parent's client coordinates.
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v);
  void SetTop(int v);
  void SetWidth(int v);
  void SetHeight(int v);
  void SetBounds(int left, int top, int width, int height);

  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  int Tag() const { return tag_; }
  void SetTag(int v) { tag_ = v; }

  // The container the control sits in (a form, tab sheet, page control or scroll box).
  // The parent does not own its children; the form that declares both does.
  TControl* Parent() const { return parent_; }
  void SetParent(TControl* parent);
  const std::vector<TControl*>& Children() const { return children_; }

  void SetView(ControlView* view);
  ControlView* View() const { return view_; }

 protected:
  // Tells the view that something it may show has changed.
  void Changed();
  // Sets Visible without telling the view yet (a form shows its window only after its
  // show handler ran).
  void SetVisibleQuietly(bool v) { visible_ = v; }

 private:
  std::string name_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  int tag_ = 0;
  TControl* parent_ = nullptr;
  std::vector<TControl*> children_;
  ControlView* view_ = nullptr;
};

class TLabel : public TControl {
 public:
  using TControl::TControl;
  ControlKind Kind() const override { return ControlKind::Label; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);

 private:
  std::string caption_;
};

class TButton : public TControl {
 public:
  using TControl::TControl;
  ControlKind Kind() const override { return ControlKind::Button; }
  // Caption may hold a mnemonic marker: "&Load..." shows "Load..." with L underlined.
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  // Fires OnClick when the button is enabled (a disabled button cannot be clicked).
  void Click();
  void UserClick() { Click(); }

  TNotifyEvent OnClick;

 private:
  std::string caption_;
};

class TCheckBox : public TControl {
 public:
  using TControl::TControl;
  ControlKind Kind() const override { return ControlKind::CheckBox; }
  const std::string& Caption() const { return caption_; }  // "&Auto Pilot"
  void SetCaption(std::string caption);
  bool Checked() const { return checked_; }
  // Fires OnClick only when the state changes.
  void SetChecked(bool checked);
  // The user toggled the box (ignored while disabled).
  void UserToggle();

  TNotifyEvent OnClick;

 private:
  std::string caption_;
  bool checked_ = false;
};

enum class ScrollBarKind { Horizontal, Vertical };

class TScrollBar : public TControl {
 public:
  using TControl::TControl;
  ControlKind Kind() const override { return ControlKind::ScrollBar; }
  ScrollBarKind Orientation() const { return orientation_; }
  void SetOrientation(ScrollBarKind k);

  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  int LargeChange() const { return large_change_; }
  int SmallChange() const { return small_change_; }
  // Clamps to [Min, Max]; fires OnChange when the stored position changes.
  void SetPosition(int position);
  // Sets the range; a range with max < min is refused (std::invalid_argument) and
  // changes nothing. The position is clamped into the new range, firing OnChange if moved.
  void SetMin(int min);
  void SetMax(int max);
  void SetParams(int position, int min, int max);
  void SetLargeChange(int v);
  void SetSmallChange(int v);
  // The user dragged or stepped the bar to `position` (clamped; ignored while disabled).
  void UserScroll(int position);

  TNotifyEvent OnChange;

 private:
  ScrollBarKind orientation_ = ScrollBarKind::Horizontal;
  int min_ = 0, max_ = 100, position_ = 0;
  int large_change_ = 1, small_change_ = 1;
};

class TComboBox : public TControl {
 public:
  using TControl::TControl;
  ControlKind Kind() const override { return ControlKind::ComboBox; }  // a drop-down list
  const std::vector<std::string>& Items() const { return items_; }
  int Count() const { return static_cast<int>(items_.size()); }
  void SetItems(std::vector<std::string> items);  // index becomes -1
  void AddItem(std::string item);
  void ClearItems();  // index becomes -1
  int ItemIndex() const { return index_; }
  // From code: never fires OnChange. An index outside the items selects nothing (-1).
  void SetItemIndex(int index);
  // The selected item's text, empty when nothing is selected.
  std::string Text() const;
  // The user picked item `index`: selects it and fires OnChange (ignored while disabled
  // or when the index is not an item).
  void UserSelect(int index);

  TNotifyEvent OnChange;

 private:
  std::vector<std::string> items_;
  int index_ = -1;
};

class TImage : public TControl {
 public:
  using TControl::TControl;
  ControlKind Kind() const override { return ControlKind::Image; }
  const Picture& GetPicture() const { return picture_; }
  void SetPicture(Picture picture);
  void ClearPicture();
  bool Stretch() const { return stretch_; }
  void SetStretch(bool v);

 private:
  Picture picture_;
  bool stretch_ = false;
};

class TPageControl;

class TTabSheet : public TControl {
 public:
  using TControl::TControl;
  ControlKind Kind() const override { return ControlKind::TabSheet; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  // The page control this sheet belongs to (its parent), or null.
  TPageControl* PageControl() const;
  int PageIndex() const;  // position among the page control's sheets, -1 without one

 private:
  std::string caption_;
};

class TPageControl : public TControl {
 public:
  using TControl::TControl;
  ControlKind Kind() const override { return ControlKind::PageControl; }
  // The sheets are the children of kind TabSheet, in the order they were parented.
  std::vector<TTabSheet*> Pages() const;
  int PageCount() const { return static_cast<int>(Pages().size()); }
  int ActivePageIndex() const;  // -1 when there are no sheets
  TTabSheet* ActivePage() const;
  // From code: fires nothing. Out of range is ignored.
  void SetActivePageIndex(int index);
  void SetActivePage(TTabSheet* sheet);
  // The user chose a tab: fires OnChange when the page changes.
  void UserSelectPage(int index);

  TNotifyEvent OnChange;

 private:
  int active_ = 0;
};

class TScrollBox : public TControl {
 public:
  using TControl::TControl;
  ControlKind Kind() const override { return ControlKind::ScrollBox; }
  // Height of the scrolled content (the framework's vertical scroll range).
  int VertRange() const { return vert_range_; }
  void SetVertRange(int v);
  int VertPosition() const { return vert_position_; }
  // Clamped to [0, max(0, VertRange - Height)].
  void SetVertPosition(int v);
  void UserScroll(int v) { SetVertPosition(v); }

 private:
  int vert_range_ = 0;
  int vert_position_ = 0;
};

// A button drawn from pictures: the up picture normally, the down picture while pressed
// (by the mouse, or held down by the program through SetDown). Pixels of KeyColor are
// cut away: they neither show nor take clicks. Tag tells buttons apart in a shared
// handler.
class TImageButton : public TControl {
 public:
  using TControl::TControl;
  ControlKind Kind() const override { return ControlKind::ImageButton; }
  const Picture& UpPicture() const { return up_; }
  const Picture& DownPicture() const { return down_; }
  // The button's size follows the up picture.
  void SetPictures(Picture up, Picture down);
  uint32_t KeyColor() const { return key_; }  // 0x00RRGGBB
  void SetKeyColor(uint32_t rgb);
  // Shown pressed because the program says so (not the mouse).
  bool Down() const { return down_state_; }
  void SetDown(bool v);
  // Whether a click inside the control at (x, y) hits the button's shape.
  bool HitTest(int x, int y) const;
  // Fires OnClick (when enabled).
  void Click();
  void UserClick() { Click(); }

  TNotifyEvent OnClick;

 private:
  Picture up_, down_;
  uint32_t key_ = 0xFF00FF;
  bool down_state_ = false;
};

// Strips the mnemonic markers from a caption: "&Auto Pilot" -> "Auto Pilot", "&&" -> "&".
std::string StripMnemonic(const std::string& caption);
// The caption with GTK's mnemonic marker: "&Auto Pilot" -> "_Auto Pilot"; "&&" -> "&",
// a literal "_" is doubled.
std::string GtkMnemonic(const std::string& caption);

}  // namespace ui
