#include "fidonet/digest_layout.h"

#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace toval::digest_layout {
namespace {

// Fills parts of at most `room` bytes, giving each line to the sink with
// the index of its part.
class PartFiller {
 public:
  PartFiller(std::size_t room, std::size_t line_end, const LineSink& sink)
      : room_(room), line_end_(line_end), sink_(sink) {}

  // Adds a block of lines that belong together after one blank line (none
  // at a part's start), in a new part when it does not fit this one;
  // gives the part it begins in.
  std::size_t AddBlock(std::span<const std::string_view> lines) {
    return AddBlockFirst(lines, BlockCost(lines));
  }

  // Adds the last block and the totals line after it. Where the two do not
  // fit behind what the part holds but do fit a part of their own, the
  // block begins a new part, so that no part holds the totals alone when
  // it need not; gives the part the block begins in.
  std::size_t AddLastBlock(std::span<const std::string_view> lines,
                           std::string_view totals) {
    const std::size_t bytes = BlockCost(lines);
    const std::size_t with_totals = bytes + Cost("") + Cost(totals);
    if (!Empty() && !Fits(Cost("") + with_totals) && with_totals <= room_) {
      StartPart();
    }
    const std::size_t first = AddBlockFirst(lines, bytes);
    AddBlockFirst(std::span<const std::string_view>(&totals, 1), Cost(totals));
    return first;
  }

 private:
  std::size_t BlockCost(std::span<const std::string_view> lines) const {
    std::size_t bytes = 0;
    for (const std::string_view line : lines) bytes += Cost(line);
    return bytes;
  }

  // Adds a block of `bytes` after one blank line (none at a part's start),
  // in a new part when it does not fit this one; gives the part it begins
  // in.
  std::size_t AddBlockFirst(std::span<const std::string_view> lines,
                            std::size_t bytes) {
    if (parts_ == 0 || (!Empty() && !Fits(Cost("") + bytes))) StartPart();
    if (!Empty()) Add("");
    const std::size_t first = parts_ - 1;
    for (const std::string_view line : lines) Add(line);
    return first;
  }

  bool Empty() const { return lines_in_part_ == 0; }
  bool Fits(std::size_t bytes) const { return used_ + bytes <= room_; }
  // A line's bytes in the message: its text and its line end.
  std::size_t Cost(std::string_view line) const {
    return line.size() + line_end_;
  }

  void StartPart() {
    ++parts_;
    used_ = 0;
    lines_in_part_ = 0;
  }

  // Adds the line, in a new part when this one is full and holds a line.
  void Add(std::string_view line) {
    if (parts_ == 0 || (!Empty() && !Fits(Cost(line)))) StartPart();
    sink_(parts_ - 1, line);
    used_ += Cost(line);
    ++lines_in_part_;
  }

  std::size_t room_;
  std::size_t line_end_;
  const LineSink& sink_;
  std::size_t parts_ = 0;
  std::size_t used_ = 0;
  std::size_t lines_in_part_ = 0;
};

}  // namespace

std::string TotalsLine(std::size_t releases, std::int64_t bytes) {
  return std::to_string(releases) +
         (releases == 1 ? " release, " : " releases, ") +
         std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::vector<std::size_t> StreamDigest(std::size_t releases,
                                      const ReleaseAt& release_at,
                                      std::size_t room, std::size_t line_end,
                                      const LineSink& sink) {
  std::vector<std::size_t> part_of;
  if (releases == 0) return part_of;
  PartFiller filler(room, line_end, sink);
  std::int64_t bytes = 0;
  for (std::size_t r = 0; r + 1 < releases; ++r) {
    const ReleaseView release = release_at(r);
    part_of.push_back(filler.AddBlock(release.lines));
    bytes += release.bytes;
  }
  const ReleaseView last = release_at(releases - 1);
  const std::string totals = TotalsLine(releases, bytes + last.bytes);
  part_of.push_back(filler.AddLastBlock(last.lines, totals));
  return part_of;
}

DigestLayout LayOutDigest(std::span<const DigestRelease> releases,
                          std::size_t room, std::size_t line_end) {
  DigestLayout layout;
  const ReleaseAt release_at = [&](std::size_t r) {
    ReleaseView view;
    view.lines.assign(releases[r].lines.begin(), releases[r].lines.end());
    view.bytes = releases[r].bytes;
    return view;
  };
  const LineSink sink = [&](std::size_t part, std::string_view line) {
    if (part >= layout.parts.size()) layout.parts.resize(part + 1);
    layout.parts[part].emplace_back(line);
  };
  layout.part_of =
      StreamDigest(releases.size(), release_at, room, line_end, sink);
  return layout;
}

}  // namespace toval::digest_layout
