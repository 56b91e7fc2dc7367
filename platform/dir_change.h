// A directory's last change of its entries, as the system records it: a
// read of its names taken after this stamp still answers for every name,
// in every spelling, while the directory shows the same stamp.
#pragma once

#include <cstdint>
#include <string_view>

namespace toval::platform {

struct DirChange {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // False where the system cannot tell a later change from this one: no
  // stamp, or one in the clock's present tick (a change within the same
  // tick would keep it).
  bool known = false;
};

// The stamp of the directory `directory` (DOS form) now; taken before the
// read of its names that it is to vouch for.
DirChange DirectoryChange(std::string_view directory);

// True when `before` is known and the directory `directory` shows it
// still: no entry was made, renamed or removed there since.
bool UnchangedSince(const DirChange& before, std::string_view directory);

}  // namespace toval::platform
