/*
 * Implements the state-holding controls. Each setter normalises its input, returns early when
 * nothing would change, stores the value and then calls Changed, which forwards to the attached
 * ControlView if there is one. Handlers such as OnClick and OnChange fire only after the new state
 * is stored and the view has been told, so a handler reads the final values. The User... methods
 * model user input: when the action is refused or has no effect, they still call Changed so the
 * view can put its widget back to the stored state. Parent links are kept on both sides, with
 * parent_ and the parent's children_ list updated together.
 */
#include "ui/controls.h"

#include <algorithm>
#include <stdexcept>

namespace ui {

// ---- TControl --------------------------------------------------------------

TControl::TControl(std::string name) : name_(std::move(name)) {}

// Tells the view first, while the control is still whole, then detaches in both directions so that
// no child or parent keeps a pointer to this object; the children themselves are not destroyed.
TControl::~TControl() {
  if (view_) view_->ControlDestroyed(*this);
  for (TControl* child : children_) child->parent_ = nullptr;
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

void TControl::Changed() {
  if (view_) view_->StateChanged(*this);
}

// Each single-edge setter goes through SetBounds, so the size clamp and the no-change test live in
// one place.
void TControl::SetLeft(int v) { SetBounds(v, top_, width_, height_); }
void TControl::SetTop(int v) { SetBounds(left_, v, width_, height_); }
void TControl::SetWidth(int v) { SetBounds(left_, top_, v, height_); }
void TControl::SetHeight(int v) { SetBounds(left_, top_, width_, v); }

void TControl::SetBounds(int left, int top, int width, int height) {
  // Negative sizes become 0 before the comparison, so SetWidth(-5) on a control that is already 0
  // wide does nothing and sends no Changed.
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Changed();
}

void TControl::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  Changed();
}

void TControl::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Changed();
}

void TControl::SetParent(TControl* parent) {
  if (parent == parent_) return;
  // Walks up from the new parent and throws if this control is met, before anything is changed.
  // Example: with B a child of A, A.SetParent(&B) visits B, then A, and throws.
  for (TControl* p = parent; p; p = p->parent_)
    if (p == this) throw std::invalid_argument("a control cannot sit inside itself");
  // Leaves the old parent's list before joining the new one, so the control is listed only under
  // its current parent; a null parent just detaches it.
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  Changed();
}

// Only stores the pointer; nothing is sent to the new view here.
void TControl::SetView(ControlView* view) { view_ = view; }

// ---- simple controls ---------------------------------------------------------

void TLabel::SetCaption(std::string caption) {
  if (caption == caption_) return;
  caption_ = std::move(caption);
  Changed();
}

void TButton::SetCaption(std::string caption) {
  if (caption == caption_) return;
  caption_ = std::move(caption);
  Changed();
}

void TButton::Click() {
  if (!Enabled()) return;
  if (OnClick) OnClick(this);
}

void TCheckBox::SetCaption(std::string caption) {
  if (caption == caption_) return;
  caption_ = std::move(caption);
  Changed();
}

void TCheckBox::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  Changed();
  // OnClick fires after the view has been told, and only on a real change, so SetChecked(true) on
  // a checked box fires nothing.
  if (OnClick) OnClick(this);
}

void TCheckBox::UserToggle() {
  if (!Enabled()) {
    Changed();  // let the view put its widget back
    return;
  }
  SetChecked(!checked_);
}

// ---- TScrollBar --------------------------------------------------------------

void TScrollBar::SetOrientation(ScrollBarKind k) {
  if (k == orientation_) return;
  orientation_ = k;
  Changed();
}

