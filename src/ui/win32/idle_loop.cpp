#include "ui/win32/idle_loop.h"

#include <exception>

#include "ui/application.h"
#include "ui/dialogs.h"

namespace ui::win32 {

void IdleLoop::Run(const std::function<bool()>& stop) {
  while (!Application.Terminated() && !(stop && stop())) {
    if (queue_.DispatchWaiting()) {
      EventSeen();
      continue;
    }
    if (RunIdle()) continue;
    queue_.WaitForMessage();
  }
}

void IdleLoop::Pump() {
  const auto deadline = std::chrono::steady_clock::now() + kPumpMaxTime;
  for (int n = 0; n < kPumpMaxMessages && !Application.Terminated(); ++n) {
    if (!queue_.DispatchWaiting()) break;
    EventSeen();
    if (std::chrono::steady_clock::now() > deadline) break;
  }
}

bool IdleLoop::RunIdle() {
  // A loop nested inside a pump (a modal form opened from a handler that pumps) leaves
  // idle work to the outer loop, as the pump itself does.
  if (!idle_wanted_ || !Application.OnIdle() || Application.PumpDepth() > 0) return false;
  bool done = true;
  // An error in the handler is shown and the loop goes on, as for any other handler.
  try {
    done = Application.DoIdle();
  } catch (const std::exception& e) {
    Application.ShowException(e);
  } catch (...) {
    ShowError("Unknown error");
  }
  if (done) idle_wanted_ = false;
  return true;
}

}  // namespace ui::win32
