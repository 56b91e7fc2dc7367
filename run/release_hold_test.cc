/*
 * Runs one table of cases through the hold decision against a fixed current time, so that no clock
 * or file is involved. Each case gives an age, and the stamp is the current time less that age,
 * which makes a negative age a stamp in the future.
 */
#include "run/release_hold.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace toval::release_hold {
namespace {

TEST(HeldForLateFilesTest, WaitsWhileFilesAreMissingAndTheHoldLasts) {
  constexpr std::int64_t kNow = 1'800'000'000;
  constexpr std::int64_t kHour = 3600;
  struct Case {
    const char* name;
    int hold_hours;
    bool files_missing;
    std::int64_t age;  // of the description file, seconds
    bool held;
  };
  const Case cases[] = {
      {"no HOLD", 0, true, 0, false},
      {"all files there", 24, false, 0, false},
      {"just arrived", 24, true, 0, true},
      {"one second before the hold runs out", 24, true, 24 * kHour - 1, true},
      {"exactly the hold", 24, true, 24 * kHour, true},
      {"older than the hold", 24, true, 24 * kHour + 1, false},
      {"the longest hold", 720, true, 720 * kHour, true},
      {"stamped in the future", 24, true, -kHour, false},
  };
  for (const Case& c : cases) {
    // A failed expectation does not stop the loop, and the case's name tells which one failed.
    EXPECT_EQ(
        HeldForLateFiles(c.hold_hours, c.files_missing, kNow - c.age, kNow),
        c.held)
        << c.name;
  }
}

}  // namespace
}  // namespace toval::release_hold
