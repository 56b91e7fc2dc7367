/*
 * Words a DOS number, with the system's own text when the last remembered failure gave that number
 * and fixed text otherwise.
 */
#include "platform/dos_error.h"

#include <string>

namespace toval::platform {

std::string ErrorTextFor(int dos_error) {
  if (dos_error == kOk) return std::string();
  // After an open refused as 5, asking for 5 gives the system's text; once a later failure is
  // noted as 2, it gives "access denied".
  if (dos_error == LastNotedDosError()) {
    std::string text = LastErrorText();
    if (!text.empty()) return text;
  }
  switch (dos_error) {
    case kFileNotFound:
      return "file not found";
    case kPathNotFound:
      return "path not found";
    case kTooManyOpenFiles:
      return "too many open files";
    case kAccessDenied:
      return "access denied";
    case kDiskReadError:
      return "disk read error";
    case kDiskWriteError:
      return "disk write error";
    case kFileNotOpen:
      return "file not open";
    case kFileNotOpenForOutput:
      return "file not open for output";
    default:
      return "error " + std::to_string(dos_error);
  }
}

}  // namespace toval::platform
