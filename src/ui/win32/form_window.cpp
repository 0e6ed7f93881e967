/*
 * Shows a TForm in a top-level Win32 window: Impl registers itself as the form's FormView, and
 * every state change runs Sync, which applies caption, bounds, backing-picture size and
 * visibility, then asks for a repaint. Pictures handed to Present are drawn into the kept picture
 * `shown`; a paint first runs the form's DoPaint, then copies `shown` and the image buttons into a
 * DIB section and blits it. Mouse presses are split three ways: onto image buttons (held by the
 * left button, clicked on release inside), into body dragging, or to the form's mouse handlers,
 * with capture kept until all buttons are up. Native child controls are built at once or deferred
 * until the form overlaps the screen. FormProc finds the Impl through the pointer stored in
 * GWLP_USERDATA at WM_NCCREATE.
 */
#include "ui/win32/form_window.h"

#include "ui/win32/win32_common.h"

#include <algorithm>
#include <cstring>

#include "ui/application.h"
#include "ui/picture_dib.h"
#include "ui/win32/body_drag.h"
#include "ui/win32/control_views.h"
#include "ui/win32/input_mapping.h"
#include "ui/win32/win32_common.h"
#include "ui/win32/window_shape.h"

namespace ui::win32 {

namespace {

// The class is registered once per process under this name; every form window uses it.
constexpr wchar_t kFormClass[] = L"VeskForm";
// A client point outside every area a form tests.
constexpr int kNowhere = -1;

LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// What the window procedure hands its messages to.
struct MessageTarget {
  virtual ~MessageTarget() = default;
  virtual LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam) = 0;
  // Set by FormProc during WM_NCCREATE, so Handle can use it for messages sent before
  // CreateWindowExW has even returned.
  HWND hwnd = nullptr;
};

bool RegisterFormClass() {
  // The static initializer runs only on the first call; later calls return the same result,
  // failure included.
  static const bool registered = [] {
    WNDCLASSW c{};
    c.lpfnWndProc = &FormProc;
    c.hInstance = Instance();
    c.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    c.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    c.lpszClassName = kFormClass;
    return RegisterClassW(&c) != 0;
  }();
  return registered;
}

// Undecorated windows are bare popups; only decorated, resizable ones get a sizing frame and
// maximize box.
DWORD StyleOf(const WindowStyle& s) {
  DWORD style = WS_CLIPCHILDREN;
  if (!s.Decorated) return style | WS_POPUP;
  style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  if (s.Resizable) style |= WS_THICKFRAME | WS_MAXIMIZEBOX;
  return style;
}

DWORD ExStyleOf(const WindowStyle& s) {
  // WS_EX_CONTROLPARENT lets Tab navigation descend into child containers; tool windows stay off
  // the taskbar, all others are put on it.
  DWORD ex = WS_EX_CONTROLPARENT | (s.ToolWindow ? WS_EX_TOOLWINDOW : WS_EX_APPWINDOW);
  if (s.KeepAbove) ex |= WS_EX_TOPMOST;
  return ex;
}

// GetKeyState sets the high bit while the key is down, which makes the SHORT negative.
bool AltDown() { return GetKeyState(VK_MENU) < 0; }

KeysDown CurrentKeys() {
  KeysDown keys;
  keys.Shift = GetKeyState(VK_SHIFT) < 0;
  keys.Ctrl = GetKeyState(VK_CONTROL) < 0;
  keys.Alt = AltDown();
  keys.Left = GetKeyState(VK_LBUTTON) < 0;
  keys.Right = GetKeyState(VK_RBUTTON) < 0;
  keys.Middle = GetKeyState(VK_MBUTTON) < 0;
  return keys;
}

// The region of a shape, offset by (dx, dy): one call with every rectangle, or, should the
// system refuse that many at once, the rectangles joined one by one.
HRGN RegionFromRects(const std::vector<ShapeRect>& rects, int dx, int dy) {
  // Header and rectangles share one buffer in the layout ExtCreateRegion reads; three rectangles
  // take sizeof(RGNDATAHEADER) + 3 * sizeof(RECT) bytes.
  std::vector<unsigned char> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
  header->dwSize = sizeof(RGNDATAHEADER);
  header->iType = RDH_RECTANGLES;
  header->nCount = static_cast<DWORD>(rects.size());
  header->nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  RECT bound{0, 0, 0, 0};
  std::vector<RECT> list;
  list.reserve(rects.size());
  for (const ShapeRect& r : rects) {
    const RECT rect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
    // The first rectangle seeds the bound, so the starting (0,0,0,0) cannot stretch it to the
    // origin; rects at (10,10)-(20,20) keep that exact bound.
    if (list.empty()) bound = rect;
    bound.left = std::min(bound.left, rect.left);
    bound.top = std::min(bound.top, rect.top);
    bound.right = std::max(bound.right, rect.right);
    bound.bottom = std::max(bound.bottom, rect.bottom);
    list.push_back(rect);
  }
  header->rcBound = bound;
  if (!list.empty()) std::memcpy(data.data() + sizeof(RGNDATAHEADER), list.data(), list.size() * sizeof(RECT));
  if (HRGN region =
          ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<const RGNDATA*>(data.data())))
    return region;
  // Fallback path: start empty and OR in each rectangle, freeing each temporary region once
  // merged.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  for (const RECT& r : list) {
    HRGN one = CreateRectRgn(r.left, r.top, r.right, r.bottom);
    CombineRgn(region, region, one, RGN_OR);
    DeleteObject(one);
  }
  return region;
}

