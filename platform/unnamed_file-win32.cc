#include "platform/dos_error.h"
#include "platform/unnamed_file.h"

namespace toval::platform {

// A file cannot be made without a name here: the callers write under a
// temporary name of their own.
int CreateUnnamedFile(std::string_view, File&) { return kUnsupported; }

int NameUnnamedFile(File& file, std::string_view, bool) {
  return file.is_open() ? kAccessDenied : kFileNotOpen;
}

}  // namespace toval::platform
