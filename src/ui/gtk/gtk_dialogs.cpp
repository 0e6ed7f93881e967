/*
 * Implements the UI layer's dialog backend with gtkmm: message boxes, a one-line text prompt, a
 * folder browser and a file-open chooser, each built on the stack and run through RunModal.
 * RunModal records every running dialog in one shared list, so CloseRunningDialogs can answer them
 * all Cancel when the program ends, and it turns any answer given after termination into Cancel.
 * Every caption and text passes through DisplayText first, so GTK only receives valid UTF-8 with
 * LF line ends. Before running, a dialog is made transient for the visible main window and centred
 * by Prepare, unless the caller names its own parent.
 */
#include "ui/gtk/gtk_dialogs.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "ui/application.h"
#include "ui/form.h"
#include "ui/gtk/gtk_pch.h"

namespace ui::gtk {

// Sets up gtkmm's C++ wrappers on top of a GTK that the C API has already initialised; it must run
// before any gtkmm object is created.
void InitGtkmm() { Gtk::Main::init_gtkmm_internals(); }

// Worked example: "a\r\nb\rc" becomes "a\nb\nc", and a lone "\n" stays as it is.
std::string DisplayText(const std::string& text) {
  std::string lf;
  lf.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      lf += '\n';
      // A CR directly followed by LF is one break, so CR LF yields a single LF and not two.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      lf += text[i];
    }
  }
  // Invalid byte sequences are replaced so that GTK widgets accept the text; the GLib-allocated
  // result is copied into a std::string and then freed.
  gchar* valid = g_utf8_make_valid(lf.data(), static_cast<gssize>(lf.size()));
  std::string out(valid);
  g_free(valid);
  return out;
}