void TScrollBar::SetParams(int position, int min, int max) {
  // Refuses a reversed range before any field is touched, so the control keeps its old values when
  // this throws.
  if (max < min) throw std::invalid_argument("scroll bar range with max below min");
  position = std::clamp(position, min, max);
  const bool range_changed = min != min_ || max != max_;
  const bool moved = position != position_;
  min_ = min;
  max_ = max;
  position_ = position;
  // Example: position 50 in [0, 100], then SetMax(10): the position clamps to 10, both flags are
  // true, the view gets one Changed, and then OnChange fires.
  if (range_changed || moved) Changed();
  if (moved && OnChange) OnChange(this);
}

void TScrollBar::SetPosition(int position) { SetParams(position, min_, max_); }
void TScrollBar::SetMin(int min) { SetParams(position_, min, max_); }
void TScrollBar::SetMax(int max) { SetParams(position_, min_, max); }

void TScrollBar::SetLargeChange(int v) {
  v = std::max(v, 1);
  if (v == large_change_) return;
  large_change_ = v;
  Changed();
}

void TScrollBar::SetSmallChange(int v) {
  v = std::max(v, 1);
  if (v == small_change_) return;
  small_change_ = v;
  Changed();
}

void TScrollBar::UserScroll(int position) {
  if (!Enabled()) {
    Changed();
    return;
  }
  const int before = position_;
  SetPosition(position);
  // A drag that ends past the range leaves the widget elsewhere: put it back in step.
  if (position_ == before) Changed();
}

// ---- TComboBox ---------------------------------------------------------------

void TComboBox::SetItems(std::vector<std::string> items) {
  // Replaces the list and always drops the selection, even if the new items equal the old ones;
  // AddItem keeps the current index.
  items_ = std::move(items);
  index_ = -1;
  Changed();
}

void TComboBox::AddItem(std::string item) {
  items_.push_back(std::move(item));
  Changed();
}

void TComboBox::ClearItems() {
  items_.clear();
  index_ = -1;
  Changed();
}

void TComboBox::SetItemIndex(int index) {
  // An index outside 0..Count-1 collapses to -1, so SetItemIndex(5) with three items clears the
  // selection instead of being ignored.
  if (index < 0 || index >= Count()) index = -1;
  if (index == index_) return;
  index_ = index;
  Changed();
}

std::string TComboBox::Text() const {
  return index_ >= 0 && index_ < Count() ? items_[static_cast<size_t>(index_)] : std::string();
}

void TComboBox::UserSelect(int index) {
  if (!Enabled() || index < 0 || index >= Count()) {
    Changed();
    return;
  }
  // OnChange below fires even when the user picks the item that is already selected, because
  // SetItemIndex's early return does not skip it.
  SetItemIndex(index);
  if (OnChange) OnChange(this);
}

// ---- TImage ------------------------------------------------------------------

void TImage::SetPicture(Picture picture) {
  // Always calls Changed, without comparing pictures.
  picture_ = std::move(picture);
  Changed();
}

void TImage::ClearPicture() { SetPicture(Picture()); }

void TImage::SetStretch(bool v) {
  if (v == stretch_) return;
  stretch_ = v;
  Changed();
}

// ---- pages -------------------------------------------------------------------

void TTabSheet::SetCaption(std::string caption) {
  if (caption == caption_) return;
  caption_ = std::move(caption);
  Changed();
}

TPageControl* TTabSheet::PageControl() const {
  TControl* p = Parent();
  // Checks Kind before the static_cast, so a sheet parented to any other container reports no page
  // control.
  return p && p->Kind() == ControlKind::PageControl ? static_cast<TPageControl*>(p) : nullptr;
}

int TTabSheet::PageIndex() const {
  TPageControl* pc = PageControl();
  if (!pc) return -1;
  // Counts only TabSheet children, so other children of the page control do not shift the indexes.
  const auto pages = pc->Pages();
  for (size_t i = 0; i < pages.size(); ++i)
    if (pages[i] == this) return static_cast<int>(i);
  return -1;
}

std::vector<TTabSheet*> TPageControl::Pages() const {
  std::vector<TTabSheet*> pages;
  for (TControl* c : Children())
    if (c->Kind() == ControlKind::TabSheet) pages.push_back(static_cast<TTabSheet*>(c));
  return pages;
}

