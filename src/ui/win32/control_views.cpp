/*
 * Builds Win32 child windows for a tree of form controls and keeps them in step with it.
 * BuildViews registers two window classes, then walks the tree, making one NativeView per
 * supported control; each view owns its window, which carries a property pointing back to the
 * view. Parent notifications go through RouteControlMessage, which finds the view by that property
 * and calls its Command, Scroll or Notify, and these pass user actions to the control.
 * StateChanged pushes the control's place, visibility, enabled state and content into the window,
 * and a syncing flag keeps the messages this causes from reaching the control.
 */
#include "ui/win32/control_views.h"

#include <commctrl.h>

#include <algorithm>

#include "ui/win32/input_mapping.h"
#include "ui/win32/win32_common.h"

namespace ui::win32 {

namespace {

// The property under which each view's window stores its NativeView pointer; ViewOf and the
// destructor use the same name.
constexpr wchar_t kViewProperty[] = L"vesk.view";
constexpr wchar_t kPanelClass[] = L"VeskPanel";
constexpr wchar_t kPictureClass[] = L"VeskPicture";
// A control placed without a size gets the size of a standard button.
constexpr int kDefaultWidth = 75, kDefaultHeight = 23;
// Room for a drop-down list's items below its closed box.
constexpr int kDropDownHeight = 200;
// Pixels moved by one line step of a scroll box, whether from its scroll bar arrows or one wheel
// notification.
constexpr int kScrollLine = 16;

// A null window, or a window not made here, gives no view.
NativeView* ViewOf(HWND hwnd) { return hwnd ? static_cast<NativeView*>(GetPropW(hwnd, kViewProperty)) : nullptr; }

// Tab pages and scroll boxes: windows of our own that pass their controls' notifications
// on (a tab control or a scroll bar would keep them).
LRESULT CALLBACK PanelProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
      if (RouteControlMessage(message, wparam, lparam)) return 0;
      break;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // lparam is the sending scroll bar's window; zero means the panel's own WS_VSCROLL bar sent
      // it, so the panel's view handles it instead of a child's.
      if (lparam == 0) {  // the panel's own scroll bar
        if (NativeView* view = ViewOf(hwnd)) ShowingErrors([&] { view->Scroll(LOWORD(wparam)); });
        return 0;
      }
      if (RouteControlMessage(message, wparam, lparam)) return 0;
      break;
    case WM_MOUSEWHEEL:
      // Only panels with a vertical scroll bar take the wheel; each notification moves one line up
      // or down, whatever the size of the delta.
      if (NativeView* view = ViewOf(hwnd); view && (GetWindowLongW(hwnd, GWL_STYLE) & WS_VSCROLL)) {
        const int delta = WheelDeltaFromWParam(wparam);
        ShowingErrors([&] { view->Scroll(delta > 0 ? SB_LINEUP : SB_LINEDOWN); });
        return 0;
      }
      break;
    default: break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Declared ahead so that RegisterClasses can take PictureProc's address before the image view and
// its painting are defined.
class ImageView;
void PaintPicture(HWND hwnd, const ImageView& view);

LRESULT CALLBACK PictureProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

bool RegisterClasses() {
  // Registration runs once per process in a function-local static; if either class fails, the
  // result stays false for every later call and BuildViews builds nothing.
  static const bool registered = [] {
    WNDCLASSW panel{};
    panel.lpfnWndProc = &PanelProc;
    panel.hInstance = Instance();
    panel.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    panel.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    panel.lpszClassName = kPanelClass;
    WNDCLASSW picture = panel;
    picture.lpfnWndProc = &PictureProc;
    // No background brush: the picture window fills its whole client area while painting and
    // answers WM_ERASEBKGND itself.
    picture.hbrBackground = nullptr;
    picture.lpszClassName = kPictureClass;
    return RegisterClassW(&panel) != 0 && RegisterClassW(&picture) != 0;
  }();
  return registered;
}

// ---- the views ---------------------------------------------------------------------------

class LabelView : public NativeView {
 public:
  using NativeView::NativeView;
  void Make(HWND parent) override { Create(L"STATIC", SS_LEFT, parent); }
  // The casts rely on MakeLeaf having paired each view with a control of the matching kind.
  void Sync(TControl& c) override { SetWindowTextW(Window(), Wide(static_cast<TLabel&>(c).Caption()).c_str()); }
};

class ButtonView : public NativeView {
 public:
  using NativeView::NativeView;
  void Make(HWND parent) override { Create(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, parent); }
  void Sync(TControl& c) override { SetWindowTextW(Window(), Wide(static_cast<TButton&>(c).Caption()).c_str()); }
  void Command(int code) override {
    // control() is null once the control has gone (ControlDestroyed), so a late click does
    // nothing.
    if (code == BN_CLICKED && control()) static_cast<TButton*>(control())->UserClick();
  }
};

class CheckBoxView : public NativeView {
 public:
  using NativeView::NativeView;
  void Make(HWND parent) override { Create(L"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, parent); }
  void Sync(TControl& c) override {
    auto& box = static_cast<TCheckBox&>(c);
    SetWindowTextW(Window(), Wide(box.Caption()).c_str());
    SendMessageW(Window(), BM_SETCHECK, box.Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  void Command(int code) override {
    // syncing() is true while StateChanged sets the check mark, so a notification arriving then is
    // not taken as a user toggle.
    if (code != BN_CLICKED || syncing() || !control()) return;
    auto* box = static_cast<TCheckBox*>(control());
    box->UserToggle();
    // The box ticked itself; a handler may have set it back.
    if (control()) StateChanged(*box);
  }
};

class ComboBoxView : public NativeView {
 public:
  using NativeView::NativeView;
  void Make(HWND parent) override { Create(L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, parent); }
  void Sync(TControl& c) override {
    auto& box = static_cast<TComboBox&>(c);
    // The list is rebuilt only when the control's items differ from the copy kept in items_, so an
    // ordinary sync only moves the selection.
    if (items_ != box.Items()) {
      SendMessageW(Window(), CB_RESETCONTENT, 0, 0);
      for (const auto& item : box.Items())
        SendMessageW(Window(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
      items_ = box.Items();
    }
    // An ItemIndex of -1 becomes (WPARAM)-1, which CB_SETCURSEL takes as no selection.
    SendMessageW(Window(), CB_SETCURSEL, static_cast<WPARAM>(box.ItemIndex()), 0);
  }
  void Command(int code) override {
    if (code != CBN_SELCHANGE || syncing() || !control()) return;
    const auto picked = static_cast<int>(SendMessageW(Window(), CB_GETCURSEL, 0, 0));
    // CB_GETCURSEL gives CB_ERR (-1) when nothing is chosen, and that is ignored.
    if (picked >= 0) static_cast<TComboBox*>(control())->UserSelect(picked);
  }

 private:
  std::vector<std::string> items_;
};

// Scroll bars show as track bars, as the settings window's sliders are.
class TrackBarView : public NativeView {
 public:
  using NativeView::NativeView;
  void Make(HWND parent) override {
    // Orientation is read from the control only here, at creation; Sync does not change the style.
    const bool vertical = static_cast<TScrollBar*>(control())->Orientation() == ScrollBarKind::Vertical;
    Create(TRACKBAR_CLASSW, TBS_NOTICKS | TBS_BOTH | (vertical ? TBS_VERT : TBS_HORZ) | WS_TABSTOP, parent);
  }
  void Sync(TControl& c) override {
    auto& bar = static_cast<TScrollBar&>(c);
    // Range, step sizes and position are pushed on every sync; only TBM_SETPOS asks for a redraw,
    // so the bar repaints once after all of them are set.
    SendMessageW(Window(), TBM_SETRANGEMIN, FALSE, bar.Min());
    SendMessageW(Window(), TBM_SETRANGEMAX, FALSE, bar.Max());
    SendMessageW(Window(), TBM_SETLINESIZE, 0, bar.SmallChange());
    SendMessageW(Window(), TBM_SETPAGESIZE, 0, bar.LargeChange());
    SendMessageW(Window(), TBM_SETPOS, TRUE, bar.Position());
  }
  // The request code is not used: the track bar already holds its new position, which is read back
  // and handed to the control.
  void Scroll(int) override {
    if (syncing() || !control()) return;
    const auto position = static_cast<int>(SendMessageW(Window(), TBM_GETPOS, 0, 0));
    static_cast<TScrollBar*>(control())->UserScroll(position);
  }
};

class ImageView : public NativeView {
 public:
  using NativeView::NativeView;
  void Make(HWND parent) override { Create(kPictureClass, 0, parent); }
  void Sync(TControl& c) override {
    auto& image = static_cast<TImage&>(c);
    // The view keeps its own copy of the picture and the stretch flag, which PaintPicture reads;
    // the invalidation makes the window repaint with them.
    picture_ = image.GetPicture();
    stretch_ = image.Stretch();
    InvalidateRect(Window(), nullptr, TRUE);
  }
  const Picture& picture() const { return picture_; }
  bool stretch() const { return stretch_; }

 private:
  Picture picture_;
  bool stretch_ = false;
};

void PaintPicture(HWND hwnd, const ImageView& view) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  // The client area is filled with the button face colour first, so space that an unstretched
  // picture does not cover shows that colour.
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  const Picture& p = view.picture();
  if (!p.Empty()) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = p.Width;
    // A negative height makes a top-down bitmap; with 32 bits and BI_RGB, a 0x00RRGGBB value in
    // little-endian memory gives the blue, green, red, unused byte order the bitmap expects.
    info.bmiHeader.biHeight = -p.Height;  // top-down rows, as a Picture holds them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // With stretch the picture scales to the client size; without it, a 64x32 picture in a 100x50
    // window is drawn at 64x32 from the top-left.
    const int w = view.stretch() ? client.right : p.Width, h = view.stretch() ? client.bottom : p.Height;
    // HALFTONE averages pixels when the picture is scaled down instead of dropping them.
    SetStretchBltMode(dc, HALFTONE);
    StretchDIBits(dc, 0, 0, w, h, 0, 0, p.Width, p.Height, p.Pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  }
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK PictureProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PAINT) {
    // While the window is still being created, Create has not yet stored the view property, so
    // there is no view and painting falls to the default procedure.
    if (auto* view = dynamic_cast<ImageView*>(ViewOf(hwnd))) {
      PaintPicture(hwnd, *view);
      return 0;
    }
  }
  // A nonzero result tells the system the background is handled, since PaintPicture fills it.
  if (message == WM_ERASEBKGND) return 1;
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

class PageControlView;

// A page of a tab control: a panel inside the tab control, shown while its tab is chosen.
class TabSheetView : public NativeView {
 public:
  // A sheet's window lives inside the tab control's window, and index_ is its tab's position for
  // TCM_SETITEMW.
  TabSheetView(TTabSheet& sheet, HWND tabs, int index) : NativeView(sheet), tabs_(tabs), index_(index) {}
  // The parent argument is not used, since the page always goes into the tab control;
  // WS_EX_CONTROLPARENT lets dialog keyboard navigation reach the page's children.
  void Make(HWND) override { Create(kPanelClass, WS_CLIPCHILDREN | WS_CLIPSIBLINGS, tabs_, WS_EX_CONTROLPARENT); }
  // The sheet's controls are built straight into the page window.
  HWND ChildHost() override { return Window(); }
  void Sync(TControl& c) override {
    std::wstring text = Wide(static_cast<TTabSheet&>(c).Caption());
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    // pszText points into the local wide string, which lives until the message returns.
    item.pszText = text.data();
    SendMessageW(tabs_, TCM_SETITEMW, static_cast<WPARAM>(index_), reinterpret_cast<LPARAM>(&item));
  }

 private:
  HWND tabs_;
  int index_;
};

class PageControlView : public NativeView {
 public:
  using NativeView::NativeView;
  void Make(HWND parent) override {
    Create(WC_TABCONTROLW, WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP, parent, WS_EX_CONTROLPARENT);
  }
  void AddPage(HWND page, const std::string& caption) {
    std::wstring text = Wide(caption);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    // The tab goes at the end, so tabs follow the order of AddPage calls and match pages_ by
    // index.
    const auto index = SendMessageW(Window(), TCM_GETITEMCOUNT, 0, 0);
    SendMessageW(Window(), TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    pages_.push_back(page);
  }
  void Sync(TControl& c) override {
    const int active = static_cast<TPageControl&>(c).ActivePageIndex();
    // A negative index leaves the tab selection as it is, and LayOutPages then hides every page.
    if (active >= 0) SendMessageW(Window(), TCM_SETCURSEL, static_cast<WPARAM>(active), 0);
    LayOutPages(active);
  }
  void Notify(const NMHDR& header) override {
    if (header.code != TCN_SELCHANGE || syncing() || !control()) return;
    const auto picked = static_cast<int>(SendMessageW(Window(), TCM_GETCURSEL, 0, 0));
    static_cast<TPageControl*>(control())->UserSelectPage(picked);
    // After the control takes the new page, StateChanged syncs again, which selects its tab and
    // lays out the pages so that only the chosen one shows.
    if (control()) StateChanged(*control());
  }

 private:
  // Every page covers the tab control's display area; only the chosen one shows.
  void LayOutPages(int active) {
    RECT area;
    GetClientRect(Window(), &area);
    // TCM_ADJUSTRECT with FALSE shrinks the client rectangle to the display area below the tabs.
    SendMessageW(Window(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    for (size_t i = 0; i < pages_.size(); ++i) {
      SetWindowPos(pages_[i], HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                   SWP_NOACTIVATE);
      // SW_SHOWNA shows a page without activating it, so switching pages does not move the focus.
      ShowWindow(pages_[i], static_cast<int>(i) == active ? SW_SHOWNA : SW_HIDE);
    }
  }

  std::vector<HWND> pages_;
};

// A panel with a vertical scroll bar and an inner panel as tall as the scrolled content.
class ScrollBoxView : public NativeView {
 public:
  using NativeView::NativeView;
  // The inner panel has no view of its own, so this view destroys it, before the base destructor
  // destroys the outer window.
  ~ScrollBoxView() override {
    if (inner_) DestroyWindow(inner_);
  }
  void Make(HWND parent) override {
    Create(kPanelClass, WS_VSCROLL | WS_CLIPCHILDREN, parent, WS_EX_CONTROLPARENT);
    // The inner panel starts at 1x1 and Sync gives it its real size; it carries no view property,
    // so PanelProc only routes its children's notifications.
    inner_ = CreateWindowExW(WS_EX_CONTROLPARENT, kPanelClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1, 1,
                             Window(), nullptr, Instance(), nullptr);
  }
  HWND ChildHost() override { return inner_; }
  void Sync(TControl& c) override {
    auto& box = static_cast<TScrollBox&>(c);
    RECT client;
    GetClientRect(Window(), &client);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    // SIF_DISABLENOSCROLL keeps the bar shown but disabled when the content fits.
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    // With a 500-high content in a 200-high box, the range 0..499 and a page of 200 let the thumb
    // reach positions 0..300.
    info.nMax = std::max(0, box.VertRange() - 1);
    info.nPage = static_cast<UINT>(std::max(0, box.Height()));
    info.nPos = box.VertPosition();
    SetScrollInfo(Window(), SB_VERT, &info, TRUE);
    // The inner panel moves up by the scroll position, and its height is at least the client
    // height, so short content still fills the box.
    SetWindowPos(inner_, nullptr, 0, -box.VertPosition(), client.right, std::max<int>(box.VertRange(), client.bottom),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void Scroll(int request) override {
    if (syncing() || !control()) return;
    auto* box = static_cast<TScrollBox*>(control());
    int position = box->VertPosition();
    switch (request) {
      // Each request becomes an absolute position: a page down from 100 in a 200-high box asks for
      // 300.
      case SB_LINEUP: position -= kScrollLine; break;
      case SB_LINEDOWN: position += kScrollLine; break;
      case SB_PAGEUP: position -= box->Height(); break;
      case SB_PAGEDOWN: position += box->Height(); break;
      case SB_TOP: position = 0; break;
      case SB_BOTTOM: position = box->VertRange(); break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: {
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(Window(), SB_VERT, &info);
        // nTrackPos is the live thumb position while it is dragged, which nPos does not yet hold.
        position = info.nTrackPos;
        break;
      }
      // Other codes, such as SB_ENDSCROLL, change nothing.
      default: return;
    }
    box->UserScroll(position);  // clamped there
    // StateChanged moves the scroll bar and the inner panel to the position the control kept after
    // clamping.
    if (control()) StateChanged(*box);
  }

 private:
  HWND inner_ = nullptr;
};

std::unique_ptr<NativeView> MakeLeaf(TControl& c) {
  switch (c.Kind()) {
    case ControlKind::Label: return std::make_unique<LabelView>(c);
    case ControlKind::Button: return std::make_unique<ButtonView>(c);
    case ControlKind::CheckBox: return std::make_unique<CheckBoxView>(c);
    case ControlKind::ComboBox: return std::make_unique<ComboBoxView>(c);
    case ControlKind::ScrollBar: return std::make_unique<TrackBarView>(c);
    case ControlKind::Image: return std::make_unique<ImageView>(c);
    // Other kinds give null, and Build skips them.
    default: return nullptr;
  }
}

}  // namespace

// ---- NativeView ----------------------------------------------------------------------------

NativeView::NativeView(TControl& control) : control_(&control) {}

NativeView::~NativeView() {
  // The control's pointer is cleared only if it still names this view, so a newer view set on the
  // control is left alone.
  if (control_ && control_->View() == this) control_->SetView(nullptr);
  if (hwnd_) {
    // The property goes before the window is destroyed, so messages sent while it is destroyed
    // find no view.
    RemovePropW(hwnd_, kViewProperty);
    DestroyWindow(hwnd_);
  }
}

// After this the view keeps its window but leaves the control alone; the message handlers check
// control() first.
void NativeView::ControlDestroyed(TControl&) { control_ = nullptr; }

void NativeView::Create(const wchar_t* window_class, DWORD style, HWND parent, DWORD ex_style) {
  const TControl& c = *control_;
  // A width or height of 0 or less gets the standard button size; the position is relative to the
  // parent window.
  hwnd_ = CreateWindowExW(ex_style, window_class, L"", style | WS_CHILD, c.Left(), c.Top(),
                          c.Width() > 0 ? c.Width() : kDefaultWidth, c.Height() > 0 ? c.Height() : kDefaultHeight,
                          parent, nullptr, Instance(), nullptr);
  // If creation fails, hwnd_ stays null, StateChanged then does nothing, and the control gets no
  // view.
  if (!hwnd_) return;
  SetPropW(hwnd_, kViewProperty, this);
  // FALSE means no redraw now; StateChanged places and syncs the window right after.
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(ControlFont()), FALSE);
  control_->SetView(this);
}

void NativeView::StateChanged(TControl& c) {
  // syncing_ is what handlers read through syncing(): it stays set for the whole update, and a
  // nested call made meanwhile returns at once.
  if (!control_ || syncing_ || !hwnd_) return;
  syncing_ = true;
  // The flag is cleared on every way out, including an exception thrown by Sync.
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{syncing_};
  // A page's place and visibility belong to its tab control.
  if (c.Kind() != ControlKind::TabSheet) {
    int height = c.Height() > 0 ? c.Height() : kDefaultHeight;
    // A drop-down list's window height includes its open list, so a combo box 23 high gets 223.
    if (c.Kind() == ControlKind::ComboBox) height += kDropDownHeight;
    SetWindowPos(hwnd_, nullptr, c.Left(), c.Top(), c.Width() > 0 ? c.Width() : kDefaultWidth, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd_, c.Visible() ? SW_SHOWNA : SW_HIDE);
  }
  // The enabled state is set for every kind, tab pages included.
  EnableWindow(hwnd_, c.Enabled());
  Sync(c);
}

HFONT ControlFont() {
  // The font is made once, from the system's message font, and kept for the process; if that
  // fails, the stock GUI font is used.
  static HFONT font = [] {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
      if (HFONT made = CreateFontIndirectW(&metrics.lfMessageFont)) return made;
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  }();
  return font;
}

bool RouteControlMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  HWND from = nullptr;
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lparam);
    // For WM_NOTIFY the sender is in the NMHDR header; for WM_COMMAND and scroll messages lparam
    // holds the control's window, and a zero finds no view.
    from = header ? header->hwndFrom : nullptr;
  } else {
    from = reinterpret_cast<HWND>(lparam);
  }
  NativeView* view = ViewOf(from);
  if (!view) return false;
  ShowingErrors([&] {
    switch (message) {
      case WM_COMMAND: view->Command(HIWORD(wparam)); break;
      case WM_HSCROLL:
      case WM_VSCROLL: view->Scroll(LOWORD(wparam)); break;
      case WM_NOTIFY: view->Notify(*reinterpret_cast<const NMHDR*>(lparam)); break;
      default: break;
    }
  });
  NoteEvent();
  // True tells the caller that a view took the message, so PanelProc returns 0 without default
  // handling.
  return true;
}

// ---- building --------------------------------------------------------------------------------

namespace {

void Build(TControl& parent, HWND into, std::vector<std::unique_ptr<NativeView>>& views);

void Place(NativeView& view, HWND into, TControl& container) {
  // host and host_control record where the view sits before Make creates its window.
  view.host = into;
  view.host_control = &container;
  view.Make(into);
}

void BuildPageControl(TPageControl& control, HWND into, TControl& container,
                      std::vector<std::unique_ptr<NativeView>>& views) {
  auto pages = std::make_unique<PageControlView>(control);
  Place(*pages, into, container);
  int index = 0;
  for (TTabSheet* sheet : control.Pages()) {
    // Pages are made inside the tab control's window and added as tabs in order, so index matches
    // the tab position; each page's controls are built before the next page.
    auto page = std::make_unique<TabSheetView>(*sheet, pages->Window(), index++);
    page->Make(pages->Window());
    pages->AddPage(page->Window(), sheet->Caption());
    // For a sheet, StateChanged only sets enabled and the tab caption; its place and visibility
    // come from LayOutPages in the page control's own StateChanged.
    page->StateChanged(*sheet);
    Build(*sheet, page->ChildHost(), views);
    views.push_back(std::move(page));
  }
  // This runs after every page exists, so LayOutPages can size and show them all.
  pages->StateChanged(control);
  // Views are pushed after their children, so in the vector children come before their containers.
  views.push_back(std::move(pages));
}

void Build(TControl& parent, HWND into, std::vector<std::unique_ptr<NativeView>>& views) {
  // A null host, as a failed window creation leaves, builds nothing below it.
  if (!into) return;
  for (TControl* c : parent.Children()) {
    switch (c->Kind()) {
      case ControlKind::PageControl: BuildPageControl(static_cast<TPageControl&>(*c), into, parent, views); break;
      case ControlKind::ScrollBox: {
        auto box = std::make_unique<ScrollBoxView>(*c);
        Place(*box, into, parent);
        // Children go into the inner panel first; StateChanged then sizes the panel and the scroll
        // bar.
        Build(*c, box->ChildHost(), views);
        box->StateChanged(*c);
        views.push_back(std::move(box));
        break;
      }
      // Sheets are built only by BuildPageControl; image buttons and nested forms get no view
      // here.
      case ControlKind::TabSheet:  // only inside a page control
      case ControlKind::ImageButton:
      case ControlKind::Form: break;
      default:
        if (auto leaf = MakeLeaf(*c)) {
          Place(*leaf, into, parent);
          leaf->StateChanged(*c);
          views.push_back(std::move(leaf));
        }
    }
  }
}

}  // namespace

std::vector<std::unique_ptr<NativeView>> BuildViews(TControl& root, HWND into) {
  std::vector<std::unique_ptr<NativeView>> views;
  // If the classes cannot be registered the list is empty; otherwise the caller owns the views,
  // and destroying a view destroys its window.
  if (!RegisterClasses()) return views;
  Build(root, into, views);
  return views;
}

}  // namespace ui::win32