// Travels through EnumThreadWindows' LPARAM: the window to skip and the visible, enabled windows
// found so far.
struct OtherWindows {
  HWND except;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectEnabled(HWND hwnd, LPARAM data) {
  auto* others = reinterpret_cast<OtherWindows*>(data);
  if (hwnd != others->except && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) others->found.push_back(hwnd);
  return TRUE;
}

}  // namespace

// One object serves both directions: as FormView it receives the form's state changes and modal
// requests, as MessageTarget it receives the window's messages.
struct FormWindow::Impl : public FormView, public MessageTarget {
  TForm& form;
  WindowStyle style;
  // Everything presented so far, kept at the client size by Sync so a repaint can redraw it
  // without the form presenting again.
  Picture shown;
  // Stays false until the first Present; before that a paint without image buttons just fills with
  // the button-face colour.
  bool presented = false;
  // The DIB section a paint composes into and blits from.
  HDC memory_dc = nullptr;
  HBITMAP dib = nullptr;
  HGDIOBJ old_bitmap = nullptr;
  // Points into the DIB section's memory; null whenever MakeDib failed or nothing was made yet.
  uint32_t* bits = nullptr;
  int dib_width = 0, dib_height = 0;
  std::vector<std::unique_ptr<NativeView>> views;
  bool in_paint = false;
  bool drag_by_body = false;
  std::function<bool()> drag_allowed;  // empty: always
  BodyDrag drag;
  // An image button held by the mouse, and whether the pointer is still on it.
  TImageButton* held_button = nullptr;
  bool held_inside = false;
  // Mouse buttons (ssLeft, ssMiddle, ssRight) whose press landed on a button picture.
  TShiftState pressed_on_button = 0;
  // Our own ReleaseCapture: the capture change it sends is no lost press.
  bool releasing_capture = false;
  // The values last sent to the window, so Sync calls SetWindowTextW and SetWindowPos only when
  // the form's values differ.
  bool position_applied = false;
  int applied_left = 0, applied_top = 0, applied_width = 0, applied_height = 0;
  std::string applied_caption;
  bool caption_applied = false;
  // The form went away before its window: the window only waits to be destroyed.
  bool form_gone = false;
  // Set by AttachControlsWhenOnScreen and cleared when AttachControls finally runs.
  bool controls_pending = false;
  bool controls_attached = false;

  Impl(TForm& f, WindowStyle s) : form(f), style(s) {
    // The pointer is cast to MessageTarget* here because FormProc casts lpCreateParams back to
    // that base; with two bases, the Impl* and MessageTarget* addresses may differ.
    if (RegisterFormClass())
      hwnd = CreateWindowExW(ExStyleOf(style), kFormClass, L"", StyleOf(style), form.Left(), form.Top(), 1, 1, nullptr,
                             nullptr, Instance(), static_cast<MessageTarget*>(this));
    // Registering first lets later form changes reach StateChanged; the Sync right after applies
    // the initial caption, bounds and visibility.
    form.SetFormView(this);
    Sync();
  }

