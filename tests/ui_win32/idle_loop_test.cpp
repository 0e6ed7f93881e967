#include "ui/win32/idle_loop.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/dialogs.h"

namespace {

using ui::Application;
using ui::win32::IdleLoop;

// A queue of scripted messages. Waiting with nothing queued runs the next of the
// "arrivals" (what another source, such as a timer, would post meanwhile); with none left
// the program is stuck, which the test reports and ends.
class FakeQueue : public ui::win32::MessageQueue {
 public:
  bool DispatchWaiting() override {
    if (messages.empty()) return false;
    auto message = std::move(messages.front());
    messages.pop_front();
    ++dispatched;
    message();
    return true;
  }
  void WaitForMessage() override {
    ++waits;
    if (arrivals.empty()) {
      ADD_FAILURE() << "the loop waits with nothing left to arrive";
      Application.Terminate();
      return;
    }
    auto arrival = std::move(arrivals.front());
    arrivals.pop_front();
    arrival();
  }

  std::deque<std::function<void()>> messages;
  std::deque<std::function<void()>> arrivals;
  int dispatched = 0;
  int waits = 0;
};

class IdleLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application.Reset();
    ui::SetDialogBackend(nullptr);
    ui::DefaultScriptedDialogs().Clear();
  }
  void TearDown() override { Application.Reset(); }

  FakeQueue queue;
  IdleLoop loop{queue};
};

TEST_F(IdleLoopTest, RendersWhileNoMessageWaitsAndMessagesComeFirst) {
  std::vector<std::string> trace;
  queue.messages.push_back([&] { trace.push_back("m1"); });
  queue.messages.push_back([&] { trace.push_back("m2"); });
  int frames = 0;
  Application.SetOnIdle([&](ui::TObject*, bool& done) {
    trace.push_back("idle");
    done = false;  // continuous rendering
    if (++frames == 2) queue.messages.push_back([&] { trace.push_back("m3"); });
    if (frames == 4) Application.Terminate();
  });
  loop.Run();
  EXPECT_EQ(trace, (std::vector<std::string>{"m1", "m2", "idle", "idle", "m3", "idle", "idle"}));
  EXPECT_EQ(queue.waits, 0);  // never sleeps while the handler wants frames
}

TEST_F(IdleLoopTest, DoneWaitsForTheNextMessageThenIdleResumes) {
  int idles = 0;
  Application.SetOnIdle([&](ui::TObject*, bool& done) {
    ++idles;
    done = true;
  });
  // Two arrivals: a tick, then the message that ends the program.
  queue.arrivals.push_back([&] { queue.messages.push_back([] {}); });
  queue.arrivals.push_back([&] { queue.messages.push_back([] { Application.Terminate(); }); });
  loop.Run();
  EXPECT_EQ(idles, 2);  // once at the start, once after the tick; none after Terminate
  EXPECT_EQ(queue.waits, 2);
}

TEST_F(IdleLoopTest, WithoutAnIdleHandlerTheLoopSleeps) {
  queue.arrivals.push_back([&] { queue.messages.push_back([] { Application.Terminate(); }); });
  loop.Run();
  EXPECT_EQ(queue.waits, 1);
  EXPECT_EQ(queue.dispatched, 1);
}

TEST_F(IdleLoopTest, NestedRunEndsOnItsStopAndTheOuterGoesOn) {
  bool shown = true;
  int idles = 0;
  std::vector<std::string> trace;
  Application.SetOnIdle([&](ui::TObject*, bool& done) {
    ++idles;
    done = idles >= 3;
  });
  queue.messages.push_back([&] {
    trace.push_back("modal");
    queue.messages.push_back([&] { shown = false; });
    loop.Run([&] { return !shown; });
    trace.push_back("modal ended");
  });
  queue.arrivals.push_back([&] { queue.messages.push_back([] { Application.Terminate(); }); });
  loop.Run();
  EXPECT_EQ(trace, (std::vector<std::string>{"modal", "modal ended"}));
  EXPECT_GE(idles, 3);
}

TEST_F(IdleLoopTest, PumpNeverCallsIdleAndIsBounded) {
  int idles = 0;
  Application.SetOnIdle([&](ui::TObject*, bool& done) {
    ++idles;
    done = false;
  });
  // A message that posts itself again for ever.
  std::function<void()> again = [&] { queue.messages.push_back(again); };
  queue.messages.push_back(again);
  Application.HeadlessPump = [&] { loop.Pump(); };
  Application.ProcessMessages();
  EXPECT_EQ(idles, 0);
  EXPECT_GE(queue.dispatched, 1);
  EXPECT_LE(queue.dispatched, IdleLoop::kPumpMaxMessages);

  // Pumping with nothing queued returns at once.
  queue.messages.clear();
  queue.dispatched = 0;
  Application.ProcessMessages();
  EXPECT_EQ(queue.dispatched, 0);
  EXPECT_EQ(queue.waits, 0);
}

TEST_F(IdleLoopTest, LoopNestedInAPumpLeavesIdleToTheOuterLoop) {
  int idles = 0;
  Application.SetOnIdle([&](ui::TObject*, bool& done) {
    ++idles;
    done = true;
  });
  bool shown = true;
  // A handler dispatched by a pump opens a modal form; while it runs no frames are drawn
  // from the nested loop (the outer handler is still on the stack).
  queue.messages.push_back([&] {
    queue.arrivals.push_back([&] { queue.messages.push_back([&] { shown = false; }); });
    loop.Run([&] { return !shown; });
  });
  Application.HeadlessPump = [&] { loop.Pump(); };
  Application.ProcessMessages();
  EXPECT_EQ(idles, 0);
  EXPECT_FALSE(shown);
}

TEST_F(IdleLoopTest, ErrorInTheIdleHandlerIsShownAndTheLoopGoesOn) {
  int calls = 0;
  Application.SetOnIdle([&](ui::TObject*, bool&) {
    if (++calls == 1) throw std::runtime_error("render failed");
    Application.Terminate();
  });
  // A failed frame counts as done: the handler runs again after the next message.
  queue.arrivals.push_back([&] { queue.messages.push_back([] {}); });
  loop.Run();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(queue.waits, 1);
  EXPECT_EQ(ui::DefaultScriptedDialogs().MessageTexts(), (std::vector<std::string>{"render failed"}));
}

}  // namespace
