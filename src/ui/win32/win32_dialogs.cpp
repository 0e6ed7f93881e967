/*
 * Implements the program's dialog backend on Win32: message boxes through MessageBoxW, a text box
 * built from an in-memory dialog template, a shell folder browser with a "New folder" button, and
 * the classic open-file dialog. Each entry point returns no answer once the application is
 * terminating. After each system modal loop returns it calls NoteEvent, because that loop
 * dispatched messages the idle loop never saw. CloseRunningDialogs posts Cancel to every visible
 * standard dialog of the thread, which ends those loops.
 */
#include "ui/win32/win32_dialogs.h"

#include "ui/win32/win32_common.h"

// After windows.h, which they need.
#include <commdlg.h>
#include <shobjidl.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/paths.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/win32/dialog_text.h"

namespace ui::win32 {

namespace {

namespace fs = std::filesystem;

// Kinds with no case here show the box without an icon.
UINT IconFlag(MsgKind kind) {
  switch (kind) {
    case MsgKind::Error: return MB_ICONERROR;
    case MsgKind::Warning: return MB_ICONWARNING;
    case MsgKind::Information: return MB_ICONINFORMATION;
    case MsgKind::Confirmation: return MB_ICONQUESTION;
    default: return 0;
  }
}

UINT ButtonFlags(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::OKCancel: return MB_OKCANCEL;
    case MsgButtons::YesNo: return MB_YESNO;
    case MsgButtons::YesNoCancel: return MB_YESNOCANCEL;
    case MsgButtons::RetryCancel: return MB_RETRYCANCEL;
    default: return MB_OK;
  }
}

// Maps the command id the system returns to the framework's result; any id not listed becomes
// None.
ModalResult FromId(int id) {
  switch (id) {
    case IDOK: return ModalResult::OK;
    case IDCANCEL: return ModalResult::Cancel;
    case IDYES: return ModalResult::Yes;
    case IDNO: return ModalResult::No;
    case IDRETRY: return ModalResult::Retry;
    default: return ModalResult::None;
  }
}

// False for an empty path and for any path whose attributes cannot be read, so a missing file is
// never taken for a folder.
bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return !path.empty() && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder a dialog should start in: the path if it is a folder, else its folder, else
// the user's own folder.
std::wstring StartFolder(const std::string& path) {
  // For an existing file such as dir/readme.txt the first test fails and its parent dir is used if
  // that is a folder; an empty path fails both tests and falls back to the user's folder.
  const std::wstring wide = Wide(path);
  if (IsFolder(wide)) return wide;
  const std::wstring parent = platform::PathFromUtf8(path).parent_path().wstring();
  if (IsFolder(parent)) return parent;
  return Wide(platform::UserFolder());
}

// ---- the input box: a dialog made from a template in memory ----------------------------

// A dialog template as the dialog manager reads it: 16-bit units, each item on a 32-bit
// boundary, strings as UTF-16 with their terminator.
class DialogTemplate {
 public:
  // The header holds the style, the extended style, the item count, x, y, width and height in
  // dialog units, then an empty menu, class and title, and, because of DS_SETFONT, a point size
  // followed by the face name. count_at_ records where the count sits so that Add can raise it.
  DialogTemplate(DWORD style, short width, short height) {
    Dword(style | DS_SETFONT);
    Dword(0);  // extended style
    count_at_ = units_.size();
    Word(0);  // items, counted as they are added
    Word(0);
    Word(0);
    Word(static_cast<WORD>(width));
    Word(static_cast<WORD>(height));
    Word(0);  // no menu
    Word(0);  // the standard dialog class
    Word(0);  // no title here: set when the dialog starts
    Word(8);  // point size of the font
    Text(L"MS Shell Dlg");
  }

  // `atom` is the predefined class: 0x80 button, 0x81 edit, 0x82 static.
  void Add(DWORD style, short x, short y, short width, short height, WORD id, WORD atom) {
    // An odd count of 16-bit units would start the item off a 32-bit boundary, so one zero unit
    // pads it.
    if (units_.size() % 2) Word(0);
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(0);
    Word(static_cast<WORD>(x));
    Word(static_cast<WORD>(y));
    Word(static_cast<WORD>(width));
    Word(static_cast<WORD>(height));
    Word(id);
    // 0xFFFF followed by an ordinal names a predefined class in place of a class-name string.
    Word(0xFFFF);
    Word(atom);
    Word(0);  // no text here
    Word(0);  // no creation data
    // Keeps the header's item count equal to the items written; the dialog manager reads exactly
    // that many.
    ++units_[count_at_];
  }

