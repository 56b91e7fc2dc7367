#include "platform/dir_change.h"

namespace toval::platform {

// Names are found without regard to case by the system itself here, and
// every name is asked for as it is given: no stamp is needed.
DirChange DirectoryChange(std::string_view) { return {}; }

bool UnchangedSince(const DirChange&, std::string_view) { return false; }

}  // namespace toval::platform
