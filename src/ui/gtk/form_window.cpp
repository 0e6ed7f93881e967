/*
 * Gives a TForm a real GTK window. Impl is both the window and the form's FormView: each form
 * state change calls Sync, which applies caption, position, size and visibility and keeps an
 * off-screen RGB picture that Present draws into and on_draw paints. GDK input is translated into
 * the form's Do... methods with the framework's shift flags, mouse buttons and key numbers. Image
 * buttons are not widgets: the window hit-tests, tracks and draws them itself. Control widgets are
 * attached at once or deferred until the form overlaps the screen, an optional body drag moves the
 * form by setting its bounds, and handler exceptions are caught and shown through Application.
 */
#include "ui/gtk/form_window.h"

#include <algorithm>
#include <cstdlib>

#include "gfx/fastdib.h"
#include "ui/application.h"
#include "ui/gtk/control_views.h"
#include "ui/gtk/gtk_dialogs.h"
#include "ui/gtk/gtk_pch.h"
#include "ui/picture_dib.h"

// Last: the X11 headers define macros (None, Status, ...) that clash with names above.
#include <gdk/gdkx.h>

namespace ui::gtk {

namespace {

// GDK button masks 1, 2 and 3 are the left, middle and right buttons, which map to ssLeft,
// ssMiddle and ssRight.
TShiftState ShiftFromGdk(guint state) {
  TShiftState s = 0;
  if (state & GDK_SHIFT_MASK) s |= ssShift;
  if (state & GDK_CONTROL_MASK) s |= ssCtrl;
  if (state & GDK_MOD1_MASK) s |= ssAlt;
  if (state & GDK_BUTTON1_MASK) s |= ssLeft;
  if (state & GDK_BUTTON2_MASK) s |= ssMiddle;
  if (state & GDK_BUTTON3_MASK) s |= ssRight;
  return s;
}

// Higher button numbers return false, and the callers then drop the event.
bool ButtonFromGdk(guint button, TMouseButton& out, TShiftState& flag) {
  switch (button) {
    case 1:
      out = TMouseButton::mbLeft;
      flag = ssLeft;
      return true;
    case 2:
      out = TMouseButton::mbMiddle;
      flag = ssMiddle;
      return true;
    case 3:
      out = TMouseButton::mbRight;
      flag = ssRight;
      return true;
    default: return false;
  }
}

// The framework's key numbers for the keys a program here may look at; 0 for others.
uint16_t KeyFromGdk(guint keyval) {
  // Keypad arrows and Enter map to the same codes as the main keys.
  switch (keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left: return VK_LEFT;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up: return VK_UP;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right: return VK_RIGHT;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down: return VK_DOWN;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: return VK_RETURN;
    case GDK_KEY_Escape: return VK_ESCAPE;
    case GDK_KEY_space: return VK_SPACE;
    case GDK_KEY_Tab: return VK_TAB;
    case GDK_KEY_BackSpace: return VK_BACK;
    case GDK_KEY_Delete: return VK_DELETE;
    case GDK_KEY_Home: return VK_HOME;
    case GDK_KEY_End: return VK_END;
    case GDK_KEY_Page_Up: return VK_PRIOR;
    case GDK_KEY_Page_Down: return VK_NEXT;
    case GDK_KEY_Shift_L:
    // Shift, Control and Alt map to 16, 17 and 18, numbers that have no named constants in form.h.
    case GDK_KEY_Shift_R: return 16;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R: return 17;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R: return 18;
    default: break;
  }
  // Letters fold to upper-case codes: GDK_KEY_q gives 'A' + 16, which is 'Q' (81), the same as
  // GDK_KEY_Q.
  if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return static_cast<uint16_t>('A' + (keyval - GDK_KEY_a));
  if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) return static_cast<uint16_t>('A' + (keyval - GDK_KEY_A));
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return static_cast<uint16_t>('0' + (keyval - GDK_KEY_0));
  // F1 to F12 map to 112 to 123, so F5 gives 116.
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) return static_cast<uint16_t>(112 + (keyval - GDK_KEY_F1));
  return 0;
}

