#include "fidonet/digest_layout.h"

#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace toval::digest_layout {
namespace {

// Fills parts of at most `room` bytes.
class PartFiller {
 public:
  PartFiller(std::size_t room, std::size_t line_end)
      : room_(room), line_end_(line_end) {}

  bool Empty() const { return parts_.empty() || parts_.back().empty(); }
  std::size_t Index() const { return parts_.size() - 1; }
  bool Fits(std::size_t bytes) const { return used_ + bytes <= room_; }

  void StartPart() {
    parts_.emplace_back();
    used_ = 0;
  }

  // Adds the line, in a new part when this one is full and holds a line.
  void Add(const std::string& line) {
    if (parts_.empty() || (!Empty() && !Fits(Cost(line)))) StartPart();
    parts_.back().push_back(line);
    used_ += Cost(line);
  }

  // Adds a block of lines that belong together after one blank line (none
  // at a part's start), in a new part when it does not fit this one;
  // gives the part it begins in.
  std::size_t AddBlock(std::span<const std::string> lines) {
    std::size_t bytes = 0;
    for (const std::string& line : lines) bytes += Cost(line);
    if (parts_.empty() || (!Empty() && !Fits(Cost("") + bytes))) StartPart();
    if (!Empty()) Add("");
    const std::size_t first = Index();
    for (const std::string& line : lines) Add(line);
    return first;
  }

  std::vector<std::vector<std::string>> Take() { return std::move(parts_); }

 private:
  // A line's bytes in the message: its text and its line end.
  std::size_t Cost(const std::string& line) const {
    return line.size() + line_end_;
  }

  std::size_t room_;
  std::size_t line_end_;
  std::size_t used_ = 0;
  std::vector<std::vector<std::string>> parts_;
};

}  // namespace

std::string TotalsLine(std::size_t releases, std::int64_t bytes) {
  return std::to_string(releases) +
         (releases == 1 ? " release, " : " releases, ") +
         std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

DigestLayout LayOutDigest(std::span<const DigestRelease> releases,
                          std::size_t room, std::size_t line_end) {
  DigestLayout layout;
  if (releases.empty()) return layout;
  PartFiller filler(room, line_end);
  std::int64_t bytes = 0;
  for (const DigestRelease& release : releases) {
    layout.part_of.push_back(filler.AddBlock(release.lines));
    bytes += release.bytes;
  }
  const std::string totals = TotalsLine(releases.size(), bytes);
  filler.AddBlock(std::span<const std::string>(&totals, 1));
  layout.parts = filler.Take();
  return layout;
}

}  // namespace toval::digest_layout
