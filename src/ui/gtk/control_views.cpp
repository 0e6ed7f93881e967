/*
 * Builds GTK widgets for a tree of state controls and keeps each widget in step with its control.
 * BuildViews walks the children recursively. A page control becomes a notebook with one fixed page
 * per tab sheet, a scroll box becomes a scrolled fixed, and other kinds go to MakeLeaf; image
 * buttons, forms and loose tab sheets get no widget. Each WidgetView registers as its control's
 * view, so every state change arrives at StateChanged, which places the widget, sets visibility
 * and sensitivity, then calls the subclass Sync. User actions go back through GTK signal handlers
 * that call the control's User... methods, and the syncing flag stops writes made by Sync from
 * coming back as user input.
 */
#include "ui/gtk/control_views.h"

#include <cmath>

#include "ui/gtk/gtk_dialogs.h"

namespace ui::gtk {

// ---- WidgetView ---------------------------------------------------------------------

WidgetView::WidgetView(TControl& control) : control_(&control) { control.SetView(this); }

// Detaches only if the control still points at this view, since another view may have replaced it;
// a control destroyed first has already cleared control_ through ControlDestroyed.
WidgetView::~WidgetView() {
  if (control_ && control_->View() == this) control_->SetView(nullptr);
}

// From here on StateChanged and every signal handler do nothing, because each checks control()
// first.
void WidgetView::ControlDestroyed(TControl&) { control_ = nullptr; }

void WidgetView::StateChanged(TControl& c) {
  // syncing_ blocks re-entry: setting widget values in Sync emits GTK signals whose handlers could
  // change the control and call back here.
  if (!control_ || syncing_) return;
  syncing_ = true;
  // The guard clears syncing_ on every exit, including an exception from Sync, so the view never
  // stays muted.
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{syncing_};
  Gtk::Widget& w = Widget();
  // Only widgets placed by position are moved; a tab sheet's page is laid out by its notebook.
  if (host && c.Kind() != ControlKind::TabSheet) {
    host->move(w, c.Left(), c.Top());
    // A width or height of zero or less becomes -1, which lets GTK use the natural size in that
    // direction; a 0×20 label gets its natural width and a height of 20.
    w.set_size_request(c.Width() > 0 ? c.Width() : -1, c.Height() > 0 ? c.Height() : -1);
  }
  w.set_visible(c.Visible());
  w.set_sensitive(c.Enabled());
  Sync(c);
}

// Each pixel is read as a 32-bit value with red in bits 16–23, green in 8–15 and blue in 0–7; the
// top byte is dropped. An empty picture gives a null pointer, which ImageView turns into clearing
// the image.
Glib::RefPtr<Gdk::Pixbuf> PixbufFromPicture(const Picture& picture) {
  if (picture.Empty()) return {};
  auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, picture.Width, picture.Height);
  guint8* base = pixbuf->get_pixels();
  const int stride = pixbuf->get_rowstride();
  for (int y = 0; y < picture.Height; ++y) {
    // Rows are addressed by the pixbuf's stride, which may be wider than 3×Width because GDK pads
    // rows.
    guint8* out = base + static_cast<ptrdiff_t>(y) * stride;
    const uint32_t* in = picture.Row(y);
    for (int x = 0; x < picture.Width; ++x) {
      // For 0x00FF8040 the three bytes written are 0xFF, 0x80 and 0x40.
      out[3 * x] = static_cast<guint8>(in[x] >> 16);
      out[3 * x + 1] = static_cast<guint8>(in[x] >> 8);
      out[3 * x + 2] = static_cast<guint8>(in[x]);
    }
  }
  return pixbuf;
}

namespace {

class LabelView : public WidgetView {
 public:
  explicit LabelView(TLabel& c) : WidgetView(c) { label_.set_xalign(0); }
  Gtk::Widget& Widget() override { return label_; }
  void Sync(TControl& c) override {
    label_.set_text_with_mnemonic(DisplayText(GtkMnemonic(static_cast<TLabel&>(c).Caption())));
  }

