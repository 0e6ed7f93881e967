/*
 * Breaks seconds down into local time with the C runtime's localtime_s.
 */
#include "platform/local_time.h"

namespace platform {

// localtime_s returns 0 on success, and takes the result before the time.
bool LocalTime(std::time_t seconds, std::tm& local) { return ::localtime_s(&local, &seconds) == 0; }

}  // namespace platform