// Compact windows: a smaller font and tighter paddings, so that controls keep the
// small fixed positions a dense settings window was laid out with.
constexpr const char* kCompactCss = R"css(
.vesk-compact, .vesk-compact * { font-size: 8pt; }
.vesk-compact button { min-height: 0; min-width: 0; padding: 1px 6px; }
.vesk-compact combobox button { padding: 0 4px; }
.vesk-compact combobox arrow { min-width: 10px; min-height: 10px; }
.vesk-compact checkbutton { padding: 0; min-height: 0; }
.vesk-compact check { min-width: 12px; min-height: 12px; margin: 0 3px 0 0; }
.vesk-compact notebook > header > tabs > tab { min-height: 0; padding: 2px 8px; }
.vesk-compact scrollbar slider { min-width: 6px; min-height: 6px; }
.vesk-compact scrollbar.horizontal slider { min-width: 16px; }
.vesk-compact scrollbar.vertical slider { min-height: 16px; }
)css";

// The provider is created once and added to the whole default screen; each compact window only
// gets the class, so the rules reach only windows marked with it.
void UseCompactStyle(Gtk::Window& window) {
  static Glib::RefPtr<Gtk::CssProvider> provider;
  if (!provider) {
    provider = Gtk::CssProvider::create();
    provider->load_from_data(kCompactCss);
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  window.get_style_context()->add_class("vesk-compact");
}

Cairo::RefPtr<Cairo::Region> RegionOf(const std::vector<Run>& runs, int dx, int dy) {
  auto region = Cairo::Region::create();
  // Each run is a one-pixel-high strip, and their union is the region, shifted by dx and dy.
  for (const Run& r : runs) region->do_union(Cairo::RectangleInt{r.X + dx, r.Y + dy, r.Length, 1});
  return region;
}

}  // namespace

struct FormWindow::Impl : public Gtk::Window, public FormView {
  TForm& form;
  WindowStyle style;
  Gtk::Fixed fixed;
  Picture shown;
  Cairo::RefPtr<Cairo::ImageSurface> surface;
  std::vector<std::unique_ptr<WidgetView>> views;
  bool in_paint = false;
  bool drag_by_body = false;
  std::function<bool()> drag_allowed;  // empty: always
  // A press on the body that may become a drag.
  bool body_pressed = false;
  bool dragging = false;
  int press_x = 0, press_y = 0;  // client point held
  double press_root_x = 0, press_root_y = 0;
  // An image button held by the mouse, and whether the pointer is still on it.
  TImageButton* held_button = nullptr;
  bool held_inside = false;
  // Mouse buttons (ssLeft, ssMiddle, ssRight) whose press landed on a button picture.
  TShiftState pressed_on_button = 0;
  // A client point outside every area a form tests.
  static constexpr int kNowhere = -1;
  // The position last passed to move, so Sync calls move only when the form's Left or Top has
  // changed.
  int applied_left = 0, applied_top = 0;
  bool position_applied = false;
  // The form went away before its window: the window only waits to be destroyed.
  bool form_gone = false;
  // The widgets of the form's controls wait until the form stands on the screen.
  bool controls_pending = false;
  bool controls_attached = false;

