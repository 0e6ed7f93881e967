/*
 * Draws one progress line on standard error that overwrites itself at most ten times a second,
 * plus helpers that format its rate and time left. Start sets the total and the clock, Update
 * redraws from the byte count, and Clear erases the line. drawn_ is shared by the redraw throttle
 * and by Clear.
 */
#include "progress_meter.h"

#include <algorithm>
#include <cstdio>

#include "platform/console.h"

namespace vesk::cli {

// Divides by 1000 at most three times. For example 12,345,678 becomes "12.3 MB/s", while 999 stays
// "999 B/s" with no decimal.
std::string RateText(double bytesPerSecond) {
  const char* units[] = {"B/s", "KB/s", "MB/s", "GB/s"};
  int u = 0;
  while (bytesPerSecond >= 1000 && u < 3) bytesPerSecond /= 1000, ++u;
  char buf[32];
  std::snprintf(buf, sizeof buf, u == 0 ? "%.0f %s" : "%.1f %s", bytesPerSecond, units[u]);
  return buf;
}

std::string DurationText(double seconds) {
  // Negative input counts as zero and the rest rounds to the nearest second: 65.4 gives "1:05" and
  // 3725 gives "1:02:05".
  const long s = seconds < 0 ? 0 : static_cast<long>(seconds + 0.5);
  char buf[32];
  if (s >= 3600) std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  return buf;
}

ProgressMeter::ProgressMeter() : enabled_(platform::IsTerminal(platform::StandardStream::Error)) {}
ProgressMeter::~ProgressMeter() { Clear(); }

void ProgressMeter::Start(uint64_t total) {
  total_ = total;
  start_ = std::chrono::steady_clock::now();
  lastDraw_ = {};
}

void ProgressMeter::Update(uint64_t done, const std::string& label) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // Ten redraws a second are plenty and keep a slow terminal out of the way.
  if (drawn_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  // A zero total shows 100%. A done above the total can pass 100, so the bar loop also stops at
  // kWidth. At 50% the bar holds 50 * 24 / 100 = 12 '#'.
  const int percent = total_ ? static_cast<int>(done * 100 / total_) : 100;
  constexpr int kWidth = 24;
  std::string bar(kWidth, ' ');
  for (int i = 0; i < percent * kWidth / 100 && i < kWidth; ++i) bar[static_cast<size_t>(i)] = '#';
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  std::string timing;
  if (elapsed > 0.5 && done > 0) {
    const double rate = done / elapsed;
    timing = "  " + RateText(rate);
    if (total_ > done) timing += "  " + DurationText((total_ - done) / rate) + " left";
  }
  // Cut the label at a character boundary: half a UTF-8 sequence can read
  // as a control code on a terminal that is not in UTF-8 mode.
  size_t cut = std::min<size_t>(label.size(), 40);
  while (cut < label.size() && cut > 0 && (static_cast<unsigned char>(label[cut]) & 0xC0) == 0x80) --cut;
  std::fprintf(stderr, "\r\033[K[%s] %3d%%%s  %s", bar.c_str(), percent, timing.c_str(), label.substr(0, cut).c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void ProgressMeter::Clear() {
  if (!drawn_) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  drawn_ = false;
}

}  // namespace vesk::cli
