// The application object: title, the idle event with its Done flag, processing of
// pending events from inside a handler, and termination. The work is done by a backend:
// the GTK one in the program (installed by ui/gtk/gtk_ui.h), a headless one by default.
//
// Idle: while OnIdle is set the backend calls it whenever no event waits; Done = false
// (the handler's choice) asks for the next call at once, Done = true waits for the next
// event. ProcessMessages runs the events that are pending now and returns: it never calls
// the idle handler, is bounded, and may be called from a handler that it dispatched.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "ui/controls.h"

namespace ui {

class TForm;

using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;

class ApplicationBackend {
 public:
  virtual ~ApplicationBackend() = default;
  virtual void TitleChanged(const std::string& title) {}
  // OnIdle was set or cleared.
  virtual void IdleHandlerChanged(bool installed) {}
  virtual void ProcessMessages() = 0;
  // Runs the main loop until Terminate.
  virtual void Run() = 0;
  virtual void Terminate() = 0;
  // The pointer's position on the screen; false when unknown.
  virtual bool CursorPos(int& x, int& y) { return false; }
};

class TApplication : public TObject {
 public:
  TApplication();

  const std::string& Title() const { return title_; }
  void SetTitle(std::string title);

  void SetOnIdle(TIdleEvent handler);
  const TIdleEvent& OnIdle() const { return on_idle_; }
  // Calls the idle handler once (what the backend does on an idle moment); returns Done.
  // A handler that runs already is not entered again (returns true).
  bool DoIdle();

  void ProcessMessages();
  // How deep ProcessMessages calls are nested right now.
  int PumpDepth() const { return pump_depth_; }

  // Runs the main loop until Terminate (headless: returns at once).
  void Run();
  // Asks the main loop to end; the program ends even while the idle handler is installed.
  void Terminate();
  bool Terminated() const { return terminated_; }

  // Shows an exception's text in the standard "Error" box, as the framework did for
  // errors nobody caught.
  void ShowException(const std::exception& e);

  // The pointer's position in screen coordinates; false when unknown (headless without
  // HeadlessCursor).
  bool CursorPos(int& x, int& y) const;

  // The main form: closing it terminates the application.
  void SetMainForm(TForm* form) { main_form_ = form; }
  TForm* MainForm() const { return main_form_; }

  // Null restores the headless backend.
  void SetBackend(ApplicationBackend* backend);
  ApplicationBackend& Backend() const;

  // Headless hook: what ProcessMessages does without a real backend (tests).
  std::function<void()> HeadlessPump;
  // Headless hook: where the pointer is (tests).
  std::function<bool(int& x, int& y)> HeadlessCursor;
  // Clears title, handlers, main form and the terminated flag (tests).
  void Reset();

 private:
  std::string title_;
  TIdleEvent on_idle_;
  bool in_idle_ = false;
  bool terminated_ = false;
  int pump_depth_ = 0;
  TForm* main_form_ = nullptr;
  ApplicationBackend* backend_ = nullptr;
};

extern TApplication Application;

}  // namespace ui
