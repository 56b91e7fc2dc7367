/*
 * Decides from a file's modification time and the current time whether an incomplete release still
 * waits; the decision itself touches no file, since the time is read separately.
 */
#include "run/release_hold.h"

#include <cstdint>
#include <optional>
#include <tuple>

#include "platform/dos_error.h"
#include "platform/file.h"

namespace toval::release_hold {

bool HeldForLateFiles(int hold_hours, bool files_missing,
                      std::int64_t description_stamp, std::int64_t now) {
  if (hold_hours <= 0 || !files_missing) return false;
  const std::int64_t age = now - description_stamp;
  if (age < 0) return false;
  constexpr std::int64_t kSecondsPerHour = 3600;
  // The bound is inclusive: 24 hours give 86400 seconds, so an age of 86400 still holds and 86401
  // does not.
  return age <= static_cast<std::int64_t>(hold_hours) * kSecondsPerHour;
}

std::optional<std::int64_t> DescriptionStamp(const Text& path) {
  platform::File file;
  if (platform::OpenRegularFile(path.view(), file) != platform::kOk) {
    return std::nullopt;
  }
  std::int64_t seconds = 0;
  const int code = platform::GetFileModifiedSeconds(file, seconds);
  // Best effort: the file was only looked at.
  std::ignore = platform::CloseFile(file);
  // Looked at only after the close, so the file is closed on both outcomes.
  if (code != platform::kOk) return std::nullopt;
  return seconds;
}

}  // namespace toval::release_hold
