// Dialog services: message boxes, the input box, the folder browser and the file-open
// dialog, all modal. A backend shows them: GTK dialogs in the program
// (ui/gtk/gtk_dialogs.h); ScriptedDialogs headless, which records every request and
// answers from a queue so tests can drive prompts and read back what was shown.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ui {

enum class MsgKind { Error, Warning, Information, Confirmation, Plain };
enum class MsgButtons { OK, OKCancel, YesNo, YesNoCancel, RetryCancel };

// The framework's modal results. None: the box was closed another way (Escape, the
// window's close button) without choosing a button.
enum class ModalResult { None = 0, OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageRequest {
  std::string Caption;
  std::string Text;  // lines separated by "\r\n" or "\n"
  MsgKind Kind = MsgKind::Plain;
  MsgButtons Buttons = MsgButtons::OK;
};

struct InputRequest {
  std::string Caption;
  std::string Prompt;
  std::string Initial;
};

struct FolderRequest {
  std::string Title;          // window title
  std::string Label;          // e.g. "Destination folder:"
  std::string InitialFolder;  // where the browser starts
  std::string NewFolderName;  // offered by the new-folder prompt
  std::string NewFolderPrompt = "Folder:";
};

// One filter entry: a display name and its patterns ("*.bmp", "*.jpg").
struct FileFilter {
  std::string Name;
  std::vector<std::string> Patterns;
  bool operator==(const FileFilter&) const = default;
};

struct OpenFileRequest {
  std::string Title;
  std::string Filter;      // the framework's form: "Name|*.a;*.b|Other|*.*"
  std::string InitialDir;  // a folder, or a file whose folder is meant
};

// Parses "Bitmaps & Jpegs (*.bmp;*.jpg)|*.bmp;*.jpg|all files|*.*" into its entries.
// A name without a pattern part gets the pattern "*".
std::vector<FileFilter> ParseFilter(const std::string& filter);
// Case-insensitive match of a file name (no folder) against one pattern with * and ?.
bool MatchesPattern(const std::string& name, const std::string& pattern);

class DialogBackend {
 public:
  virtual ~DialogBackend() = default;
  virtual ModalResult ShowMessage(const MessageRequest& request) = 0;
  // The entered text, or nothing when cancelled.
  virtual std::optional<std::string> InputBox(const InputRequest& request) = 0;
  // The chosen folder, or nothing when cancelled.
  virtual std::optional<std::string> BrowseFolder(const FolderRequest& request) = 0;
  // The chosen file, or nothing when cancelled.
  virtual std::optional<std::string> OpenFile(const OpenFileRequest& request) = 0;
};

// Null restores the default ScriptedDialogs (see DefaultScriptedDialogs).
void SetDialogBackend(DialogBackend* backend);
DialogBackend& CurrentDialogs();

// Convenience forms used by the program.
ModalResult MessageBox(const std::string& text, const std::string& caption, MsgKind kind, MsgButtons buttons);
// The standard modal box: caption "Error", error icon, "OK".
void ShowError(const std::string& text);
// A prompt with the error look and "OK" / "Cancel".
ModalResult ErrorPrompt(const std::string& text);
// An information box with "OK".
void ShowInformation(const std::string& text, const std::string& caption);
// A plain box with "OK".
void ShowPlain(const std::string& text, const std::string& caption);
// The framework's InputQuery: true and `value` set when confirmed.
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);

// Headless backend. Every request is recorded in order; answers come from queues filled
// by the test. Without a queued answer: message boxes answer their first button (OK or
// Yes), the others answer "cancelled".
class ScriptedDialogs : public DialogBackend {
 public:
  enum class Type { Message, Input, Folder, OpenFile };
  struct Shown {
    Type What = Type::Message;
    std::string Caption;  // message/input caption, folder/file title
    std::string Text;     // message text, input prompt, folder label, file filter
    MsgKind Kind = MsgKind::Plain;
    MsgButtons Buttons = MsgButtons::OK;
    std::string Initial;  // input initial text, initial folder, initial dir
    std::string Extra;    // folder: new-folder name offered
  };

  ModalResult ShowMessage(const MessageRequest& request) override;
  std::optional<std::string> InputBox(const InputRequest& request) override;
  std::optional<std::string> BrowseFolder(const FolderRequest& request) override;
  std::optional<std::string> OpenFile(const OpenFileRequest& request) override;

  void QueueMessageAnswer(ModalResult r) { message_answers_.push_back(r); }
  // nullopt queues a cancel.
  void QueueInputAnswer(std::optional<std::string> s) { input_answers_.push_back(std::move(s)); }
  void QueueFolderAnswer(std::optional<std::string> s) { folder_answers_.push_back(std::move(s)); }
  void QueueFileAnswer(std::optional<std::string> s) { file_answers_.push_back(std::move(s)); }

  const std::vector<Shown>& Log() const { return log_; }
  // Only the message boxes, in order.
  std::vector<Shown> Messages() const;
  // Texts of the message boxes, in order.
  std::vector<std::string> MessageTexts() const;
  // Forgets the log and every queued answer.
  void Clear();

 private:
  std::vector<Shown> log_;
  std::deque<ModalResult> message_answers_;
  std::deque<std::optional<std::string>> input_answers_, folder_answers_, file_answers_;
};

// The backend in use when none was set; tests can read it or install their own.
ScriptedDialogs& DefaultScriptedDialogs();

}  // namespace ui
