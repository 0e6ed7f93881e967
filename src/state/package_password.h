#pragma once

// Password that encrypts the entries of the installer's private package
// "Install.bin". It is a build setting (CMake cache variable
// VESK_PACKAGE_PASSWORD, passed to everything that links vesk_state) so that
// the packer and the installer always agree and the value lives in one place.
#ifndef VESK_PACKAGE_PASSWORD
#error "VESK_PACKAGE_PASSWORD is defined by the build: link the vesk_state target"
#endif

inline constexpr const char* kPackagePassword = VESK_PACKAGE_PASSWORD;
