// TIC control files of the file echoes: the values an announcement takes
// from one, read from any bytes within fixed bounds.
#pragma once

#include <array>
#include <string_view>

#include "core/run_state.h"

namespace toval::announce {

// More Ldesc lines than this never fit into an announcement: the subject,
// the Desc line, the empty line and the file echo line, then the empty line
// and the tear line take the other slots.
inline constexpr int kMaxLdescLines = kAnnouncementSlots - 6;

// Lines and bytes read of one TIC file at most; a file processor's TIC is a
// small fraction of either, so anything beyond is not read at all.
inline constexpr int kMaxTicLines = 4096;
inline constexpr std::size_t kMaxTicBytes = 1024 * 1024;

// The values kept of a TIC file, each cut to 80 characters. Only these are
// kept: Pw, Path, Seenby and every other keyword leave nothing behind.
struct TicFile {
  bool has_area = false, has_areadesc = false, has_file = false,
       has_desc = false, has_replaces = false, has_crc = false;
  ShortText<80> area, areadesc, file, desc, replaces, crc;
  std::array<ShortText<80>, kMaxLdescLines> ldesc;
  int ldesc_count = 0;
};

// Takes one line without its line end: the keyword (any case) up to the
// first blank or tab, then blanks and tabs, then the value, trailing blanks
// and tabs removed. Of Area, Areadesc, File, Desc, Replaces and Crc the
// first line with a value counts; every Ldesc line counts, an empty one
// too, up to kMaxLdescLines. Any other line changes nothing.
void ApplyTicLine(TicFile& tic, std::string_view line);

// Reads the file's lines into `tic` (cleared first). CR, LF and CR LF end
// a line and ^Z ends the file; at most kMaxTicLines lines and kMaxTicBytes
// bytes are read, and a line cut by that byte limit is dropped. Gives 0 or
// the DOS error number of the open, a read or the close.
int ReadTicFile(std::string_view path, TicFile& tic);

}  // namespace toval::announce
