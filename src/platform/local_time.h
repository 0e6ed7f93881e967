// The system's clock seen in the local time zone.
#pragma once

#include <ctime>

namespace platform {

// Seconds since 1970 broken down in the local time zone; false when the system cannot.
bool LocalTime(std::time_t seconds, std::tm& local);

}  // namespace platform
