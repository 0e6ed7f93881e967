#include <cpuid.h>

#include <cstdlib>
#include <cstring>

#include "gfx/fastdib.h"

namespace {

TCpuInfo DetectCpu() {
  TCpuInfo info;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // __get_cpuid_max performs the identification-flag test on processors where
  // CPUID may be missing and returns 0 there.
  unsigned highest = __get_cpuid_max(0, nullptr);
  if (highest == 0 && !__get_cpuid(0, &eax, &ebx, &ecx, &edx)) return info;
  __cpuid(0, eax, ebx, ecx, edx);
  char vendor[12];
  std::memcpy(vendor, &ebx, 4);
  std::memcpy(vendor + 4, &edx, 4);
  std::memcpy(vendor + 8, &ecx, 4);
  info.Vendor.assign(vendor, 12);
  if (eax == 0) return info;
  __cpuid(1, eax, ebx, ecx, edx);
  info.Family = uint8_t((eax >> 8) & 15);
  info.Model = uint8_t((eax >> 4) & 15);
  info.MMX = (edx >> 23) & 1;
  info.SSE = (edx >> 25) & 1;
  info.SSE2 = (edx >> 26) & 1;
  return info;
}

}  // namespace

const TCpuInfo& CpuInfo() {
  static const TCpuInfo info = DetectCpu();
  return info;
}

// Asked on every frame (the export) and every blend: the environment is read once.
bool SimdPathsAllowed() {
  static const bool allowed = [] {
    const char* off = std::getenv("VESK_NO_SIMD");
    if (off && *off && std::strcmp(off, "0") != 0) return false;
    return CpuInfo().SSE2;
  }();
  return allowed;
}
