// Timers on the GUI thread. A TTimer runs while it is Enabled, its Interval is above 0
// and it has an OnTimer handler, like the framework's; changing Interval or Enabled
// restarts the count. Ticks come from a scheduler backend: GLib timeouts in the program
// (installed by ui/gtk/gtk_ui.h), or ManualScheduler in tests, where time only moves when the test
// advances it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "ui/controls.h"

namespace ui {

using TimerId = uint64_t;

class TimerScheduler {
 public:
  virtual ~TimerScheduler() = default;
  // Calls `tick` every `interval_ms` until Stop. Returns a non-zero id.
  virtual TimerId Start(unsigned interval_ms, std::function<void()> tick) = 0;
  virtual void Stop(TimerId id) = 0;
};

// The scheduler timers run on. Defaults to a process-wide ManualScheduler, so headless
// code never needs a display. Setting null restores that default. Timers running at the
// change move to the new scheduler (counting their interval afresh), so timers of forms
// made before the display was opened tick too.
void SetTimerScheduler(TimerScheduler* scheduler);
TimerScheduler& CurrentTimerScheduler();

// A virtual clock: Advance(ms) fires every tick due in that span, in time order (timers
// due at the same moment fire in start order). A tick's next due time is its own due time
// plus the interval. Handlers may start and stop timers, and advance is re-entrant safe.
class ManualScheduler : public TimerScheduler {
 public:
  TimerId Start(unsigned interval_ms, std::function<void()> tick) override;
  void Stop(TimerId id) override;
  void Advance(uint64_t ms);
  uint64_t Now() const { return now_; }
  size_t Active() const { return timers_.size(); }

 private:
  struct Entry {
    unsigned interval;
    uint64_t due;
    std::shared_ptr<std::function<void()>> tick;
  };
  uint64_t now_ = 0;
  TimerId next_id_ = 1;
  std::map<TimerId, Entry> timers_;
};

// The process-wide default scheduler (what SetTimerScheduler(nullptr) restores).
ManualScheduler& DefaultManualScheduler();

class TTimer : public TObject {
 public:
  explicit TTimer(bool enabled = true, unsigned interval = 1000);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned ms);
  // Assign through SetOnTimer so that a timer given its handler late starts running.
  void SetOnTimer(TNotifyEvent handler);
  const TNotifyEvent& OnTimer() const { return on_timer_; }
  bool Running() const { return id_ != 0; }

  // Starts the count again on the current scheduler (used when the scheduler changes).
  void Restart();

 private:
  void Fire();

  bool enabled_;
  unsigned interval_;
  TNotifyEvent on_timer_;
  TimerScheduler* scheduler_ = nullptr;
  TimerId id_ = 0;
  std::shared_ptr<bool> alive_;
};

}  // namespace ui