  ~Impl() override {
    // After ControlDestroyed the form no longer exists, so it must not be called.
    if (!form_gone) form.SetFormView(nullptr);
    // Controls inside containers go before their containers.
    for (auto& v : views) v.reset();
    views.clear();
    if (hwnd) {
      // Cleared before DestroyWindow so messages sent while destroying reach DefWindowProcW, not
      // this object being torn down.
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      DestroyWindow(hwnd);
    }
    FreeDib();
  }

  // ---- state from the form ----

  void StateChanged(TControl&) override { Sync(); }
  void ControlDestroyed(TControl&) override {
    // From here on Handle passes every message to DefWindowProcW and Sync does nothing; the hidden
    // window lasts until ~Impl destroys it.
    form_gone = true;
    held_button = nullptr;
    if (hwnd) ShowWindow(hwnd, SW_HIDE);
  }

  void AttachControls() {
    controls_pending = false;
    controls_attached = true;
    // Old views are released one by one, in list order, before the new set is built.
    for (auto& v : views) v.reset();
    views = BuildViews(form, hwnd);
    // Tab and the mnemonics move between the controls.
    if (hwnd && !views.empty()) SetPropW(hwnd, kDialogKeysProperty, reinterpret_cast<HANDLE>(1));
  }

  bool OnScreen() const {
    // The virtual screen spans all monitors; the form counts as on screen when its rectangle
    // overlaps it at all, e.g. Left -50 with Width 100 still reaches x 50 > 0.
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int right = left + GetSystemMetrics(SM_CXVIRTUALSCREEN), bottom = top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    return form.Left() + form.Width() > left && form.Top() + form.Height() > top && form.Left() < right &&
           form.Top() < bottom;
  }