 private:
  Gtk::Label label_;
};

class ButtonView : public WidgetView {
 public:
  explicit ButtonView(TButton& c) : WidgetView(c) {
    button_.set_use_underline(true);
    button_.signal_clicked().connect([this] {
      // The cast holds because MakeLeaf builds a ButtonView only for ControlKind::Button.
      if (auto* b = static_cast<TButton*>(control())) b->UserClick();
    });
  }
  Gtk::Widget& Widget() override { return button_; }
  void Sync(TControl& c) override { button_.set_label(DisplayText(GtkMnemonic(static_cast<TButton&>(c).Caption()))); }

 private:
  Gtk::Button button_;
};

class CheckBoxView : public WidgetView {
 public:
  explicit CheckBoxView(TCheckBox& c) : WidgetView(c) {
    check_.set_use_underline(true);
    check_.signal_toggled().connect([this] {
      if (syncing() || !control()) return;
      auto* box = static_cast<TCheckBox*>(control());
      // The control may refuse or change the new value. If the check mark no longer matches
      // Checked(), StateChanged pushes the control's state back into the widget. control() is
      // tested again because the user handler may have destroyed the control.
      box->UserToggle();
      if (control() && check_.get_active() != box->Checked()) StateChanged(*box);
    });
  }
  Gtk::Widget& Widget() override { return check_; }
  void Sync(TControl& c) override {
    auto& box = static_cast<TCheckBox&>(c);
    check_.set_label(DisplayText(GtkMnemonic(box.Caption())));
    check_.set_active(box.Checked());
  }

 private:
  Gtk::CheckButton check_;
};

class ComboBoxView : public WidgetView {
 public:
  explicit ComboBoxView(TComboBox& c) : WidgetView(c) {
    combo_.signal_changed().connect([this] {
      if (syncing() || !control()) return;
      auto* box = static_cast<TComboBox*>(control());
      const int picked = combo_.get_active_row_number();
      // The row number is -1 when nothing is active, for example after unset_active, and that is
      // not forwarded.
      if (picked >= 0) box->UserSelect(picked);
    });
  }
  Gtk::Widget& Widget() override { return combo_; }
  void Sync(TControl& c) override {
    auto& box = static_cast<TComboBox&>(c);
    // The list is refilled only when it differs from the copy in items_, so a plain index change
    // does not clear the combo and lose its selection.
    if (items_ != box.Items()) {
      combo_.remove_all();
      for (const auto& item : box.Items()) combo_.append(DisplayText(item));
      items_ = box.Items();
    }
    if (box.ItemIndex() < 0) combo_.unset_active();
    else combo_.set_active(box.ItemIndex());
  }

 private:
  Gtk::ComboBoxText combo_;
  std::vector<std::string> items_;
};

class ScrollBarView : public WidgetView {
 public:
  explicit ScrollBarView(TScrollBar& c)
      : WidgetView(c),
        adjustment_(Gtk::Adjustment::create(0, 0, 100, 1, 1, 0)),
        bar_(adjustment_,
             c.Orientation() == ScrollBarKind::Vertical ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL) {
    adjustment_->signal_value_changed().connect([this] {
      if (syncing() || !control()) return;
      auto* bar = static_cast<TScrollBar*>(control());
      // The adjustment holds a double, so it is rounded to the nearest integer: 41.6 becomes 42.
      bar->UserScroll(static_cast<int>(std::lround(adjustment_->get_value())));
    });
  }
  Gtk::Widget& Widget() override { return bar_; }
  void Sync(TControl& c) override {
    auto& bar = static_cast<TScrollBar&>(c);
    bar_.set_orientation(bar.Orientation() == ScrollBarKind::Vertical ? Gtk::ORIENTATION_VERTICAL
                                                                      : Gtk::ORIENTATION_HORIZONTAL);
    // The arguments are value, lower, upper, step and page increments, and a page size of 0, so
    // the value can reach Max itself.
    adjustment_->configure(bar.Position(), bar.Min(), bar.Max(), bar.SmallChange(), bar.LargeChange(), 0);
  }

