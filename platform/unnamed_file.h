// Files that no other program can find before they are whole: made
// without a name where the system can, then named in one step that never
// replaces.
#pragma once

#include <string_view>

#include "platform/file.h"

namespace toval::platform {

// Creates an empty file for reading and writing in `directory` (DOS form;
// empty for the current directory) that has no name there: no program can
// find it, and it is gone without a trace when the process dies before it
// is named. Gives 0; kUnsupported where the system or its file system
// cannot make one (the caller then writes under a temporary name of its
// own); or the DOS error number.
[[nodiscard]] int CreateUnnamedFile(std::string_view directory, File& file);

// Gives the open unnamed `file` the name `path` in the directory it was
// made in, never replacing: when an entry of the name exists (any case)
// it gives 5 and the file stays unnamed; kUnsupported where the file
// system cannot link it, or the system gives no way to (the caller then
// copies it). The file stays open.
// With `listed_free` the caller vouches that no entry of the name exists in
// any spelling (its own read of the directory, under the run's lock, just
// showed none): the name is then given without a look-up, and only an
// entry of exactly that spelling made meanwhile still gives 5.
[[nodiscard]] int NameUnnamedFile(File& file, std::string_view path,
                                  bool listed_free = false);

}  // namespace toval::platform