  void Sync() {
    if (form_gone || !hwnd) return;
    // Each Sync retries the deferred attach until the form is moved onto the screen.
    if (controls_pending && OnScreen()) AttachControls();
    if (!caption_applied || applied_caption != form.Caption()) {
      SetWindowTextW(hwnd, Wide(form.Caption()).c_str());
      applied_caption = form.Caption();
      caption_applied = true;
    }
    // Sizes are clamped to 1 so neither the window nor the DIB is ever zero-sized.
    const int w = std::max(1, form.ClientWidth()), h = std::max(1, form.ClientHeight());
    if (!position_applied || applied_left != form.Left() || applied_top != form.Top() || applied_width != w ||
        applied_height != h) {
      RECT outer{0, 0, w, h};
      // The form's size is a client size; this grows it by the caption and frame the style adds,
      // while Left/Top place the outer window.
      AdjustWindowRectEx(&outer, StyleOf(style), FALSE, ExStyleOf(style));
      SetWindowPos(hwnd, nullptr, form.Left(), form.Top(), outer.right - outer.left, outer.bottom - outer.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      applied_left = form.Left();
      applied_top = form.Top();
      applied_width = w;
      applied_height = h;
      position_applied = true;
    }
    // A size change keeps the overlapping top-left part of `shown` and rebuilds the DIB to match.
    if (shown.Width != w || shown.Height != h) Resize(w, h);
    if (form.Visible() && !IsWindowVisible(hwnd)) {
      ShowWindow(hwnd, SW_SHOW);
    } else if (!form.Visible() && IsWindowVisible(hwnd)) {
      // Hiding drops any drag, held button and capture, since the release may never arrive.
      LetGoOfMouse();
      ShowWindow(hwnd, SW_HIDE);
    }
    // Every Sync ends in a full repaint, whether or not anything changed.
    InvalidateRect(hwnd, nullptr, FALSE);
  }

  void Resize(int w, int h) {
    Picture resized(w, h);
    // Copies only the overlap: going from 100x50 to 80x60 copies 50 rows of 80 pixels.
    for (int y = 0; y < std::min(h, shown.Height); ++y)
      std::copy(shown.Row(y), shown.Row(y) + std::min(w, shown.Width), resized.Row(y));
    shown = std::move(resized);
    MakeDib(w, h);
  }

  void MakeDib(int w, int h) {
    FreeDib();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down, as a Picture's rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HDC screen = GetDC(nullptr);
    dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    memory_dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    // On failure everything is freed and bits stays null, so Paint falls back to the plain fill.
    if (!dib || !memory_dc || !pixels) {
      FreeDib();
      return;
    }
    old_bitmap = SelectObject(memory_dc, dib);
    bits = static_cast<uint32_t*>(pixels);
    dib_width = w;
    dib_height = h;
  }

  void FreeDib() {
    if (memory_dc) {
      // The original bitmap is put back before DeleteDC so the DIB is no longer selected when
      // deleted.
      if (old_bitmap) SelectObject(memory_dc, old_bitmap);
      DeleteDC(memory_dc);
    }
    if (dib) DeleteObject(dib);
    memory_dc = nullptr;
    dib = nullptr;
    old_bitmap = nullptr;
    bits = nullptr;
    dib_width = dib_height = 0;
  }

  void RunModal(TForm& f) override {
    // The other windows wait while this one is open, as under a modal form.
    OtherWindows others{hwnd, {}};
    // Collects this thread's other visible, enabled windows; only those are disabled and later
    // re-enabled.
    EnumThreadWindows(GetCurrentThreadId(), &CollectEnabled, reinterpret_cast<LPARAM>(&others));
    for (HWND w : others.found) EnableWindow(w, FALSE);
    if (hwnd && !IsWindowVisible(hwnd)) ShowWindow(hwnd, SW_SHOW);
    // Messages keep flowing until the form hides or is destroyed.
    RunNestedLoop([&] { return form_gone || !f.Visible(); });
    for (HWND w : others.found)
      if (IsWindow(w)) EnableWindow(w, TRUE);
    // Activation returns to the first window that was disabled, if it still exists.
    if (!others.found.empty() && IsWindow(others.found.front())) SetActiveWindow(others.found.front());
  }

  void Invalidate(TForm&) override {
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
  }

  // ---- presenting ----

  void Presented() {
    presented = true;
    // A Present made inside the form's DoPaint needs no new paint: the running Paint composes and
    // blits right after.
    if (!in_paint && hwnd) InvalidateRect(hwnd, nullptr, FALSE);
  }

  bool HasImageButtons() const {
    for (TControl* c : form.Children())
      if (c->Kind() == ControlKind::ImageButton && c->Visible()) return true;
    return false;
  }

  // The picture with the image buttons over it, into the DIB section.
  void Compose() {
    GdiFlush();  // GDI may still be reading the bits from the last blit
    // A DIB that failed or lags the picture's size is not written; e.g. after a failed MakeDib the
    // size 0 never matches.
    if (static_cast<size_t>(dib_width) * dib_height != shown.Pixels.size()) return;
    std::memcpy(bits, shown.Pixels.data(), shown.Pixels.size() * sizeof(uint32_t));
    for (TControl* c : form.Children()) {
      if (c->Kind() != ControlKind::ImageButton || !c->Visible()) continue;
      auto* b = static_cast<TImageButton*>(c);
      // A button shows pressed when its own state is down or it is held with the pointer inside.
      const bool down = b->Down() || (held_button == b && held_inside);
      const Picture& pic = down && !b->DownPicture().Empty() ? b->DownPicture() : b->UpPicture();
      if (pic.Empty()) continue;
      // The up picture gives the button its outline; key-coloured pixels leave the scene.
      const Picture& up = b->UpPicture();
      // The up picture gives the outline only when it is the same size as the picture drawn.
      const Picture& outline = up.Width == pic.Width && up.Height == pic.Height ? up : pic;
      DrawPictureKeyed(bits, dib_width, dib_height, pic, outline, b->KeyColor(), b->Left(), b->Top());
    }
  }

  void Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!form_gone) {
      in_paint = true;
      ShowingErrors([&] { form.DoPaint(); });
      in_paint = false;
      // The DIB is blitted only when something was presented or buttons must be drawn; otherwise
      // the invalid area gets the button-face colour.
      if ((presented || HasImageButtons()) && bits) {
        Compose();
        BitBlt(dc, 0, 0, dib_width, dib_height, memory_dc, 0, 0, SRCCOPY);
      } else {
        FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
      }
    }
    EndPaint(hwnd, &ps);
  }

  // ---- events to the form ----

  TImageButton* ButtonAt(int x, int y) {
    const auto& kids = form.Children();
    // Searched from last to first: Compose draws later children over earlier ones, so the topmost
    // button wins.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      TControl* c = *it;
      if (c->Kind() != ControlKind::ImageButton || !c->Visible() || !c->Enabled()) continue;
      auto* b = static_cast<TImageButton*>(c);
      if (b->HitTest(x - b->Left(), y - b->Top())) return b;
    }
    return nullptr;
  }

  // Where the client area's origin lies inside the whole window (its frame, if any).
  POINT ClientOffset() const {
    POINT origin{0, 0};
    // For a captioned window this might give (8, 31): the client origin measured from the outer
    // top-left corner.
    ClientToScreen(hwnd, &origin);
    RECT outer;
    GetWindowRect(hwnd, &outer);
    return POINT{origin.x - outer.left, origin.y - outer.top};
  }

  void LetGoOfMouse() {
    drag.Cancel();
    if (held_button) {
      held_button = nullptr;
      held_inside = false;
      InvalidateRect(hwnd, nullptr, FALSE);
    }
    pressed_on_button = 0;
    if (GetCapture() == hwnd) ReleaseCapture();
  }

  void ReleaseCaptureWhenNoButton(WPARAM wparam) {
    // Capture stays while any mouse button in wparam is still down; the flag keeps
    // WM_CAPTURECHANGED from treating this release as a lost press.
    if ((wparam & (kMkLeft | kMkRight | kMkMiddle)) || GetCapture() != hwnd) return;
    releasing_capture = true;
    ReleaseCapture();
    releasing_capture = false;
  }

  void ButtonDown(const ButtonMessage& b, WPARAM wparam, LPARAM lparam) {
    int x = 0, y = 0;
    PointFromLParam(lparam, x, y);
    // The release comes here even when the pointer has left the window.
    SetCapture(hwnd);
    // A press on a button picture belongs to the button, whatever the mouse button: the
    // form's own areas only see what lands outside the pictures. The button acts on the
    // left button only.
    if (TImageButton* button = ButtonAt(x, y)) {
      if (b.Button == TMouseButton::mbLeft) {
        held_button = button;
        held_inside = true;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      // Remembered per mouse button, so each button's release returns to this path even if other
      // presses go to the form.
      pressed_on_button |= b.Flag;
      return;
    }
    if (b.Button == TMouseButton::mbLeft && drag_by_body) {
      POINT screen{x, y};
      ClientToScreen(hwnd, &screen);
      const POINT offset = ClientOffset();
      // BodyDrag gets the press both in whole-window coordinates (frame included) and on the
      // screen.
      drag.Press(x + offset.x, y + offset.y, screen.x, screen.y);
    }
    // The shift state includes the button just pressed.
    const TShiftState shift = ShiftFromMouseKeys(static_cast<unsigned>(wparam), AltDown()) | b.Flag;
    ShowingErrors([&] { form.DoMouseDown(b.Button, shift, x, y); });
  }

  void ButtonUp(const ButtonMessage& b, WPARAM wparam, LPARAM lparam) {
    int x = 0, y = 0;
    PointFromLParam(lparam, x, y);
    // A release goes where its press went.
    if (pressed_on_button & b.Flag) {
      pressed_on_button &= ~b.Flag;
      ReleaseCaptureWhenNoButton(wparam);
      if (b.Button == TMouseButton::mbLeft && held_button) {
        TImageButton* button = held_button;
        // The click fires only when the release lands on the same button the press held.
        const bool inside = button->HitTest(x - button->Left(), y - button->Top());
        held_button = nullptr;
        held_inside = false;
        InvalidateRect(hwnd, nullptr, FALSE);
        if (inside) ShowingErrors([&] { button->UserClick(); });
      }
      return;
    }
    // True only when the press had become a drag; the form already got its release then.
    if (b.Button == TMouseButton::mbLeft && drag.Release()) {
      ReleaseCaptureWhenNoButton(wparam);
      return;  // the form saw this press end when the drag began
    }
    ReleaseCaptureWhenNoButton(wparam);
    // The released button is removed from the shift state.
    const TShiftState shift = ShiftFromMouseKeys(static_cast<unsigned>(wparam), AltDown()) & ~b.Flag;
    ShowingErrors([&] { form.DoMouseUp(b.Button, shift, x, y); });
  }

  void MouseMove(WPARAM wparam, LPARAM lparam) {
    int x = 0, y = 0;
    PointFromLParam(lparam, x, y);
    const TShiftState shift = ShiftFromMouseKeys(static_cast<unsigned>(wparam), AltDown());
    if (held_button) {
      const bool inside = held_button->HitTest(x - held_button->Left(), y - held_button->Top());
      if (inside != held_inside) {
        held_inside = inside;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
    }
    // Drag steps happen only while the left button is still down.
    if (drag.Pressed() && (wparam & kMkLeft)) {
      POINT screen{x, y};
      ClientToScreen(hwnd, &screen);
      int left = 0, top = 0;
      switch (drag.Move(screen.x, screen.y, drag_allowed, left, top)) {
        case BodyDrag::Step::Began:
          // The press became a drag: the form sees its release now, where no area of its
          // own is, so nothing the press was aimed at acts when the drag ends.
          ShowingErrors([&] { form.DoMouseUp(TMouseButton::mbLeft, shift & ~ssLeft, kNowhere, kNowhere); });
          [[fallthrough]];
        // A drag step moves the form and returns, so the form sees no mouse move for it.
        case BodyDrag::Step::Moved: form.SetBounds(left, top, form.Width(), form.Height()); return;
        case BodyDrag::Step::Refused:
        case BodyDrag::Step::None: break;
      }
    }
    ShowingErrors([&] { form.DoMouseMove(shift, x, y); });
  }

  bool MouseWheel(WPARAM wparam, LPARAM lparam) {
    int x = 0, y = 0;
    PointFromLParam(lparam, x, y);
    POINT client{x, y};  // the wheel's point is on the screen
    ScreenToClient(hwnd, &client);
    // The low word carries the key flags, the high word the wheel delta.
    const TShiftState shift = ShiftFromMouseKeys(LOWORD(wparam), AltDown());
    bool handled = false;
    ShowingErrors([&] { handled = form.DoMouseWheel(shift, WheelDeltaFromWParam(wparam), client.x, client.y); });
    return handled;
  }

  // True when the form's handler took the key.
  bool KeyDown(WPARAM wparam) {
    uint16_t key = KeyFromVirtualKey(wparam);
    if (key == 0) return false;
    ShowingErrors([&] { form.DoKeyDown(key, ShiftFromKeysDown(CurrentKeys())); });
    return key == 0;
  }

  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam) override {
    // Once the form is gone, every message gets default handling.
    if (form_gone) return DefWindowProcW(hwnd, message, wparam, lparam);
    ButtonMessage button;
    // Mouse button presses and releases are taken before the other messages.
    if (ButtonFromMessage(message, button)) {
      if (button.Down) ButtonDown(button, wparam, lparam);
      else ButtonUp(button, wparam, lparam);
      return 0;
    }
    switch (message) {
      case WM_ERASEBKGND: return 1;  // every paint covers the whole client area
      case WM_PAINT: Paint(); return 0;
      case WM_MOUSEMOVE: MouseMove(wparam, lparam); return 0;
      case WM_MOUSEWHEEL:
        // A wheel the form did not take goes to DefWindowProcW.
        if (MouseWheel(wparam, lparam)) return 0;
        break;
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        if (KeyDown(wparam)) return 0;
        break;
      case WM_CLOSE: ShowingErrors([&] { form.Close(); }); return 0;  // the form decides; hiding follows its state
      case WM_CAPTURECHANGED:
        // Another window took the mouse (a dialog, the system): the press is gone.
        if (!releasing_capture && reinterpret_cast<HWND>(lparam) != hwnd) {
          drag.Cancel();
          pressed_on_button = 0;
          if (held_button) {
            held_button = nullptr;
            held_inside = false;
            InvalidateRect(hwnd, nullptr, FALSE);
          }
        }
        return 0;
      case WM_COMMAND:
      case WM_NOTIFY:
      case WM_HSCROLL:
      case WM_VSCROLL:
        // Notifications from native child controls go to their views; unknown ones get default
        // handling.
        if (RouteControlMessage(message, wparam, lparam)) return 0;
        break;
      default: break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
};

namespace {

LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // WM_NCCREATE is where the target pointer first arrives; messages before it find no target and
  // get default handling.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    auto* target = static_cast<MessageTarget*>(create->lpCreateParams);
    target->hwnd = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(target));
  }
  auto* target = reinterpret_cast<MessageTarget*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // The destructor clears the pointer, so messages during destruction land here too.
  if (!target) return DefWindowProcW(hwnd, message, wparam, lparam);
  return target->Handle(message, wparam, lparam);
}

}  // namespace

