/*
 * Forwards title, idle, pump, run and terminate requests to whichever backend is installed. When
 * none is, it falls back to a headless backend whose pump and cursor come from test hooks. DoIdle
 * and ProcessMessages use small guard structs, so the idle flag and the pump depth are restored
 * even when a handler throws.
 */
#include "ui/application.h"

#include "ui/dialogs.h"

namespace ui {

namespace {

// Without a display there is nothing to pump and no loop to run.
class HeadlessBackend : public ApplicationBackend {
 public:
  void ProcessMessages() override {
    if (Application.HeadlessPump) Application.HeadlessPump();
  }
  bool CursorPos(int& x, int& y) override {
    return Application.HeadlessCursor ? Application.HeadlessCursor(x, y) : false;
  }
  void Run() override {}
  void Terminate() override {}
};

HeadlessBackend& Headless() {
  static HeadlessBackend backend;
  return backend;
}

}  // namespace

TApplication Application;

TApplication::TApplication() = default;

void TApplication::SetTitle(std::string title) {
  title_ = std::move(title);
  Backend().TitleChanged(title_);
}

void TApplication::SetOnIdle(TIdleEvent handler) {
  on_idle_ = std::move(handler);
  Backend().IdleHandlerChanged(static_cast<bool>(on_idle_));
}

bool TApplication::DoIdle() {
  // A nested call made from inside the handler returns true at once, so the handler never runs
  // twice at the same time.
  if (in_idle_ || !on_idle_) return true;
  in_idle_ = true;
  bool done = true;
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{in_idle_};
  // The copy keeps the running handler alive if it calls SetOnIdle.
  TIdleEvent handler = on_idle_;  // the handler may replace itself
  handler(this, done);
  return done;
}

void TApplication::ProcessMessages() {
  ++pump_depth_;
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{pump_depth_};
  Backend().ProcessMessages();
}

void TApplication::Run() {
  // If Terminate was called before Run, the loop never starts.
  if (terminated_) return;
  Backend().Run();
}

void TApplication::Terminate() {
  terminated_ = true;
  Backend().Terminate();
}

void TApplication::ShowException(const std::exception& e) { ShowError(e.what()); }

bool TApplication::CursorPos(int& x, int& y) const { return Backend().CursorPos(x, y); }

void TApplication::SetBackend(ApplicationBackend* backend) { backend_ = backend; }

ApplicationBackend& TApplication::Backend() const {
  return backend_ ? *backend_ : static_cast<ApplicationBackend&>(Headless());
}

void TApplication::Reset() {
  title_.clear();
  on_idle_ = nullptr;
  in_idle_ = false;
  terminated_ = false;
  pump_depth_ = 0;
  main_form_ = nullptr;
  HeadlessPump = nullptr;
  HeadlessCursor = nullptr;
}

}  // namespace ui
