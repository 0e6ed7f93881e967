#include "ui/timer.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace ui {

namespace {

TimerScheduler* g_scheduler = nullptr;

// Every timer alive, so a change of scheduler can move the running ones.
std::vector<TTimer*>& AllTimers() {
  static std::vector<TTimer*> timers;
  return timers;
}

}  // namespace

ManualScheduler& DefaultManualScheduler() {
  static ManualScheduler scheduler;
  return scheduler;
}

void SetTimerScheduler(TimerScheduler* scheduler) {
  if (scheduler == g_scheduler) return;
  std::vector<TTimer*> running;
  for (TTimer* t : AllTimers())
    if (t->Running()) running.push_back(t);
  // Stop on the old scheduler first (Restart does), then start on the new one.
  g_scheduler = scheduler;
  for (TTimer* t : running) t->Restart();
}

TimerScheduler& CurrentTimerScheduler() { return g_scheduler ? *g_scheduler : DefaultManualScheduler(); }

// ---- ManualScheduler -----------------------------------------------------------

TimerId ManualScheduler::Start(unsigned interval_ms, std::function<void()> tick) {
  const TimerId id = next_id_++;
  const unsigned interval = interval_ms == 0 ? 1 : interval_ms;
  timers_[id] = Entry{interval, now_ + interval, std::make_shared<std::function<void()>>(std::move(tick))};
  return id;
}

void ManualScheduler::Stop(TimerId id) { timers_.erase(id); }

void ManualScheduler::Advance(uint64_t ms) {
  const uint64_t end = now_ + ms;
  for (;;) {
    // The earliest due timer within the span; ids break ties, so equal due times fire
    // in start order.
    TimerId next = 0;
    uint64_t due = std::numeric_limits<uint64_t>::max();
    for (const auto& [id, e] : timers_)
      if (e.due <= end && e.due < due) {
        due = e.due;
        next = id;
      }
    if (next == 0) break;
    Entry& e = timers_[next];
    if (due > now_) now_ = due;
    e.due = due + e.interval;
    auto tick = e.tick;  // keeps the handler alive if it stops its own timer
    (*tick)();
  }
  if (end > now_) now_ = end;
}

// ---- TTimer ----------------------------------------------------------------------

TTimer::TTimer(bool enabled, unsigned interval)
    : enabled_(enabled), interval_(interval), alive_(std::make_shared<bool>(true)) {
  AllTimers().push_back(this);
}

TTimer::~TTimer() {
  auto& all = AllTimers();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  *alive_ = false;
  if (id_ != 0 && scheduler_) scheduler_->Stop(id_);
}

void TTimer::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Restart();
}

void TTimer::SetInterval(unsigned ms) {
  if (ms == interval_) return;
  interval_ = ms;
  Restart();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
  on_timer_ = std::move(handler);
  Restart();
}

void TTimer::Restart() {
  if (id_ != 0 && scheduler_) scheduler_->Stop(id_);
  id_ = 0;
  scheduler_ = nullptr;
  if (!enabled_ || interval_ == 0 || !on_timer_) return;
  scheduler_ = &CurrentTimerScheduler();
  std::weak_ptr<bool> alive = alive_;
  id_ = scheduler_->Start(interval_, [this, alive] {
    auto a = alive.lock();
    if (a && *a) Fire();
  });
}

void TTimer::Fire() {
  // The handler may disable or delete this timer; work on a copy.
  TNotifyEvent handler = on_timer_;
  if (handler) handler(this);
}

}  // namespace ui