  // SetFormView makes this window the form's view, and Sync then applies its state, so the window
  // shows at once if the form is already visible.
  Impl(TForm& f, WindowStyle s) : form(f), style(s) {
    set_decorated(style.Decorated);
    set_resizable(style.Resizable);
    if (style.ToolWindow) set_type_hint(Gdk::WINDOW_TYPE_HINT_UTILITY);
    set_keep_above(style.KeepAbove);
    set_gravity(Gdk::GRAVITY_NORTH_WEST);
    if (style.Compact) UseCompactStyle(*this);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::SCROLL_MASK |
               Gdk::KEY_PRESS_MASK | Gdk::STRUCTURE_MASK);
    add(fixed);
    fixed.show();
    form.SetFormView(this);
    Sync();
  }

  ~Impl() override {
    // With form_gone the form no longer exists and must not be touched.
    if (!form_gone) form.SetFormView(nullptr);
    // Widgets inside containers go before their containers.
    for (auto& v : views) v.reset();
    views.clear();
  }

  // ---- state from the form ----

  void StateChanged(TControl&) override { Sync(); }
  void ControlDestroyed(TControl&) override {
    // The form is being destroyed: the held image button is one of its children, so the pointer is
    // dropped too.
    form_gone = true;
    held_button = nullptr;
    hide();
  }

  void AttachControls() {
    controls_pending = false;
    controls_attached = true;
    // Old views are removed before rebuilding, so attaching again replaces the widgets instead of
    // adding a second set.
    for (auto& v : views) v.reset();
    views = BuildViews(form, fixed);
  }

  // True if any part of the form's rectangle is on the screen: Left -500 with Width 400 gives
  // -100, not above 0, so it is off screen. Without a default screen the form counts as on screen.
  bool OnScreen() const {
    auto screen = Gdk::Screen::get_default();
    if (!screen) return true;
    return form.Left() + form.Width() > 0 && form.Top() + form.Height() > 0 && form.Left() < screen->get_width() &&
           form.Top() < screen->get_height();
  }

  void Sync() {
    if (form_gone) return;
    // A deferred attach is checked again on each Sync, so it happens on the first change that
    // brings the form onto the screen.
    if (controls_pending && OnScreen()) AttachControls();
    set_title(DisplayText(form.Caption()));
    if (!position_applied || applied_left != form.Left() || applied_top != form.Top()) {
      move(form.Left(), form.Top());
      applied_left = form.Left();
      applied_top = form.Top();
      position_applied = true;
    }
    // Both sides are at least 1, so the picture and its surface never have zero size.
    const int w = std::max(1, form.ClientWidth()), h = std::max(1, form.ClientHeight());
    if (shown.Width != w || shown.Height != h) {
      // The overlap of old and new content is kept at the top left: going from 300×200 to 200×300
      // copies a 200×200 block.
      Picture resized(w, h);
      for (int y = 0; y < std::min(h, shown.Height); ++y)
        std::copy(shown.Row(y), shown.Row(y) + std::min(w, shown.Width), resized.Row(y));
      shown = std::move(resized);
      // The surface wraps the picture's own pixel buffer with a stride of 4×w, so drawing into the
      // picture shows on the next paint; it is created again whenever the picture is replaced,
      // because the new picture owns a new buffer.
      surface = Cairo::ImageSurface::create(reinterpret_cast<unsigned char*>(shown.Pixels.data()), Cairo::FORMAT_RGB24,
                                            w, h, w * 4);
      fixed.set_size_request(w, h);
      // For a window that cannot be resized, this also sets its minimum size to the client size.
      if (!style.Resizable) set_size_request(w, h);
      resize(w, h);
    }
    if (form.Visible() && !get_visible()) {
      show();
      move(form.Left(), form.Top());  // a window manager may have placed it meanwhile
    } else if (!form.Visible() && get_visible()) {
      hide();
    }
    queue_draw();
  }

  // Iterates the default main context, blocking until events arrive, until the form is hidden or
  // the application terminates; ShowModal then closes the form if it is still visible.
  void RunModal(TForm& f) override {
    set_modal(true);
    if (!get_visible()) show();
    while (f.Visible() && !Application.Terminated()) g_main_context_iteration(nullptr, TRUE);
    set_modal(false);
  }

  void Invalidate(TForm&) override { queue_draw(); }

  // ---- presenting ----

  void Presented() {
    // The picture was written outside Cairo, so the surface is marked dirty. The first present
    // makes the window app-paintable so on_draw paints the picture. A present made from inside the
    // paint handler queues no further draw, which would repaint without end.
    surface->mark_dirty();
    if (!get_app_paintable()) set_app_paintable(true);
    if (!in_paint) queue_draw();
  }

  // In order: the paint handler may present into the picture, then the picture is painted, then
  // the image buttons over it, then the default draw renders the control widgets on top.
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    if (form_gone) return true;
    in_paint = true;
    try {
      form.DoPaint();
    } catch (const std::exception& e) {
      in_paint = false;
      Application.ShowException(e);
    }
    in_paint = false;
    if (get_app_paintable()) {
      cr->set_source(surface, 0, 0);
      cr->paint();
    }
    DrawImageButtons(cr);
    return Gtk::Window::on_draw(cr);
  }

  // A visible button shows its down picture while it is down, or held with the pointer inside, and
  // has a down picture; otherwise its up picture. A button whose chosen picture is empty is
  // skipped.
  void DrawImageButtons(const Cairo::RefPtr<Cairo::Context>& cr) {
    for (TControl* c : form.Children()) {
      if (c->Kind() != ControlKind::ImageButton || !c->Visible()) continue;
      auto* b = static_cast<TImageButton*>(c);
      const bool down = b->Down() || (held_button == b && held_inside);
      const Picture& pic = down && !b->DownPicture().Empty() ? b->DownPicture() : b->UpPicture();
      if (pic.Empty()) continue;
      auto img = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, pic.Width, pic.Height);
      // flush before writing the surface memory directly and mark_dirty after it, so Cairo sees
      // the copied pixels; rows follow the surface stride.
      img->flush();
      unsigned char* data = img->get_data();
      const int stride = img->get_stride();
      for (int y = 0; y < pic.Height; ++y)
        std::copy(pic.Row(y), pic.Row(y) + pic.Width,
                  reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride));
      img->mark_dirty();
      cr->save();
      // Only the button's shape: key-coloured pixels leave the scene showing.
      auto runs = OpaqueRuns(b->UpPicture().Empty() ? pic : b->UpPicture(), b->KeyColor());
      for (const Run& r : runs) cr->rectangle(b->Left() + r.X, b->Top() + r.Y, r.Length, 1);
      cr->clip();
      cr->set_source(img, b->Left(), b->Top());
      cr->paint();
      cr->restore();
    }
  }

  // ---- events to the form ----

  bool OwnWindow(GdkWindow* w) { return !form_gone && get_window() && w == get_window()->gobj(); }

  // Children are scanned last to first, so the last-added button wins where buttons overlap;
  // HitTest gets button-local coordinates.
  TImageButton* ButtonAt(int x, int y) {
    const auto& kids = form.Children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      TControl* c = *it;
      if (c->Kind() != ControlKind::ImageButton || !c->Visible() || !c->Enabled()) continue;
      auto* b = static_cast<TImageButton*>(c);
      if (b->HitTest(x - b->Left(), y - b->Top())) return b;
    }
    return nullptr;
  }

  template <class F>
  void Guarded(F&& f) {
    // An error in a handler must not unwind through GTK's C code.
    try {
      f();
    } catch (const std::exception& e) {
      Application.ShowException(e);
    }
  }

  bool on_button_press_event(GdkEventButton* e) override {
    // Double and triple clicks and events from child widgets' windows get the default handling.
    if (e->type != GDK_BUTTON_PRESS || !OwnWindow(e->window)) return Gtk::Window::on_button_press_event(e);
    TMouseButton button;
    TShiftState flag;
    if (!ButtonFromGdk(e->button, button, flag)) return false;
    const int x = static_cast<int>(e->x), y = static_cast<int>(e->y);
    // A press on a button picture belongs to the button, whatever the mouse button:
    // the form's own areas only see what lands outside the pictures. The button acts
    // on the left button only.
    if (TImageButton* b = ButtonAt(x, y)) {
      if (e->button == 1) {
        held_button = b;
        held_inside = true;
        queue_draw();
      }
      // The flag sends the later release of this mouse button to the button as well.
      pressed_on_button |= flag;
      return true;
    }
    // A left press on the body is recorded as a possible drag, and the form still gets its mouse
    // down.
    if (e->button == 1 && drag_by_body) {
      body_pressed = true;
      dragging = false;
      press_x = x;
      press_y = y;
      press_root_x = e->x_root;
      press_root_y = e->y_root;
    }
    // GDK's state does not yet include the button just pressed, so its flag is added.
    Guarded([&] { form.DoMouseDown(button, ShiftFromGdk(e->state) | flag, x, y); });
    return true;
  }

  bool on_motion_notify_event(GdkEventMotion* e) override {
    if (!OwnWindow(e->window)) return Gtk::Window::on_motion_notify_event(e);
    const int x = static_cast<int>(e->x), y = static_cast<int>(e->y);
    // The held button is redrawn only when the pointer crosses its edge.
    if (held_button) {
      const bool inside = held_button->HitTest(x - held_button->Left(), y - held_button->Top());
      if (inside != held_inside) {
        held_inside = inside;
        queue_draw();
      }
    }
    if (body_pressed && (e->state & GDK_BUTTON1_MASK)) {
      // A few pixels of slack so that a click with a shaky hand stays a click.
      if (!dragging && (std::abs(e->x_root - press_root_x) > 2 || std::abs(e->y_root - press_root_y) > 2)) {
        // When drag_allowed refuses, the press stays the form's and this motion goes to it.
        if (drag_allowed && !drag_allowed()) {
          body_pressed = false;  // the form keeps this press as its own
          Guarded([&] { form.DoMouseMove(ShiftFromGdk(e->state), x, y); });
          return true;
        }
        dragging = true;
        // The press became a drag: the form sees its release now, where no area of
        // its own is, so nothing the press was aimed at acts when the drag ends.
        Guarded([&] { form.DoMouseUp(TMouseButton::mbLeft, ShiftFromGdk(e->state) & ~ssLeft, kNowhere, kNowhere); });
      }
      if (dragging) {
        // The client point that was grabbed stays under the pointer: a press at (10,5) with the
        // pointer at root (410,305) puts the form at (400,300). SetBounds reaches the window
        // through Sync.
        const int left = static_cast<int>(e->x_root) - press_x, top = static_cast<int>(e->y_root) - press_y;
        form.SetBounds(left, top, form.Width(), form.Height());
        return true;
      }
    }
    Guarded([&] { form.DoMouseMove(ShiftFromGdk(e->state), x, y); });
    return true;
  }

  bool on_button_release_event(GdkEventButton* e) override {
    if (e->type != GDK_BUTTON_RELEASE || !OwnWindow(e->window)) return Gtk::Window::on_button_release_event(e);
    TMouseButton button;
    TShiftState flag;
    if (!ButtonFromGdk(e->button, button, flag)) return false;
    const int x = static_cast<int>(e->x), y = static_cast<int>(e->y);
    // A release goes where its press went.
    if (pressed_on_button & flag) {
      pressed_on_button &= ~flag;
      // Only the left button holds an image button, and it clicks only if released over the
      // button.
      if (e->button == 1 && held_button) {
        TImageButton* b = held_button;
        const bool inside = b->HitTest(x - b->Left(), y - b->Top());
        held_button = nullptr;
        held_inside = false;
        queue_draw();
        if (inside) Guarded([&] { b->UserClick(); });
      }
      return true;
    }
    if (e->button == 1) {
      // Any left release ends a possible drag; a release that ends a drag is kept from the form.
      body_pressed = false;
      if (dragging) {
        dragging = false;
        return true;  // the form saw this press end when the drag began
      }
    }
    // The state still shows the released button, as the framework's did not.
    const TShiftState shift = ShiftFromGdk(e->state) & ~flag;
    Guarded([&] { form.DoMouseUp(button, shift, x, y); });
    return true;
  }

  bool on_scroll_event(GdkEventScroll* e) override {
    if (!OwnWindow(e->window)) return Gtk::Window::on_scroll_event(e);
    int delta = 0;
    // One wheel notch is ±120. Other directions, such as smooth or horizontal scrolling, give 0
    // and are declined.
    if (e->direction == GDK_SCROLL_UP) delta = 120;
    if (e->direction == GDK_SCROLL_DOWN) delta = -120;
    if (delta == 0) return false;
    bool handled = false;
    Guarded([&] {
      handled = form.DoMouseWheel(ShiftFromGdk(e->state), delta, static_cast<int>(e->x), static_cast<int>(e->y));
    });
    // A wheel the form did not handle gets the default handling.
    return handled || Gtk::Window::on_scroll_event(e);
  }

  bool on_key_press_event(GdkEventKey* e) override {
    if (form_gone) return true;
    // Keys that map to 0 skip the form's handler.
    uint16_t key = KeyFromGdk(e->keyval);
    if (key != 0) {
      Guarded([&] { form.DoKeyDown(key, ShiftFromGdk(e->state)); });
      // A handler takes a key by setting it to 0; otherwise GTK's own key handling goes on.
      if (key == 0) return true;  // the handler took it
    }
    return Gtk::Window::on_key_press_event(e);
  }

  bool on_delete_event(GdkEventAny*) override {
    if (form_gone) return true;
    // A close from the window manager goes through Close so OnClose and the modal result apply;
    // returning true keeps GTK from destroying the window, which hides once the form is hidden.
    Guarded([&] { form.Close(); });
    return true;  // the form decides; hiding follows its state
  }
};

