#include "announce/tic_reader.h"

#include <memory>

#include "announce/announcement_text.h"
#include "announce/file_listing.h"
#include "announce/not_announced.h"
#include "announce/tic_file.h"
#include "announce/tic_release.h"
#include "platform/dos_error.h"
#include "support/crc32.h"
#include "support/text.h"

namespace toval::announce {
namespace {

// Why the TIC file cannot be announced as it reads; empty when it can.
Text ProblemOf(const TicFile& tic) {
  if (!tic.has_area) return "no Area line";
  if (!tic.has_file) return "no File line";
  if (!IsReleaseName(tic.file)) return "File is not an 8.3 name";
  return Text();
}

// Why the release file found at `path` cannot be announced; empty when its
// CRC-32 matches the one the TIC file gives, or the TIC file gives none.
Text CrcProblemOf(const TicFile& tic, const Text& path, const Text& name) {
  if (!tic.has_crc) return Text();
  std::uint32_t expected = 0;
  if (!crc32::ParseHex(tic.crc.view(), expected)) {
    return "Crc is not a CRC-32";
  }
  std::uint32_t actual = 0;
  const int read = FileCrc32(path.view(), actual);
  if (read == platform::kNotRegularFile) {
    return name + " is not a regular file";
  }
  if (read != platform::kOk) {
    return name + " cannot be read";
  }
  if (actual != expected) return "CRC-32 of " + name + " does not match";
  return Text();
}

// The Desc line (the file name without one), the Ldesc lines that fit,
// an empty line, the file echo line and the Replaces line, then the
// closing lines. Every line is mended so that it stays text.
void BuildText(const Settings& settings, const TicFile& tic,
               AnnouncementText& text) {
  const int tail = tic.has_replaces ? 3 : 2;
  const int last_ldesc_slot = LastTextSlot(settings.have_origin) - tail;
  AddLine(text, WithoutControlBytes(tic.has_desc ? tic.desc : tic.file));
  for (int i = 0; i < tic.ldesc_count && text.last_line < last_ldesc_slot;
       ++i) {
    AddLine(text, WithoutControlBytes(tic.ldesc[static_cast<std::size_t>(i)]));
  }
  AddLine(text, Text());
  Text echo = "File echo: " + tic.area;
  if (tic.has_areadesc) echo = echo + " - " + tic.areadesc;
  AddLine(text, WithoutControlBytes(echo));
  if (tic.has_replaces) {
    AddLine(text, WithoutControlBytes("Replaces: " + tic.replaces));
  }
  FinishAnnouncement(settings, text);
}

}  // namespace

bool ReadTicAnnouncement(RunState& state, const ShortText<80>& tic_path,
                         const Text& tic_name) {
  const auto tic = std::make_unique<TicFile>();
  Text problem;
  const int read = ReadTicFile(tic_path.view(), *tic);
  if (read == platform::kNotRegularFile) {
    problem = "not a regular file";
  } else if (read != platform::kOk) {
    problem = "cannot be read";
  } else {
    problem = ProblemOf(*tic);
  }
  platform::DirEntry entry;
  Text path;
  const bool found = problem.empty() &&
                     FindReleaseFile(state.settings, tic->file, entry, path);
  if (found) problem = CrcProblemOf(*tic, path, Text(entry.name));
  if (!problem.empty()) {
    ReportNotAnnounced(state, tic_path, tic_name, problem);
    return false;
  }

  if (found) {
    state.listing.row_count = 1;
    state.listing.rows[1] = ListingRow(Text(entry.name), entry.size);
  }
  BuildText(state.settings, *tic, state.announcement);
  return true;
}

}  // namespace toval::announce