FormWindow::FormWindow(TForm& form, WindowStyle style) : impl_(std::make_unique<Impl>(form, style)) {}

FormWindow::~FormWindow() = default;

TForm& FormWindow::Form() const { return impl_->form; }

void FormWindow::AttachControls() { impl_->AttachControls(); }

void FormWindow::AttachControlsWhenOnScreen() {
  // Sync attaches at once when the form already overlaps the screen; otherwise a later Sync does.
  impl_->controls_pending = true;
  impl_->Sync();
}

bool FormWindow::ControlsAttached() const { return impl_->controls_attached; }

std::vector<ControlPlacement> FormWindow::Placements() const {
  std::vector<ControlPlacement> out;
  for (const auto& view : impl_->views) {
    // Views without a control, host or window are left out.
    if (!view || !view->control() || !view->host || !view->Window()) continue;
    ControlPlacement p;
    p.Control = view->control();
    p.Container = view->host_control;
    RECT r;
    GetWindowRect(view->Window(), &r);
    // Converts the two corners of the screen rectangle into the host's client coordinates.
    MapWindowPoints(HWND_DESKTOP, view->host, reinterpret_cast<POINT*>(&r), 2);
    p.X = r.left;
    p.Y = r.top;
    p.Width = r.right - r.left;
    p.Height = r.bottom - r.top;
    RECT c;
    GetClientRect(view->host, &c);
    // A client rect starts at (0,0), so its right and bottom are the width and height.
    p.ContainerWidth = c.right;
    p.ContainerHeight = c.bottom;
    p.Shown = IsWindowVisible(view->Window()) != FALSE;
    out.push_back(p);
  }
  return out;
}

