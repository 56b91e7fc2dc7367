/*
 * Compares the device numbers that stat gives for both paths; if either call fails, the answer is
 * false.
 */
#include <sys/stat.h>

#include <string>

#include "platform/native-posix.h"
#include "platform/same_volume.h"

namespace toval::platform {

bool OnOneVolume(std::string_view first, std::string_view second) {
  struct stat one;
  struct stat other;
  return stat(posix::NativePath(first).c_str(), &one) == 0 &&
         stat(posix::NativePath(second).c_str(), &other) == 0 &&
         one.st_dev == other.st_dev;
}

}  // namespace toval::platform