FormWindow::FormWindow(TForm& form, WindowStyle style) : impl_(std::make_unique<Impl>(form, style)) {}

FormWindow::~FormWindow() = default;

TForm& FormWindow::Form() const { return impl_->form; }

void FormWindow::AttachControls() { impl_->AttachControls(); }

// The flag is set first, so this Sync attaches at once when the form is already on screen.
void FormWindow::AttachControlsWhenOnScreen() {
  impl_->controls_pending = true;
  impl_->Sync();
}

bool FormWindow::ControlsAttached() const { return impl_->controls_attached; }

// Reports each placed view's allocated size and its position inside its host. Views with no host,
// such as tab pages, are skipped; Shown is false when the widget is not mapped or the translation
// fails, and X and Y then stay 0.
std::vector<ControlPlacement> FormWindow::Placements() const {
  std::vector<ControlPlacement> out;
  for (const auto& view : impl_->views) {
    if (!view || !view->control() || !view->host) continue;
    Gtk::Widget& w = view->Widget();
    ControlPlacement p;
    p.Control = view->control();
    p.Container = view->host_control;
    const Gtk::Allocation a = w.get_allocation();
    p.Width = a.get_width();
    p.Height = a.get_height();
    int x = 0, y = 0;
    p.Shown = w.get_mapped() && w.translate_coordinates(*view->host, 0, 0, x, y);
    p.X = x;
    p.Y = y;
    const Gtk::Allocation c = view->host->get_allocation();
    p.ContainerWidth = c.get_width();
    p.ContainerHeight = c.get_height();
    out.push_back(p);
  }
  return out;
}

