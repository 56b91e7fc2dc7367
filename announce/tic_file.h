// TIC control files of the file echoes: the values an announcement takes
// from one, read from any bytes within fixed bounds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/run_state.h"

namespace toval::announce {

// More description lines than this never fit into an announcement, which
// has this many slots for every line.
inline constexpr std::size_t kMaxDescLines = kAnnouncementSlots;

// Lines and bytes read of one TIC file at most; a file processor's TIC is a
// small fraction of either, so anything beyond is not read at all.
inline constexpr int kMaxTicLines = 4096;
inline constexpr std::size_t kMaxTicBytes = 1024 * 1024;

// The values kept of a TIC file, each as long as the line that holds it
// (a line is kept up to 512 bytes). Only these are kept: Path, Seenby and
// every other keyword leave nothing behind. The password is kept to be
// compared with the link's, and never shown.
struct TicFile {
  bool has_area = false, has_areadesc = false, has_file = false,
       has_long_name = false, has_replaces = false, has_crc = false,
       has_from = false, has_password = false, has_origin = false;
  std::string area, areadesc, file, long_name, replaces, crc, from, password,
      origin;
  std::vector<std::string> desc;   // every Desc line with a value, in order
  std::vector<std::string> ldesc;  // every Ldesc line, an empty one too
};

// Takes one line without its line end: the keyword (any case) up to the
// first blank or tab. For Ldesc one blank or tab behind it separates, and
// the rest is the value as it stands, trailing blanks and tabs removed
// (art and tables keep their indent); for every other keyword blanks and
// tabs separate and the value is trimmed at both ends. Of Area, Areadesc,
// File, Lfile or Fullname (the long name), Replaces, Crc, From, Pw and
// Origin the first line with a value counts; every Desc line with a value
// and every Ldesc line count, up to kMaxDescLines of each. Any other line
// changes nothing.
void ApplyTicLine(TicFile& tic, std::string_view line);

// Reads the file's lines into `tic` (cleared first). CR, LF and CR LF end
// a line and ^Z ends the file; at most kMaxTicLines lines and kMaxTicBytes
// bytes are read, and a line cut by that byte limit is dropped. Gives 0 or
// the DOS error number of the open, a read or the close.
int ReadTicFile(std::string_view path, TicFile& tic);

}  // namespace toval::announce
