#pragma once
// Timing shared by the benchmarks. Figures are processor time of the calling
// thread, which other processes on a busy machine do not inflate (a wall clock
// there counts the time the thread waited for a core). The two sides of a ratio
// take turns within each round, so a slow stretch of the machine (caches shared
// with a neighbour, a frequency step) weighs on both. Every figure is the
// median of its rounds, printed with their spread (min-max).
//
// The thread's clock is a system call, not a read through the vDSO: a
// microsecond or so in a virtual machine. Callers read it around batches of
// work that last far longer, never around each small step.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace vesk::bench {

inline double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Only for what is wall time by nature (several threads working at once).
inline double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Spread {
  double median = 0, low = 0, high = 0;

  Spread Scaled(double factor) const { return {median * factor, low * factor, high * factor}; }
  // The same figures as rates: `amount` per second (the median of rates is
  // the rate of the median time; low and high swap).
  Spread Rate(double amount) const { return {amount / median, amount / high, amount / low}; }
};

inline Spread SpreadOf(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values.front(), values.back()};
}

// "12.34 (11.90-12.80)", each number with `format`.
inline std::string Show(const Spread& s, const char* format = "%.2f") {
  const std::string f = std::string(format) + " (" + format + "-" + format + ")";
  char text[96];
  std::snprintf(text, sizeof text, f.c_str(), s.median, s.low, s.high);
  return text;
}

// Thread seconds per call of `op`, over `calls` calls.
template <class Op>
double SecondsPerCall(Op&& op, int calls) {
  const double start = ThreadSeconds();
  for (int i = 0; i < calls; ++i) op();
  return (ThreadSeconds() - start) / calls;
}

// Calls that make one sample last about `sampleSeconds` (at least one); the
// first call warms the caches and is not counted.
template <class Op>
int CallsPerSample(Op&& op, double sampleSeconds) {
  op();
  const double once = SecondsPerCall(op, 1);
  if (once >= sampleSeconds) return 1;
  return std::max(1, int(sampleSeconds / std::max(once, 1e-9)));
}

// Seconds per call of `op` in each of `rounds` samples of about
// `sampleSeconds`.
template <class Op>
Spread Time(Op&& op, int rounds, double sampleSeconds) {
  const int calls = CallsPerSample(op, sampleSeconds);
  std::vector<double> seconds;
  for (int round = 0; round < rounds; ++round) seconds.push_back(SecondsPerCall(op, calls));
  return SpreadOf(std::move(seconds));
}

struct Comparison {
  Spread ratio;  // a's time over b's, round by round
  Spread a, b;   // seconds per call
};

// `a` against `b`: in each round one sample of each, a first in even rounds
// and b first in odd ones.
template <class A, class B>
Comparison Compare(A&& a, B&& b, int rounds, double sampleSeconds) {
  const int aCalls = CallsPerSample(a, sampleSeconds), bCalls = CallsPerSample(b, sampleSeconds);
  std::vector<double> ratios, aTimes, bTimes;
  for (int round = 0; round < rounds; ++round) {
    double sa = 0, sb = 0;
    if (round % 2 == 0) {
      sa = SecondsPerCall(a, aCalls);
      sb = SecondsPerCall(b, bCalls);
    } else {
      sb = SecondsPerCall(b, bCalls);
      sa = SecondsPerCall(a, aCalls);
    }
    ratios.push_back(sa / sb);
    aTimes.push_back(sa);
    bTimes.push_back(sb);
  }
  return {SpreadOf(std::move(ratios)), SpreadOf(std::move(aTimes)), SpreadOf(std::move(bTimes))};
}

}  // namespace vesk::bench
