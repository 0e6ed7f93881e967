// The message loop of the Win32 backend, written against a small view of the thread's
// message queue so that its rules are tested without a window:
//   - Run renders while no message waits: the idle handler is called whenever the queue
//     is empty; once it says Done the loop sleeps until the next message, after which
//     idle work resumes. It ends when the application terminates (or `stop` says so,
//     for a modal form's nested loop).
//   - Pump (ProcessMessages) dispatches what is waiting now and returns: it never calls
//     the idle handler, and it is bounded in messages and time, so a message that keeps
//     posting itself cannot hold the caller.
#pragma once

#include <chrono>
#include <functional>

namespace ui::win32 {

class MessageQueue {
 public:
  virtual ~MessageQueue() = default;
  // Removes one waiting message and dispatches it; false when none waits.
  virtual bool DispatchWaiting() = 0;
  // Sleeps until a message arrives.
  virtual void WaitForMessage() = 0;
};

class IdleLoop {
 public:
  static constexpr int kPumpMaxMessages = 1000;
  static constexpr std::chrono::milliseconds kPumpMaxTime{100};

  explicit IdleLoop(MessageQueue& queue) : queue_(queue) {}

  void Run(const std::function<bool()>& stop = {});
  void Pump();
  // Something happened (a message, a timer tick): an idle handler that said Done runs
  // again.
  void EventSeen() { idle_wanted_ = true; }

 private:
  // Calls the idle handler if one is installed and wants to run; false when it did not.
  bool RunIdle();

  MessageQueue& queue_;
  bool idle_wanted_ = true;
};

}  // namespace ui::win32
