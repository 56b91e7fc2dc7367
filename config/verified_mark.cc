#include "config/verified_mark.h"

#include <tuple>

#include "core/run_end.h"
#include "platform/dos_error.h"
#include "platform/file.h"

namespace toval::config {
namespace {

// The unverified mark; DOS keeps it as 03:02:02, whole-second systems as
// 03:02:03, and neither is midnight.
constexpr int kUnverifiedHour = 3;
constexpr int kUnverifiedMinute = 2;
constexpr int kUnverifiedSecond = 3;

bool IsVerified(const platform::DosStamp& stamp) {
  return stamp.hour + stamp.minute + stamp.second == 0;
}

}  // namespace

void SetVerifiedMark(const ShortText<80>& config_path, bool verified) {
  platform::File file;
  if (const int opened = platform::OpenRead(config_path.view(), file);
      opened != 0) {
    throw FatalEnd{"File Access Denied to ConfigFile!",
                   config_path.str() + ": " + platform::ErrorTextFor(opened)};
  }
  // The mark is best effort: a stamp that cannot be read is left alone
  // rather than rewritten with a made-up date.
  platform::DosStamp stamp;
  if (platform::GetFileStamp(file, stamp) == 0) {
    stamp.hour = verified ? 0 : kUnverifiedHour;
    stamp.minute = verified ? 0 : kUnverifiedMinute;
    stamp.second = verified ? 0 : kUnverifiedSecond;
    // Best effort, as the mark is.
    std::ignore = platform::SetFileStamp(file, stamp);
  }
  CheckIo(platform::CloseFile(file), "SetVerifiedMark");
}

bool HoldsVerifiedMark(platform::File& file) {
  platform::DosStamp stamp;
  return platform::GetFileStamp(file, stamp) == 0 && IsVerified(stamp);
}

bool CheckPending(const ShortText<80>& config_path, bool verified_when_read) {
  if (verified_when_read) return false;
  SetVerifiedMark(config_path, true);
  return true;
}

}  // namespace toval::config