  // The pointer holds only while this object lives and no item is added, since adding may move the
  // vector's storage.
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(units_.data()); }

 private:
  void Word(WORD w) { units_.push_back(w); }
  void Dword(DWORD d) {
    Word(LOWORD(d));
    Word(HIWORD(d));
  }
  void Text(const wchar_t* s) {
    for (; *s; ++s) Word(static_cast<WORD>(*s));
    Word(0);
  }

  std::vector<WORD> units_;
  size_t count_at_ = 0;
};

constexpr WORD kPromptId = 100;
constexpr WORD kEditId = 101;

// Shared between AskText and the dialog procedure through the pointer passed at creation; result
// is filled only when OK is pressed.
struct InputState {
  std::wstring caption, prompt, initial;
  std::wstring result;
};

INT_PTR CALLBACK InputDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* state = reinterpret_cast<InputState*>(lparam);
      // Kept in the dialog's user slot because the later WM_COMMAND messages carry no pointer to
      // the state.
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      SetWindowTextW(dialog, state->caption.c_str());
      SetDlgItemTextW(dialog, kPromptId, state->prompt.c_str());
      SetDlgItemTextW(dialog, kEditId, state->initial.c_str());
      SetDlgItemTextW(dialog, IDOK, L"OK");
      SetDlgItemTextW(dialog, IDCANCEL, L"Cancel");
      // Selects all of the initial text, so typing replaces it.
      SendDlgItemMessageW(dialog, kEditId, EM_SETSEL, 0, -1);
      return TRUE;  // the edit field, the first stop, takes the focus
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        auto* state = reinterpret_cast<InputState*>(GetWindowLongPtrW(dialog, DWLP_USER));
        HWND edit = GetDlgItem(dialog, kEditId);
        // One extra unit leaves room for the terminator GetWindowTextW writes; the string is then
        // cut to the count it reports as copied.
        std::wstring text(static_cast<size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
        text.resize(static_cast<size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
        state->result = std::move(text);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      // Esc and the close box also arrive as IDCANCEL, so every way out except OK leaves result
      // empty.
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
    default: break;
  }
  // FALSE lets the dialog manager handle the message its default way.
  return FALSE;
}

std::optional<std::string> AskText(const std::string& caption, const std::string& prompt, const std::string& initial,
                                   HWND owner) {
  if (Application.Terminated()) return std::nullopt;
  // Sizes are in dialog units scaled by the 8-point font: a box of 220 by 66, the prompt line
  // above the edit field and the two buttons at the bottom right.
  DialogTemplate form(DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 220, 66);
  form.Add(SS_LEFT | SS_NOPREFIX, 7, 7, 206, 10, kPromptId, 0x82);
  form.Add(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 20, 206, 14, kEditId, 0x81);
  form.Add(BS_DEFPUSHBUTTON | WS_TABSTOP, 109, 44, 50, 14, IDOK, 0x80);
  form.Add(BS_PUSHBUTTON | WS_TABSTOP, 163, 44, 50, 14, IDCANCEL, 0x80);
  InputState state{Wide(caption), Wide(prompt), Wide(initial), {}};
  const INT_PTR answer =
      DialogBoxIndirectParamW(Instance(), form.Get(), owner, &InputDialogProc, reinterpret_cast<LPARAM>(&state));
  // The dialog ran its own modal loop, dispatching messages outside the idle loop.
  NoteEvent();
  // Cancel, a failed creation (which returns -1) or termination while the box was open all read as
  // no answer.
  if (answer != IDOK || Application.Terminated()) return std::nullopt;
  return Narrow(state.result);
}

// ---- the folder browser ------------------------------------------------------------------

template <class T>
struct ComPtr {
  // Holds one reference and releases it at destruction; copying is deleted so that reference is
  // never released twice.
  T* p = nullptr;
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() {
    if (p) p->Release();
  }
  T** Out() { return &p; }
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

std::optional<std::wstring> PathOf(IShellItem* item) {
  PWSTR path = nullptr;
  // SIGDN_FILESYSPATH fails for items with no file system path, such as virtual shell folders, and
  // those give nullopt.
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) return std::nullopt;
  std::wstring result(path);
  // The shell allocates the string, so it is freed with CoTaskMemFree once copied.
  CoTaskMemFree(path);
  return result;
}

void ShowFolderError(const std::string& text) {
  CurrentDialogs().ShowMessage({"Error", text, MsgKind::Error, MsgButtons::OK});
}

constexpr DWORD kNewFolderButton = 1;

