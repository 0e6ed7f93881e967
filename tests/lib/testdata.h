// The shared genuine test archives come from outside the repository (the cache
// setting VESK_TESTDATA_DIR names their folder). A test that needs them starts
// with VESK_NEED_TESTDATA(): without the folder it is skipped with the reason,
// so a clone alone still runs the rest of the suite; a build configured with
// VESK_REQUIRE_TESTDATA=ON (CI) fails it instead, so the archives cannot go
// missing unseen.
//
// Both settings can be overridden when a test program runs, through the
// environment variables of the same names (VESK_REQUIRE_TESTDATA=OFF or 0 turns
// the requirement off). CI uses that to run the suite once with the archives
// hidden, so a test that reads them without VESK_NEED_TESTDATA() is caught.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#ifndef VESK_TESTDATA_DIR
#error "VESK_TESTDATA_DIR is defined by the build (vesk_add_test)"
#endif
#ifndef VESK_REQUIRE_TESTDATA
#define VESK_REQUIRE_TESTDATA 0
#endif

namespace vesk_testdata {

inline const char* FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

inline std::filesystem::path Folder() {
  const char* overridden = FromEnvironment("VESK_TESTDATA_DIR");
  return std::filesystem::path(overridden ? overridden : VESK_TESTDATA_DIR);
}

inline bool Required() {
  const char* overridden = FromEnvironment("VESK_REQUIRE_TESTDATA");
  if (!overridden) return VESK_REQUIRE_TESTDATA;
  const std::string_view v(overridden);
  return !(v == "0" || v == "OFF" || v == "off" || v == "NO" || v == "no" || v == "FALSE" || v == "false");
}

inline std::filesystem::path AceArchives() { return Folder() / "ace"; }

inline bool Present() {
  std::error_code ec;
  return std::filesystem::is_directory(AceArchives(), ec);
}

inline std::string MissingMessage() {
  return "shared test archives not found in " + AceArchives().string() +
         " (set VESK_TESTDATA_DIR to the folder that holds ace/)";
}

// The archives' folder for a test that has passed VESK_NEED_TESTDATA(). One that
// forgot gets a failure that says so, instead of a confusing one later (a missing
// volume is retried until it appears) or a stop of the whole program.
inline std::filesystem::path CheckedAceArchives() {
  if (!Present()) ADD_FAILURE() << MissingMessage() << "; a test that reads them starts with VESK_NEED_TESTDATA()";
  return AceArchives();
}

}  // namespace vesk_testdata

// The one way a test says it needs the shared archives. Helpers that hand out
// their paths do not skip (they cannot end the test); they report a test that
// reached them without this line.
#define VESK_NEED_TESTDATA()                                                        \
  do {                                                                              \
    if (!::vesk_testdata::Present()) {                                              \
      if (::vesk_testdata::Required()) FAIL() << ::vesk_testdata::MissingMessage(); \
      GTEST_SKIP() << ::vesk_testdata::MissingMessage();                            \
    }                                                                               \
  } while (0)
