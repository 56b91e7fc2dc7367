#include "run/release_hold.h"

#include <cstdint>

namespace toval::release_hold {

bool HeldForLateFiles(int hold_hours, bool files_missing,
                      std::int64_t description_stamp, std::int64_t now) {
  if (hold_hours <= 0 || !files_missing) return false;
  const std::int64_t age = now - description_stamp;
  if (age < 0) return false;
  constexpr std::int64_t kSecondsPerHour = 3600;
  return age <= static_cast<std::int64_t>(hold_hours) * kSecondsPerHour;
}

}  // namespace toval::release_hold
