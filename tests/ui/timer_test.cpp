#include "ui/timer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ui;

// Each test gets its own virtual clock.
class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override { SetTimerScheduler(&clock); }
  void TearDown() override { SetTimerScheduler(nullptr); }
  ManualScheduler clock;
};

TEST_F(TimerTest, RunsOnlyWhenEnabledWithIntervalAndHandler) {
  struct Case {
    const char* what;
    bool enabled;
    unsigned interval;
    bool handler;
    int ticks_in_1000ms;
  };
  const Case cases[] = {
      {"enabled 100 ms", true, 100, true, 10},
      {"disabled", false, 100, true, 0},
      {"interval 0", true, 0, true, 0},
      {"no handler", true, 100, false, 0},
      {"interval longer than the span", true, 1001, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int ticks = 0;
    TTimer t(c.enabled, c.interval);
    if (c.handler) t.SetOnTimer([&](TObject*) { ++ticks; });
    clock.Advance(1000);
    EXPECT_EQ(ticks, c.ticks_in_1000ms);
  }
}

TEST_F(TimerTest, IntervalChangeRestartsTheCount) {
  // The egg timer: first tick after 13000 ms, then it sets 7777 ms from inside its tick.
  TTimer egg(true, 13000);
  std::vector<uint64_t> at;
  egg.SetOnTimer([&](TObject*) {
    at.push_back(clock.Now());
    egg.SetInterval(7777);
  });
  clock.Advance(12999);
  EXPECT_TRUE(at.empty());
  clock.Advance(1 + 7777 * 2);
  EXPECT_EQ(at, (std::vector<uint64_t>{13000, 20777, 28554}));
}

TEST_F(TimerTest, DisableInsideTickAndReenableLater) {
  // The game timer disables itself while a step runs and enables again at its end, so
  // the next tick comes a full interval later.
  TTimer game(false, 200);
  std::vector<uint64_t> at;
  game.SetOnTimer([&](TObject*) {
    game.SetEnabled(false);
    at.push_back(clock.Now());
    game.SetEnabled(true);
  });
  game.SetEnabled(true);
  clock.Advance(650);
  EXPECT_EQ(at, (std::vector<uint64_t>{200, 400, 600}));
  game.SetEnabled(false);
  clock.Advance(1000);
  EXPECT_EQ(at.size(), 3u);
}

TEST_F(TimerTest, TimersFireInTimeOrderAndMayDeleteThemselves) {
  std::string order;
  auto fast = std::make_unique<TTimer>(true, 100);
  TTimer slow(true, 250);
  fast->SetOnTimer([&](TObject*) {
    order += 'f';
    if (clock.Now() >= 300) fast.reset();  // a handler that destroys its own timer
  });
  slow.SetOnTimer([&](TObject*) { order += 's'; });
  clock.Advance(600);
  EXPECT_EQ(order, "ffsfs");
  EXPECT_EQ(clock.Active(), 1u);
}

TEST_F(TimerTest, AdvanceInsideATickIsSafe) {
  // A tick that pumps (advancing the clock from inside) must not fire itself again.
  TTimer t(true, 100);
  TTimer other(true, 30);
  int ticks = 0, others = 0;
  t.SetOnTimer([&](TObject*) {
    ++ticks;
    if (ticks == 1) clock.Advance(50);
  });
  other.SetOnTimer([&](TObject*) { ++others; });
  clock.Advance(100);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(others, 5);  // 30, 60, 90 before; 120, 150 inside the tick
  EXPECT_EQ(clock.Now(), 150u);
}

TEST_F(TimerTest, RunningTimersMoveWithTheScheduler) {
  // A form's timer made before the display opened must tick on the display's clock.
  int ticks = 0;
  TTimer early(true, 100);
  early.SetOnTimer([&](TObject*) { ++ticks; });
  TTimer stopped(false, 100);
  stopped.SetOnTimer([&](TObject*) { ADD_FAILURE() << "a disabled timer ticked"; });
  ManualScheduler display;
  SetTimerScheduler(&display);
  EXPECT_EQ(clock.Active(), 0u);
  clock.Advance(1000);
  EXPECT_EQ(ticks, 0);
  display.Advance(250);
  EXPECT_EQ(ticks, 2);
  SetTimerScheduler(&clock);
  EXPECT_EQ(display.Active(), 0u);
}

}  // namespace