void FormWindow::Present(const Picture& picture, int x, int y) {
  // Draws into the kept picture at (x, y); the window shows it on the next paint.
  DrawPicture(impl_->shown, picture, x, y);
  impl_->Presented();
}

void FormWindow::Present(const TFastDIB& dib, int x, int y) {
  DrawDibOnto(impl_->shown, dib, x, y);
  impl_->Presented();
}

std::function<void(const TFastDIB&, int32_t, int32_t)> FormWindow::Presenter() {
  // The lambda holds this, so it may be called only while the FormWindow exists.
  return [this](const TFastDIB& dib, int32_t x, int32_t y) { Present(dib, x, y); };
}

const Picture& FormWindow::Shown() const { return impl_->shown; }

void FormWindow::SetShape(const Picture& picture, uint32_t key) {
  if (!impl_->hwnd) return;
  const POINT offset = impl_->ClientOffset();
  // Window regions are measured from the outer top-left, so the client-based shape is shifted by
  // the frame offset.
  HRGN region = RegionFromRects(ShapeRectsMerged(OpaqueRuns(picture, key)), offset.x, offset.y);
  // The window owns the region once it is set.
  if (region && !SetWindowRgn(impl_->hwnd, region, TRUE)) DeleteObject(region);
}

void FormWindow::ClearShape() {
  // A null region gives the window back its full rectangle.
  if (impl_->hwnd) SetWindowRgn(impl_->hwnd, nullptr, TRUE);
}

void FormWindow::SetDragByBody(bool on, std::function<bool()> Allowed) {
  impl_->drag_by_body = on;
  impl_->drag_allowed = std::move(Allowed);
}

void FormWindow::OuterBounds(int& left, int& top, int& width, int& height) const {
  RECT r;
  // Only a visible window reports its real outer rectangle; otherwise the form's position and
  // client size stand in, with no frame.
  if (impl_->hwnd && IsWindowVisible(impl_->hwnd) && GetWindowRect(impl_->hwnd, &r)) {
    left = r.left;
    top = r.top;
    width = r.right - r.left;
    height = r.bottom - r.top;
    return;
  }
  left = impl_->form.Left();
  top = impl_->form.Top();
  width = impl_->form.ClientWidth();
  height = impl_->form.ClientHeight();
}

uintptr_t FormWindow::NativeId() const { return reinterpret_cast<uintptr_t>(impl_->hwnd); }

}  // namespace ui::win32