 private:
  Glib::RefPtr<Gtk::Adjustment> adjustment_;
  Gtk::Scrollbar bar_;
};

class ImageView : public WidgetView {
 public:
  explicit ImageView(TImage& c) : WidgetView(c) {}
  Gtk::Widget& Widget() override { return image_; }
  void Sync(TControl& c) override {
    auto& img = static_cast<TImage&>(c);
    auto pixbuf = PixbufFromPicture(img.GetPicture());
    if (!pixbuf) {
      image_.clear();
      return;
    }
    // Scaling happens only when Stretch is on, the control has a positive size and that size
    // differs from the picture's; otherwise the picture is shown at its own size.
    if (img.Stretch() && img.Width() > 0 && img.Height() > 0 &&
        (img.Width() != pixbuf->get_width() || img.Height() != pixbuf->get_height()))
      pixbuf = pixbuf->scale_simple(img.Width(), img.Height(), Gdk::INTERP_BILINEAR);
    image_.set(pixbuf);
  }

 private:
  Gtk::Image image_;
};

class TabSheetView : public WidgetView {
 public:
  explicit TabSheetView(TTabSheet& c) : WidgetView(c) { tab_label_.set_use_underline(true); }
  // The page is a fixed container, so children of the sheet are placed inside it by position.
  Gtk::Widget& Widget() override { return page_; }
  Gtk::Fixed& Page() { return page_; }
  Gtk::Label& TabLabel() { return tab_label_; }
  void Sync(TControl& c) override {
    tab_label_.set_text_with_mnemonic(DisplayText(GtkMnemonic(static_cast<TTabSheet&>(c).Caption())));
  }

 private:
  // The label is declared first so that it outlives the page: taking the page out of
  // the notebook disconnects the notebook's handlers from its tab label, which must
  // still be there then.
  Gtk::Label tab_label_;
  Gtk::Fixed page_;
};

class PageControlView : public WidgetView {
 public:
  explicit PageControlView(TPageControl& c) : WidgetView(c) {
    notebook_.signal_switch_page().connect([this](Gtk::Widget*, guint page) {
      if (syncing() || !control()) return;
      // GTK gives the page as an unsigned index, which is cast to the int index the page control
      // uses.
      static_cast<TPageControl*>(control())->UserSelectPage(static_cast<int>(page));
    });
  }
  Gtk::Widget& Widget() override { return notebook_; }
  Gtk::Notebook& Notebook() { return notebook_; }
  void Sync(TControl& c) override {
    const int active = static_cast<TPageControl&>(c).ActivePageIndex();
    // Indexes outside the notebook's pages, including -1, leave the current page as it is; with 3
    // pages an index of 3 is ignored.
    if (active >= 0 && active < notebook_.get_n_pages()) notebook_.set_current_page(active);
  }

 private:
  Gtk::Notebook notebook_;
};

class ScrollBoxView : public WidgetView {
 public:
  explicit ScrollBoxView(TScrollBox& c) : WidgetView(c) {
    // Never a horizontal bar; a vertical one only when the content is taller than the box.
    scrolled_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // A scroll bar that shows only under the pointer hides that there is more below.
    scrolled_.set_overlay_scrolling(false);
    // A Gtk::Fixed cannot scroll by itself, so add wraps it in a viewport.
    scrolled_.add(inner_);
    // The inner container is shown here because StateChanged only sets the visibility of the outer
    // scrolled window.
    inner_.show();
    scrolled_.get_vadjustment()->signal_value_changed().connect([this] {
      if (syncing() || !control()) return;
      static_cast<TScrollBox*>(control())->UserScroll(
          static_cast<int>(std::lround(scrolled_.get_vadjustment()->get_value())));
    });
  }
  Gtk::Widget& Widget() override { return scrolled_; }
  Gtk::Fixed& Inner() { return inner_; }
  void Sync(TControl& c) override {
    auto& box = static_cast<TScrollBox&>(c);
    // The height of the inner container sets the scroll range: VertRange pixels of content, with
    // the natural width.
    inner_.set_size_request(-1, box.VertRange());
    scrolled_.get_vadjustment()->set_value(box.VertPosition());
  }

