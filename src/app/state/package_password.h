#pragma once

// Password of the installer's private package "Install.bin". One setting shared by the
// installer engine and the packer; a build may override it with -DVESK_PACKAGE_PASSWORD.
#ifndef VESK_PACKAGE_PASSWORD
#define VESK_PACKAGE_PASSWORD "qolp.dat"
#endif

inline constexpr const char* kPackagePassword = VESK_PACKAGE_PASSWORD;