namespace {

namespace fs = std::filesystem;

// The dialogs whose run() is on the stack now, innermost last.
std::vector<Gtk::Dialog*>& RunningDialogs() {
  // A function-local static, so the list exists before the first dialog runs, whatever the order
  // of static initialisation.
  static std::vector<Gtk::Dialog*> running;
  return running;
}

// Runs a dialog in its own loop. Once the program is ending nothing waits for an answer:
// a dialog then returns Cancel without showing, and one on screen is answered Cancel by
// CloseRunningDialogs, so whatever asked can unwind and the shutdown can run.
int RunModal(Gtk::Dialog& dialog) {
  // After termination the dialog is never shown, so nothing can block the shutdown waiting for a
  // user.
  if (Application.Terminated()) return Gtk::RESPONSE_CANCEL;
  auto& running = RunningDialogs();
  running.push_back(&dialog);
  // The guard removes the entry however run() ends, including by an exception, so the list never
  // keeps a pointer to a dialog that has been destroyed.
  struct Leave {
    std::vector<Gtk::Dialog*>& running;
    Gtk::Dialog* dialog;
    ~Leave() { std::erase(running, dialog); }
  } leave{running, &dialog};
  const int response = dialog.run();
  // A dialog closed by CloseRunningDialogs, and any answer given once the program is ending, both
  // count as Cancel.
  return Application.Terminated() ? static_cast<int>(Gtk::RESPONSE_CANCEL) : response;
}

// Dialogs are transient for the main window when it is on screen, so they stay above it.
Gtk::Window* ParentWindow() {
  // The first visible toplevel with a normal type hint that is not modal wins; dialogs and utility
  // windows have other hints or are modal, so they are skipped.
  for (Gtk::Window* w : Gtk::Window::list_toplevels())
    if (w->get_visible() && w->get_type_hint() == Gdk::WINDOW_TYPE_HINT_NORMAL && !w->get_modal()) return w;
  return nullptr;
}

void Prepare(Gtk::Window& dialog) {
  if (Gtk::Window* parent = ParentWindow()) dialog.set_transient_for(*parent);
  dialog.set_position(Gtk::WIN_POS_CENTER);
  // Keeps the dialog above other windows as well, so it cannot be lost behind the main window.
  dialog.set_keep_above(true);
}

// Kinds without an icon return nullptr, and ShowMessage then adds no image.
const char* IconName(MsgKind kind) {
  switch (kind) {
    case MsgKind::Error: return "dialog-error";
    case MsgKind::Warning: return "dialog-warning";
    case MsgKind::Information: return "dialog-information";
    case MsgKind::Confirmation: return "dialog-question";
    default: return nullptr;
  }
}

Gtk::MessageType MessageType(MsgKind kind) {
  switch (kind) {
    case MsgKind::Error: return Gtk::MESSAGE_ERROR;
    case MsgKind::Warning: return Gtk::MESSAGE_WARNING;
    case MsgKind::Information: return Gtk::MESSAGE_INFO;
    case MsgKind::Confirmation: return Gtk::MESSAGE_QUESTION;
    default: return Gtk::MESSAGE_OTHER;
  }
}

// Maps GTK responses back to the UI layer's results; any other response, such as Escape or the
// close button, gives None.
ModalResult FromResponse(int response) {
  switch (response) {
    case Gtk::RESPONSE_OK: return ModalResult::OK;
    case Gtk::RESPONSE_CANCEL: return ModalResult::Cancel;
    case Gtk::RESPONSE_YES: return ModalResult::Yes;
    case Gtk::RESPONSE_NO: return ModalResult::No;
    // Retry has no GTK response, so it uses a positive application-defined id; the same expression
    // must appear in ShowMessage for the button and the default.
    case static_cast<int>(ModalResult::Retry) + 1000: return ModalResult::Retry;
    default: return ModalResult::None;  // Escape, the close button
  }
}

// The error_code overload is used, so an unreadable or missing path yields false instead of
// throwing; an empty path is rejected before any file-system call.
bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

// The folder a dialog should start in: the path if it is a folder, else its folder,
// else the home folder.
std::string StartFolder(const std::string& path) {
  // Worked example: for an existing file "/home/u/notes.txt" the parent "/home/u" is returned; for
  // "" both checks fail and the home folder is used.
  if (IsDirectory(path)) return path;
  const std::string parent = fs::path(path).parent_path().string();
  if (IsDirectory(parent)) return parent;
  return Glib::get_home_dir();
}

// A folder name typed into the new-folder prompt names one folder inside the current
// one; anything that would reach elsewhere is refused.
bool SafeFolderName(const std::string& name) {
  // Example: "docs" passes, while "a/b", "." and ".." are refused; a NUL byte is refused as well,
  // because it would cut the name short at the C level.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

class GtkDialogs : public DialogBackend {
 public:
  ModalResult ShowMessage(const MessageRequest& r) override {
    // The dialog is modal and starts without buttons, so the switch below adds exactly the set
    // asked for.
    Gtk::MessageDialog dialog(DisplayText(r.Text), false, MessageType(r.Kind), Gtk::BUTTONS_NONE, true);
    dialog.set_title(DisplayText(r.Caption));
    if (const char* icon = IconName(r.Kind)) {
      // GTK 3 draws no icon for message types by itself.
      auto* image = Gtk::manage(new Gtk::Image());
      image->set_from_icon_name(icon, Gtk::ICON_SIZE_DIALOG);
      image->show();
      dialog.set_image(*image);
    }
    switch (r.Buttons) {
      case MsgButtons::OK: dialog.add_button("OK", Gtk::RESPONSE_OK); break;
      case MsgButtons::OKCancel:
        dialog.add_button("OK", Gtk::RESPONSE_OK);
        dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
        break;
      case MsgButtons::YesNo:
        dialog.add_button("Yes", Gtk::RESPONSE_YES);
        dialog.add_button("No", Gtk::RESPONSE_NO);
        break;
      case MsgButtons::YesNoCancel:
        dialog.add_button("Yes", Gtk::RESPONSE_YES);
        dialog.add_button("No", Gtk::RESPONSE_NO);
        dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
        break;
      case MsgButtons::RetryCancel:
        dialog.add_button("Retry", static_cast<int>(ModalResult::Retry) + 1000);
        dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
        break;
    }
    // Enter picks Retry for RetryCancel, Yes for the two Yes variants, and OK otherwise.
    dialog.set_default_response(r.Buttons == MsgButtons::RetryCancel ? static_cast<int>(ModalResult::Retry) + 1000
                                : r.Buttons == MsgButtons::YesNo || r.Buttons == MsgButtons::YesNoCancel
                                    ? Gtk::RESPONSE_YES
                                    : Gtk::RESPONSE_OK);
    Prepare(dialog);
    return FromResponse(RunModal(dialog));
  }

  std::optional<std::string> InputBox(const InputRequest& r) override {
    return AskText(r.Caption, r.Prompt, r.Initial, nullptr);
  }

  std::optional<std::string> BrowseFolder(const FolderRequest& r) override {
    // Without a title, the label with its mnemonic underscores removed serves as the title.
    Gtk::FileChooserDialog dialog(DisplayText(r.Title.empty() ? StripMnemonic(r.Label) : r.Title),
                                  Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER);
    dialog.set_create_folders(true);
    // The label names the folder the browser would return, and follows the selection.
    auto* label = Gtk::manage(new Gtk::Label(DisplayText(r.Label)));
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
    label->show();
    dialog.set_extra_widget(*label);
    // The label pointer stays valid for as long as the dialog lives, since the managed widget
    // belongs to the dialog; the caption is copied into the lambda.
    const auto show_choice = [&dialog, label, caption = r.Label] {
      std::string chosen = dialog.get_filename();
      // With nothing selected, the folder being viewed is shown instead.
      if (chosen.empty()) chosen = dialog.get_current_folder();
      label->set_text(DisplayText(caption.empty() ? chosen : caption + " " + chosen));
    };
    dialog.signal_selection_changed().connect(show_choice);
    dialog.signal_current_folder_changed().connect(show_choice);
    // A positive id cannot collide with GTK's predefined responses, which are all negative.
    constexpr int kNewFolder = 1;
    dialog.add_button("_New folder", kNewFolder);
    dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    dialog.add_button("_OK", Gtk::RESPONSE_OK);
    dialog.set_default_response(Gtk::RESPONSE_OK);
    dialog.set_current_folder(StartFolder(r.InitialFolder));
    Prepare(dialog);
    // The New folder button keeps the browser open: after the folder has been made, the same
    // dialog runs again.
    for (;;) {
      const int response = RunModal(dialog);
      if (response == kNewFolder) {
        MakeFolderIn(dialog, r);
        continue;
      }
      if (response != Gtk::RESPONSE_OK) return std::nullopt;
      std::string chosen = dialog.get_filename();
      // Pressing OK with no selection returns the folder being viewed; only an empty answer is
      // treated as no choice.
      if (chosen.empty()) chosen = dialog.get_current_folder();
      if (chosen.empty()) return std::nullopt;
      return chosen;
    }
  }

  std::optional<std::string> OpenFile(const OpenFileRequest& r) override {
    Gtk::FileChooserDialog dialog(DisplayText(r.Title.empty() ? std::string("Open") : r.Title),
                                  Gtk::FILE_CHOOSER_ACTION_OPEN);
    dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    dialog.add_button("_Open", Gtk::RESPONSE_OK);
    dialog.set_default_response(Gtk::RESPONSE_OK);
    // One GTK filter is created for each entry parsed from the filter string, in order, so the
    // first entry is the one selected at the start.
    for (const auto& f : ParseFilter(r.Filter)) {
      auto filter = Gtk::FileFilter::create();
      filter->set_name(DisplayText(f.Name));
      // The patterns match without regard to case, as file names did where they come from.
      const auto patterns = f.Patterns;
      // A custom test on the display name is used, so every pattern of the entry is tried through
      // MatchesPattern and any single match shows the file.
      filter->add_custom(Gtk::FILE_FILTER_DISPLAY_NAME, [patterns](const Gtk::FileFilter::Info& info) {
        for (const auto& p : patterns)
          if (MatchesPattern(info.display_name, p)) return true;
        return false;
      });
      dialog.add_filter(filter);
    }
    dialog.set_current_folder(StartFolder(r.InitialDir));
    Prepare(dialog);
    // Cancel, Escape, closing the window and termination all give no file.
    if (RunModal(dialog) != Gtk::RESPONSE_OK) return std::nullopt;
    const std::string file = dialog.get_filename();
    if (file.empty()) return std::nullopt;
    return file;
  }

 private:
  // With a parent the prompt centres on it; without one it goes through Prepare like the other
  // dialogs.
  static std::optional<std::string> AskText(const std::string& caption, const std::string& prompt,
                                            const std::string& initial, Gtk::Window* parent) {
    Gtk::Dialog dialog(DisplayText(caption), true);
    auto* label = Gtk::manage(new Gtk::Label(DisplayText(prompt)));
    auto* entry = Gtk::manage(new Gtk::Entry());
    label->set_xalign(0);
    entry->set_text(DisplayText(initial));
    entry->set_activates_default(true);
    auto* box = dialog.get_content_area();
    box->set_spacing(6);
    box->set_border_width(10);
    box->pack_start(*label, Gtk::PACK_SHRINK);
    box->pack_start(*entry, Gtk::PACK_SHRINK);
    dialog.add_button("OK", Gtk::RESPONSE_OK);
    dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
    dialog.set_default_response(Gtk::RESPONSE_OK);
    // A height of -1 leaves the height to the content, so only the width is fixed.
    dialog.set_default_size(320, -1);
    // Placed before it is first shown: without a window manager a window shown first
    // stays where it appeared, in the screen's corner.
    if (parent) {
      dialog.set_transient_for(*parent);
      dialog.set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
    } else Prepare(dialog);
    // Managed child widgets start hidden; run() shows the dialog itself but not its contents.
    box->show_all();
    if (RunModal(dialog) != Gtk::RESPONSE_OK) return std::nullopt;
    // The text is copied while the dialog, which owns the entry, still exists.
    return std::string(entry->get_text());
  }

  // The new folder goes inside the selected folder when there is one, else inside the folder being
  // viewed; when neither is a folder, nothing is asked.
  static void MakeFolderIn(Gtk::FileChooserDialog& dialog, const FolderRequest& r) {
    std::string base = dialog.get_filename();
    if (!IsDirectory(base)) base = dialog.get_current_folder();
    if (!IsDirectory(base)) return;
    // The prompt is transient for the browser and centred on it, not on the main window.
    const auto name = AskText("New folder", r.NewFolderPrompt, r.NewFolderName, &dialog);
    if (!name) return;
    if (!SafeFolderName(*name)) {
      // Errors are reported through whatever backend is installed now, and then the browser is
      // shown again.
      CurrentDialogs().ShowMessage({"Error", "Invalid folder name: " + *name, MsgKind::Error, MsgButtons::OK});
      return;
    }
    const fs::path folder = fs::path(base) / *name;
    std::error_code ec;
    // An existing folder of that name is no error: create_directory reports false without setting
    // ec, IsDirectory holds, and the browser simply moves into it.
    fs::create_directory(folder, ec);
    if (ec || !IsDirectory(folder.string())) {
      CurrentDialogs().ShowMessage(
          {"Error", "Unable to create folder " + folder.string(), MsgKind::Error, MsgButtons::OK});
      return;
    }
    // The browser moves into the new folder, so that it can be chosen at once.
    dialog.set_current_folder(folder.string());
  }
};

}  // namespace

void CloseRunningDialogs() {
  // Dialogs are answered innermost first, so each nested run loop unwinds before the loop that
  // encloses it.
  const auto running = RunningDialogs();  // a response may end a run and change the list
  for (auto it = running.rbegin(); it != running.rend(); ++it) (*it)->response(Gtk::RESPONSE_CANCEL);
}

// The caller owns the backend; gtk_ui.cpp installs it and removes it again on shutdown.
std::unique_ptr<DialogBackend> MakeGtkDialogs() { return std::make_unique<GtkDialogs>(); }

}  // namespace ui::gtk