 private:
  Gtk::ScrolledWindow scrolled_;
  Gtk::Fixed inner_;
};

void Build(TControl& parent, Gtk::Fixed& into, std::vector<std::unique_ptr<WidgetView>>& views);

// Returns null for kinds that have no leaf widget, and Build then skips the control.
std::unique_ptr<WidgetView> MakeLeaf(TControl& c) {
  switch (c.Kind()) {
    case ControlKind::Label: return std::make_unique<LabelView>(static_cast<TLabel&>(c));
    case ControlKind::Button: return std::make_unique<ButtonView>(static_cast<TButton&>(c));
    case ControlKind::CheckBox: return std::make_unique<CheckBoxView>(static_cast<TCheckBox&>(c));
    case ControlKind::ComboBox: return std::make_unique<ComboBoxView>(static_cast<TComboBox&>(c));
    case ControlKind::ScrollBar: return std::make_unique<ScrollBarView>(static_cast<TScrollBar&>(c));
    case ControlKind::Image: return std::make_unique<ImageView>(static_cast<TImage&>(c));
    default: return nullptr;
  }
}

// host and host_control are set before StateChanged, so the first sync can move and size the
// widget in its container.
void Place(WidgetView& view, TControl& c, Gtk::Fixed& into, TControl& container) {
  view.host = &into;
  view.host_control = &container;
  into.put(view.Widget(), c.Left(), c.Top());
  view.StateChanged(c);
}

// Each container's inner views are pushed before the container's own view, so destroying the
// vector front to back removes widgets before their containers.
void Build(TControl& parent, Gtk::Fixed& into, std::vector<std::unique_ptr<WidgetView>>& views) {
  for (TControl* c : parent.Children()) {
    switch (c->Kind()) {
      case ControlKind::PageControl: {
        auto pc = std::make_unique<PageControlView>(static_cast<TPageControl&>(*c));
        auto& notebook = pc->Notebook();
        for (TTabSheet* sheet : static_cast<TPageControl&>(*c).Pages()) {
          auto sv = std::make_unique<TabSheetView>(*sheet);
          // The notebook does not show the tab label itself, so it is shown here; the page's
          // visibility comes from the sheet's state.
          notebook.append_page(sv->Page(), sv->TabLabel());
          sv->TabLabel().show();
          // Sheets skip Place and keep a null host, so they are synced directly; the notebook, not
          // their position, decides where they go.
          sv->StateChanged(*sheet);
          Build(*sheet, sv->Page(), views);
          views.push_back(std::move(sv));
        }
        Place(*pc, *c, into, parent);
        views.push_back(std::move(pc));
        break;
      }
      case ControlKind::ScrollBox: {
        auto sb = std::make_unique<ScrollBoxView>(static_cast<TScrollBox&>(*c));
        Build(*c, sb->Inner(), views);
        Place(*sb, *c, into, parent);
        views.push_back(std::move(sb));
        break;
      }
      case ControlKind::TabSheet:  // only inside a page control
      // Image buttons get no widget: the form window hit-tests and draws them itself.
      case ControlKind::ImageButton:
      case ControlKind::Form: break;
      default:
        if (auto leaf = MakeLeaf(*c)) {
          Place(*leaf, *c, into, parent);
          views.push_back(std::move(leaf));
        }
    }
  }
}

}  // namespace

// The views come back in build order, inner before outer, and the caller keeps them alive as long
// as the widgets.
std::vector<std::unique_ptr<WidgetView>> BuildViews(TControl& root, Gtk::Fixed& into) {
  std::vector<std::unique_ptr<WidgetView>> views;
  Build(root, into, views);
  return views;
}

}  // namespace ui::gtk