void FormWindow::Present(const Picture& picture, int x, int y) {
  DrawPicture(impl_->shown, picture, x, y);
  // The picture is drawn into the window's picture at x, y before the repaint is requested.
  impl_->Presented();
}

void FormWindow::Present(const TFastDIB& dib, int x, int y) {
  DrawDibOnto(impl_->shown, dib, x, y);
  impl_->Presented();
}

std::function<void(const TFastDIB&, int32_t, int32_t)> FormWindow::Presenter() {
  // The function captures this, so it must not be called after the FormWindow is destroyed.
  return [this](const TFastDIB& dib, int32_t x, int32_t y) { Present(dib, x, y); };
}

const Picture& FormWindow::Shown() const { return impl_->shown; }

void FormWindow::SetShape(const Picture& picture, uint32_t key) {
  // The window's shape is the picture's pixels that are not the key colour, at the window's
  // origin.
  auto region = RegionOf(OpaqueRuns(picture, key), 0, 0);
  impl_->shape_combine_region(region);
}

// A null region removes the shape, so the whole window rectangle counts again.
void FormWindow::ClearShape() { gtk_widget_shape_combine_region(GTK_WIDGET(impl_->gobj()), nullptr); }

void FormWindow::SetDragByBody(bool on, std::function<bool()> Allowed) {
  impl_->drag_by_body = on;
  // An empty Allowed lets every drag go ahead.
  impl_->drag_allowed = std::move(Allowed);
}

void FormWindow::OuterBounds(int& left, int& top, int& width, int& height) const {
  auto window = impl_->get_window();
  // While visible, the frame extents include any decorations; otherwise the form's position and
  // client size are used.
  if (window && impl_->get_visible()) {
    Gdk::Rectangle r;
    window->get_frame_extents(r);
    left = r.get_x();
    top = r.get_y();
    width = r.get_width();
    height = r.get_height();
    return;
  }
  left = impl_->form.Left();
  top = impl_->form.Top();
  width = impl_->form.ClientWidth();
  height = impl_->form.ClientHeight();
}

unsigned long FormWindow::NativeId() const {
  auto window = impl_->get_window();
  // Returns 0 when the window is not realized or is not an X11 window.
  if (!window || !GDK_IS_X11_WINDOW(window->gobj())) return 0;
  return gdk_x11_window_get_xid(window->gobj());
}

}  // namespace ui::gtk
