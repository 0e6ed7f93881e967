// The shared genuine test archives come from outside the repository (the cache
// setting VESK_TESTDATA_DIR names their folder). A test that needs them starts
// with VESK_NEED_TESTDATA(): without the folder it is skipped with the reason,
// so a clone alone still runs the rest of the suite; a build configured with
// VESK_REQUIRE_TESTDATA=ON (CI) fails it instead, so the archives cannot go
// missing unseen.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#ifndef VESK_TESTDATA_DIR
#error "VESK_TESTDATA_DIR is defined by the build (vesk_add_test)"
#endif
#ifndef VESK_REQUIRE_TESTDATA
#define VESK_REQUIRE_TESTDATA 0
#endif

namespace vesk_testdata {

inline std::filesystem::path AceArchives() { return std::filesystem::path(VESK_TESTDATA_DIR) / "ace"; }

inline bool Present() {
  std::error_code ec;
  return std::filesystem::is_directory(AceArchives(), ec);
}

inline std::string MissingMessage() {
  return "shared test archives not found in " + AceArchives().string() +
         " (set VESK_TESTDATA_DIR to the folder that holds ace/)";
}

}  // namespace vesk_testdata

#define VESK_NEED_TESTDATA()                                                  \
  do {                                                                        \
    if (!::vesk_testdata::Present()) {                                        \
      if (VESK_REQUIRE_TESTDATA) FAIL() << ::vesk_testdata::MissingMessage(); \
      GTEST_SKIP() << ::vesk_testdata::MissingMessage();                      \
    }                                                                         \
  } while (0)
