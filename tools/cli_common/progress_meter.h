#pragma once

// One progress line on standard error, rewritten in place: a bar, the
// percentage, the rate and the time left. Only on a terminal; elsewhere it
// draws nothing.

#include <chrono>
#include <cstdint>
#include <string>

namespace vesk::cli {

class ProgressMeter {
 public:
  ProgressMeter();
  ~ProgressMeter();

  bool Shown() const { return enabled_; }
  void Disable() { enabled_ = false; }

  // Starts counting towards `total` bytes (for the whole run).
  void Start(uint64_t total);
  // `done` bytes of the total; `label` names the current item (printable).
  void Update(uint64_t done, const std::string& label);
  // Removes the line so that other output can follow.
  void Clear();

 private:
  bool enabled_;
  bool drawn_ = false;
  uint64_t total_ = 0;
  std::chrono::steady_clock::time_point start_{};
  std::chrono::steady_clock::time_point lastDraw_{};
};

// "12.3 MB/s" style rate and "1:05" style duration, for the line and tests.
std::string RateText(double bytesPerSecond);
std::string DurationText(double seconds);

}  // namespace vesk::cli