int TPageControl::ActivePageIndex() const {
  const int count = PageCount();
  if (count == 0) return -1;
  // active_ is stored unclamped and clamped on read, so the index stays valid after sheets go
  // away. Example: active_ 4 with two sheets reads as 1.
  return std::clamp(active_, 0, count - 1);
}

TTabSheet* TPageControl::ActivePage() const {
  const int i = ActivePageIndex();
  return i < 0 ? nullptr : Pages()[static_cast<size_t>(i)];
}

void TPageControl::SetActivePageIndex(int index) {
  // Compares with the clamped index, so with active_ 4 and two sheets, SetActivePageIndex(1) does
  // nothing.
  if (index < 0 || index >= PageCount() || index == ActivePageIndex()) return;
  active_ = index;
  Changed();
}

void TPageControl::SetActivePage(TTabSheet* sheet) {
  // A null sheet, or a sheet of another page control, is ignored.
  if (sheet && sheet->PageControl() == this) SetActivePageIndex(sheet->PageIndex());
}

void TPageControl::UserSelectPage(int index) {
  // Refused or repeated choices fire no OnChange but still call Changed so the view shows the
  // stored page again.
  if (!Enabled() || index < 0 || index >= PageCount() || index == ActivePageIndex()) {
    Changed();
    return;
  }
  SetActivePageIndex(index);
  if (OnChange) OnChange(this);
}

// ---- TScrollBox --------------------------------------------------------------

void TScrollBox::SetVertRange(int v) {
  v = std::max(v, 0);
  if (v == vert_range_) return;
  vert_range_ = v;
  // Narrowing the range pulls the position back into [0, range - Height]. Example: height 200 and
  // position 300, then SetVertRange(400), moves it to 200; a range below the height gives 0.
  vert_position_ = std::clamp(vert_position_, 0, std::max(0, vert_range_ - Height()));
  Changed();
}

void TScrollBox::SetVertPosition(int v) {
  v = std::clamp(v, 0, std::max(0, vert_range_ - Height()));
  if (v == vert_position_) return;
  vert_position_ = v;
  Changed();
}

// ---- TImageButton -------------------------------------------------------------

void TImageButton::SetPictures(Picture up, Picture down) {
  up_ = std::move(up);
  down_ = std::move(down);
  // The control takes the up picture's size; the down picture's size is not used.
  SetBounds(Left(), Top(), up_.Width, up_.Height);
  Changed();
}

void TImageButton::SetKeyColor(uint32_t rgb) {
  // Drops the top byte so that keys compare on 0x00RRGGBB only; HitTest masks pixels the same way.
  rgb &= 0x00FFFFFFu;
  if (rgb == key_) return;
  key_ = rgb;
  Changed();
}

void TImageButton::SetDown(bool v) {
  if (v == down_state_) return;
  down_state_ = v;
  Changed();
}

bool TImageButton::HitTest(int x, int y) const {
  // Outside the bounds never hits. Without an up picture the whole rectangle counts; otherwise
  // only pixels that differ from the key colour count.
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return false;
  if (up_.Empty()) return true;
  return (up_.At(x, y) & 0x00FFFFFFu) != key_;
}

void TImageButton::Click() {
  if (!Enabled()) return;
  if (OnClick) OnClick(this);
}

// ---- captions ----------------------------------------------------------------

std::string StripMnemonic(const std::string& caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    // A lone '&' is dropped, '&&' keeps one '&', and a trailing '&' vanishes: "A&&B&c&" gives
    // "A&Bc".
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += caption[i];
  }
  return out;
}

std::string GtkMnemonic(const std::string& caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    const char c = caption[i];
    if (c == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        out += '&';
        ++i;
      } else {
        out += '_';
      }
    } else if (c == '_') {
      out += "__";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace ui
