#include "platform/console.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

// A request to end only marks the flag, and the first request is the one kept: the
// exit status names the signal that stopped the work, not one that came while it wound
// down. The process goes on running either way.
TEST(ConsoleTest, TerminationRequestsAreRecordedFirstOneKept) {
#ifdef _WIN32
  GTEST_SKIP() << "console control events cannot be raised in-process here";
#else
  volatile std::sig_atomic_t flag = 0;
  platform::RecordTerminationRequests(flag);
  std::raise(SIGTERM);
  EXPECT_EQ(flag, SIGTERM);
  std::raise(SIGINT);
  std::raise(SIGHUP);
  EXPECT_EQ(flag, SIGTERM);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);
#endif
}

}  // namespace
