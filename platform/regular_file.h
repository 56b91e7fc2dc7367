// Opening a file that came from outside (the inbound, the network) for
// reading, so that its entry cannot turn the read into something else: a
// link to a file only this user may read, or a FIFO or device that blocks.
#pragma once

#include <string_view>

#include "platform/file.h"

namespace toval::platform {

// Opens the existing file `path` (DOS form) for reading when its entry is
// itself a regular file: a link is not followed, and nothing waits for the
// other end of a FIFO. Gives 0; 2 or 3 when it is missing; 5 when the
// entry is a link, a directory, a FIFO, a device or anything else but a
// regular file; or the DOS error number of the open.
int OpenRegularFile(std::string_view path, File& file);

}  // namespace toval::platform
