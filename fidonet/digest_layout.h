// The text of a digest: the releases of one area in one run, one after the
// other, and the parts it is split into when it is longer than a message
// may be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace toval::digest_layout {

// One release's text as its own announcement holds it between the header
// and the closing lines, and the sizes of its files that are there.
struct DigestRelease {
  std::vector<std::string> lines;
  std::int64_t bytes = 0;
};

struct DigestLayout {
  // Each part's text lines, in order; the last ends with the totals line.
  std::vector<std::vector<std::string>> parts;
  // For each release, the index of the part its text begins in.
  std::vector<std::size_t> part_of;
};

// "N releases, B bytes" (singular for one), the digest's last line.
std::string TotalsLine(std::size_t releases, std::int64_t bytes);

// The releases in order, one blank line between two and before the totals
// line, in parts of at most `room` bytes each (a line counts its bytes and
// its line end of `line_end` bytes). A part ends between releases; a release
// longer than a part begins a part of its own and is split between its lines; a
// line is never split (a line longer than `room` has a part of its own). No
// releases: no part.
DigestLayout LayOutDigest(std::span<const DigestRelease> releases,
                          std::size_t room, std::size_t line_end = 1);

}  // namespace toval::digest_layout