// Hears the browser's "New folder" button: asks for a name (offering the release's
// folder name), makes that folder inside the one shown and moves the browser into it.
class FolderDialogEvents : public IFileDialogEvents, public IFileDialogControlEvents {
 public:
  // dialog_ gets no AddRef and request_ is a reference, so both stay valid only while
  // BrowseWithShellDialog runs; it unadvises this object before returning.
  FolderDialogEvents(IFileDialog* dialog, const FolderRequest& request) : dialog_(dialog), request_(request) {}
  virtual ~FolderDialogEvents() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    // IUnknown answers with the IFileDialogEvents pointer, so both queries give one identity; the
    // dialog asks for IFileDialogControlEvents to deliver button clicks.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, __uuidof(IFileDialogEvents))) {
      *out = static_cast<IFileDialogEvents*>(this);
    } else if (IsEqualIID(riid, __uuidof(IFileDialogControlEvents))) {
      *out = static_cast<IFileDialogControlEvents*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    // The creator holds the first reference and Advise adds the dialog's; whichever Release comes
    // last deletes the object.
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog*, IShellItem*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShareViolation(IFileDialog*, IShellItem*, FDE_SHAREVIOLATION_RESPONSE*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE*) override { return S_OK; }

  HRESULT STDMETHODCALLTYPE OnItemSelected(IFileDialogCustomize*, DWORD, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnButtonClicked(IFileDialogCustomize*, DWORD id) override {
    // ShowingErrors keeps an exception from unwinding out of this COM callback into the shell.
    if (id == kNewFolderButton) ShowingErrors([&] { MakeFolder(); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnCheckButtonToggled(IFileDialogCustomize*, DWORD, BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnControlActivating(IFileDialogCustomize*, DWORD) override { return S_OK; }

 private:
  HWND DialogWindow() {
    ComPtr<IOleWindow> window;
    HWND hwnd = nullptr;
    // Without an IOleWindow the owner stays null and the input box is not tied to the browser.
    if (SUCCEEDED(dialog_->QueryInterface(IID_PPV_ARGS(window.Out())))) window->GetWindow(&hwnd);
    return hwnd;
  }

  void MakeFolder() {
    ComPtr<IShellItem> shown;
    // A virtual folder has no path, so no folder can be made in it and the click does nothing.
    if (FAILED(dialog_->GetFolder(shown.Out())) || !shown) return;
    const auto base = PathOf(shown.p);
    if (!base || !IsFolder(*base)) return;
    // Owned by the browser's window, so the input box is modal to the browser.
    const auto name = AskText("New folder", request_.NewFolderPrompt, request_.NewFolderName, DialogWindow());
    if (!name) return;
    if (!SafeNewFolderName(*name)) {
      ShowFolderError("Invalid folder name: " + *name);
      return;
    }
    const fs::path folder = fs::path(*base) / platform::PathFromUtf8(*name);
    // A CreateDirectoryW failure is accepted when the folder exists anyway, such as a name that is
    // already taken, and the browser still moves into it.
    if (!CreateDirectoryW(folder.c_str(), nullptr) && !IsFolder(folder.wstring())) {
      ShowFolderError("Unable to create folder " + platform::Utf8FromPath(folder));
      return;
    }
    ComPtr<IShellItem> item;
    // Moving the browser into the new folder lets the user pick it at once; if no shell item can
    // be made the view stays where it was.
    if (SUCCEEDED(SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_PPV_ARGS(item.Out()))))
      dialog_->SetFolder(item.p);
  }

  LONG refs_ = 1;
  IFileDialog* dialog_;
  const FolderRequest& request_;
};

std::optional<std::string> BrowseWithShellDialog(const FolderRequest& r) {
  ComPtr<IFileOpenDialog> dialog;
  // If the shell dialog cannot be created, the browse yields no folder.
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog.Out()))))
    return std::nullopt;
  DWORD options = 0;
  dialog->GetOptions(&options);
  // The dialog's existing options are kept and folder-only picking is added; FOS_NOCHANGEDIR
  // leaves the process's current directory untouched.
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR);
  // With no title given, the label with its mnemonic marker stripped names the dialog.
  dialog->SetTitle(Wide(r.Title.empty() ? StripMnemonic(r.Label) : r.Title).c_str());
  if (!r.Label.empty()) dialog->SetFileNameLabel(Wide(StripMnemonic(r.Label)).c_str());
  ComPtr<IShellItem> start;
  // If the start folder cannot be turned into a shell item, the dialog opens where it chooses.
  if (SUCCEEDED(SHCreateItemFromParsingName(StartFolder(r.InitialFolder).c_str(), nullptr, IID_PPV_ARGS(start.Out()))))
    dialog->SetFolder(start.p);

  // Created holding the one reference this function gives back after Show; Advise adds the
  // dialog's own.
  auto* events = new FolderDialogEvents(dialog.p, r);
  DWORD cookie = 0;
  const bool advised = SUCCEEDED(dialog->Advise(events, &cookie));
  ComPtr<IFileDialogCustomize> customize;
  if (SUCCEEDED(dialog->QueryInterface(IID_PPV_ARGS(customize.Out()))))
    customize->AddPushButton(kNewFolderButton, L"&New folder");
  const HRESULT shown = dialog->Show(DialogOwner());
  if (advised) dialog->Unadvise(cookie);
  // Released whether or not Advise succeeded, balancing the reference taken by new.
  events->Release();
  NoteEvent();
  // Show also fails when the user cancels, and that returns no folder.
  if (FAILED(shown) || Application.Terminated()) return std::nullopt;
  ComPtr<IShellItem> chosen;
  if (FAILED(dialog->GetResult(chosen.Out())) || !chosen) return std::nullopt;
  const auto path = PathOf(chosen.p);
  if (!path || path->empty()) return std::nullopt;
  return Narrow(*path);
}

