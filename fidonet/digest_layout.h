// The text of a digest: the releases of one area in one run, one after the
// other, and the parts it is split into when it is longer than a message
// may be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace toval::digest_layout {

// One release's text as its own announcement holds it between the header
// and the closing lines, and the sizes of its files that are there.
struct DigestRelease {
  std::vector<std::string> lines;
  std::int64_t bytes = 0;
  bool utf8 = false;  // the text is UTF-8, else code page 437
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
// line is never split (a line longer than `room` has a part of its own).
// Where the totals line does not fit behind the last release, that release
// begins the last part with it, if the two fit one part. No releases: no
// part.
DigestLayout LayOutDigest(std::span<const DigestRelease> releases,
                          std::size_t room, std::size_t line_end = 1);

// A release as StreamDigest reads it: its lines (kept where the caller
// keeps them, valid until the next call) and the sizes of its files.
struct ReleaseView {
  std::vector<std::string_view> lines;
  std::int64_t bytes = 0;
  bool utf8 = false;  // the text is UTF-8, else code page 437
};
using ReleaseAt = std::function<ReleaseView(std::size_t release)>;
// Takes each line of the layout in order, with the index of its part.
using LineSink = std::function<void(std::size_t part, std::string_view line)>;

// The layout of LayOutDigest for `releases` releases read through
// `release_at`, handed line by line to `sink` instead of kept, so that a
// caller may keep the releases' text in any form and the parts one at a
// time. Gives each release's part (DigestLayout::part_of).
std::vector<std::size_t> StreamDigest(std::size_t releases,
                                      const ReleaseAt& release_at,
                                      std::size_t room, std::size_t line_end,
                                      const LineSink& sink);

}  // namespace toval::digest_layout
