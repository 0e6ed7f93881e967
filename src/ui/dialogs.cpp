/*
 * Keeps one module-wide dialog backend and routes the convenience functions through whichever
 * backend CurrentDialogs returns, falling back to a ScriptedDialogs created on first use. Filter
 * strings in the framework's "Name|patterns|..." form are split into FileFilter entries, and file
 * names are matched against patterns with a case-insensitive glob. ScriptedDialogs logs each
 * request as a Shown entry before it answers from the queue for that dialog type.
 */
#include "ui/dialogs.h"

#include <cctype>

namespace ui {

namespace {

// Never deleted here; the installed backend has to outlive its use.
DialogBackend* g_backend = nullptr;

// Keeps empty pieces and always returns at least one: "a||b" gives "a", "", "b".
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

// Only spaces and tabs are trimmed.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

unsigned char Lower(char c) { return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c))); }

bool Match(const char* n, const char* p) {
  // Iterative glob with one backtrack point for the last '*'.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*n) {
    if (*p == '*') {
      star = p++;
      resume = n;
    } else if (*p == '?' || (*p && Lower(*p) == Lower(*n))) {
      ++p;
      ++n;
    } else if (star) {
      // On a mismatch after a '*', retries with the star swallowing one more name character.
      // Example: "photo.JPG" against "*.jpg" advances resume until ".JPG" lines up, and Lower
      // makes the case agree.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  // Trailing stars may match nothing, so "a" matches "a*".
  return *p == 0;
}

}  // namespace

std::vector<FileFilter> ParseFilter(const std::string& filter) {
  std::vector<FileFilter> out;
  if (filter.empty()) return out;
  const auto parts = Split(filter, '|');
  // Entries come in name/pattern pairs. Example: "Bitmaps|*.bmp; *.dib|All" yields Bitmaps with
  // *.bmp and *.dib, and All with "*".
  for (size_t i = 0; i < parts.size(); i += 2) {
    FileFilter f;
    f.Name = parts[i];
    if (i + 1 < parts.size()) {
      for (const auto& p : Split(parts[i + 1], ';')) {
        const std::string t = Trim(p);
        if (!t.empty()) f.Patterns.push_back(t);
      }
    }
    if (f.Patterns.empty()) f.Patterns.push_back("*");
    out.push_back(std::move(f));
  }
  return out;
}

bool MatchesPattern(const std::string& name, const std::string& pattern) {
  // "*.*" means every file, also those without a dot, as on the platform this comes from.
  if (pattern == "*.*" || pattern == "*") return true;
  return Match(name.c_str(), pattern.c_str());
}

void SetDialogBackend(DialogBackend* backend) { g_backend = backend; }

DialogBackend& CurrentDialogs() { return g_backend ? *g_backend : DefaultScriptedDialogs(); }

ScriptedDialogs& DefaultScriptedDialogs() {
  // Created on first use and kept for the rest of the program.
  static ScriptedDialogs dialogs;
  return dialogs;
}

ModalResult MessageBox(const std::string& text, const std::string& caption, MsgKind kind, MsgButtons buttons) {
  return CurrentDialogs().ShowMessage(MessageRequest{caption, text, kind, buttons});
}

void ShowError(const std::string& text) { MessageBox(text, "Error", MsgKind::Error, MsgButtons::OK); }

ModalResult ErrorPrompt(const std::string& text) {
  return MessageBox(text, "Error", MsgKind::Error, MsgButtons::OKCancel);
}

void ShowInformation(const std::string& text, const std::string& caption) {
  MessageBox(text, caption, MsgKind::Information, MsgButtons::OK);
}

void ShowPlain(const std::string& text, const std::string& caption) {
  MessageBox(text, caption, MsgKind::Plain, MsgButtons::OK);
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  auto answer = CurrentDialogs().InputBox(InputRequest{caption, prompt, value});
  // On cancel, `value` is left as it was.
  if (!answer) return false;
  value = *answer;
  return true;
}

// ---- ScriptedDialogs -------------------------------------------------------------

namespace {

// The answer used when no scripted answer is queued; OK and OKCancel take the default, OK.
ModalResult FirstButton(MsgButtons b) {
  switch (b) {
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel: return ModalResult::Yes;
    case MsgButtons::RetryCancel: return ModalResult::Retry;
    default: return ModalResult::OK;
  }
}

template <class Q>
auto Pop(Q& queue) {
  // An empty queue yields a value-initialised element, which is nullopt (cancelled) for the string
  // queues.
  typename Q::value_type v{};
  if (!queue.empty()) {
    v = std::move(queue.front());
    queue.pop_front();
  }
  return v;
}

}  // namespace

ModalResult ScriptedDialogs::ShowMessage(const MessageRequest& r) {
  Shown s;
  s.What = Type::Message;
  s.Caption = r.Caption;
  s.Text = r.Text;
  s.Kind = r.Kind;
  s.Buttons = r.Buttons;
  // The request is logged before answering, so a test sees it even when the answer is a cancel.
  log_.push_back(std::move(s));
  // Checked here because Pop on an empty ModalResult queue would give None rather than the first
  // button.
  if (message_answers_.empty()) return FirstButton(r.Buttons);
  return Pop(message_answers_);
}

std::optional<std::string> ScriptedDialogs::InputBox(const InputRequest& r) {
  Shown s;
  s.What = Type::Input;
  s.Caption = r.Caption;
  s.Text = r.Prompt;
  s.Initial = r.Initial;
  log_.push_back(std::move(s));
  return Pop(input_answers_);
}

std::optional<std::string> ScriptedDialogs::BrowseFolder(const FolderRequest& r) {
  Shown s;
  s.What = Type::Folder;
  s.Caption = r.Title;
  s.Text = r.Label;
  s.Initial = r.InitialFolder;
  s.Extra = r.NewFolderName;
  log_.push_back(std::move(s));
  return Pop(folder_answers_);
}

std::optional<std::string> ScriptedDialogs::OpenFile(const OpenFileRequest& r) {
  Shown s;
  s.What = Type::OpenFile;
  s.Caption = r.Title;
  s.Text = r.Filter;
  s.Initial = r.InitialDir;
  log_.push_back(std::move(s));
  return Pop(file_answers_);
}

std::vector<ScriptedDialogs::Shown> ScriptedDialogs::Messages() const {
  std::vector<Shown> out;
  for (const auto& s : log_)
    if (s.What == Type::Message) out.push_back(s);
  return out;
}

std::vector<std::string> ScriptedDialogs::MessageTexts() const {
  std::vector<std::string> out;
  for (const auto& s : log_)
    if (s.What == Type::Message) out.push_back(s.Text);
  return out;
}

void ScriptedDialogs::Clear() {
  log_.clear();
  message_answers_.clear();
  input_answers_.clear();
  folder_answers_.clear();
  file_answers_.clear();
}

}  // namespace ui