class Win32Dialogs : public DialogBackend {
 public:
  ModalResult ShowMessage(const MessageRequest& r) override {
    if (Application.Terminated()) return ModalResult::Cancel;
    const UINT flags =
        IconFlag(r.Kind) | ButtonFlags(r.Buttons) | MB_SETFOREGROUND | (DialogOwner() ? 0 : MB_TASKMODAL);
    const int answer = MessageBoxW(DialogOwner(), Wide(r.Text).c_str(), Wide(r.Caption).c_str(), flags);
    NoteEvent();
    if (Application.Terminated()) return ModalResult::Cancel;
    return FromId(answer);
  }

  std::optional<std::string> InputBox(const InputRequest& r) override {
    return AskText(r.Caption, r.Prompt, r.Initial, DialogOwner());
  }

  std::optional<std::string> BrowseFolder(const FolderRequest& r) override {
    if (Application.Terminated()) return std::nullopt;
    return BrowseWithShellDialog(r);
  }

  std::optional<std::string> OpenFile(const OpenFileRequest& r) override {
    if (Application.Terminated()) return std::nullopt;
    // Entries as the dialog reads them: name, patterns, each closed by a NUL, and one more
    // NUL at the end.
    std::wstring filter;
    // Entries named Text with pattern *.txt give "Text\0*.txt\0", and the NUL added after the loop
    // closes the list; with no entries only that one NUL remains.
    for (const FilterEntry& entry : FilterEntriesFromFilter(r.Filter)) {
      filter.append(entry.Name.begin(), entry.Name.end());
      filter += L'\0';
      filter.append(entry.Patterns.begin(), entry.Patterns.end());
      filter += L'\0';
    }
    filter += L'\0';
    // Zero-filled, so no name is preset and the dialog has room to write back a long path.
    std::vector<wchar_t> file(32768, L'\0');
    const std::wstring folder = StartFolder(r.InitialDir);
    const std::wstring title = Wide(r.Title.empty() ? std::string("Open") : r.Title);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = DialogOwner();
    // A filter that holds only the closing NUL is passed as null, so the dialog gets no list of
    // file types.
    ofn.lpstrFilter = filter.size() > 1 ? filter.c_str() : nullptr;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = folder.c_str();
    ofn.lpstrTitle = title.c_str();
    ofn.Flags =
        OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING;
    const BOOL chosen = GetOpenFileNameW(&ofn);
    NoteEvent();
    // An empty buffer means no file name came back.
    if (!chosen || Application.Terminated() || file[0] == L'\0') return std::nullopt;
    return Narrow(file.data());
  }
};

// Called for each top-level window of the thread; returning TRUE keeps the enumeration going.
BOOL CALLBACK CancelDialog(HWND window, LPARAM) {
  wchar_t name[16] = {};
  // The system's dialog class: message boxes, the input box and the shell dialogs.
  if (GetClassNameW(window, name, 16) && std::wstring_view(name) == L"#32770" && IsWindowVisible(window))
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  return TRUE;
}

}  // namespace

// Dialogs that belong to other threads are not enumerated and stay open.
void CloseRunningDialogs() { EnumThreadWindows(GetCurrentThreadId(), &CancelDialog, 0); }

std::unique_ptr<DialogBackend> MakeWin32Dialogs() { return std::make_unique<Win32Dialogs>(); }

}  // namespace ui::win32
