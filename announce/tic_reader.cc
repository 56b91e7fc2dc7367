#include "announce/tic_reader.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "announce/announcement_text.h"
#include "announce/file_listing.h"
#include "announce/not_announced.h"
#include "announce/tic_file.h"
#include "announce/tic_link.h"
#include "announce/tic_release.h"
#include "announce/tic_text.h"
#include "core/console.h"
#include "platform/dir_search.h"
#include "platform/dos_error.h"
#include "support/ascii.h"
#include "support/crc32.h"
#include "support/fido_address.h"
#include "support/text.h"

namespace toval::announce {
namespace {

// Why the TIC file cannot be announced as it reads; empty when it can.
Text ProblemOf(const TicFile& tic) {
  if (!tic.has_area) return "no Area line";
  if (!tic.has_file) return "no File line";
  if (!IsReleaseName(tic.file)) return "File is not a plain file name";
  return Text();
}

// Why the file processor will not take the TIC file; empty when it will.
Text LinkProblemOf(const Settings& settings, const TicFile& tic) {
  switch (VerdictOf(settings, tic)) {
    case LinkVerdict::kTaken:
      break;
    case LinkVerdict::kUnknownLink:
      return "unknown link";
    case LinkVerdict::kWrongPassword:
      return "wrong password";
    case LinkVerdict::kAreaNotCarried:
      return "area not carried";
  }
  return Text();
}

// Why the release file found at `path` cannot be announced; empty when its
// CRC-32 matches the one the TIC file gives, or the TIC file gives none.
Text CrcProblemOf(const TicFile& tic, const std::string& path,
                  const Text& name) {
  if (!tic.has_crc) return Text();
  std::uint32_t expected = 0;
  if (!crc32::ParseHex(tic.crc, expected)) return "Crc is not a CRC-32";
  std::uint32_t actual = 0;
  const int read = FileCrc32(path, actual);
  if (read == platform::kNotRegularFile) {
    return name + " is not a regular file";
  }
  if (read != platform::kOk) {
    return name + " cannot be read";
  }
  if (actual != expected) return "CRC-32 of " + name + " does not match";
  return Text();
}

// The long name when it is a plain file name, else empty: an unusable
// long name leaves the release its File name.
std::string_view LongNameOf(const TicFile& tic) {
  if (!tic.has_long_name || !IsReleaseName(tic.long_name)) return {};
  return tic.long_name;
}

// The release's name as the announcement shows it: the long name, else
// the File name.
std::string_view ShownNameOf(const TicFile& tic) {
  const std::string_view long_name = LongNameOf(tic);
  return long_name.empty() ? std::string_view(tic.file) : long_name;
}

// `name` as the file found is spelled when that is the file's name.
Text AsFound(std::string_view name, const platform::DirEntry& entry) {
  return Text(ascii::SameIgnoringCase(entry.name, name) ? entry.name : name);
}

// The row of the file found and, for a name too long for the row's name
// field, the line of its own above it; the row then names the 8.3 File
// name, or leaves the field blank where there is none.
void ListFile(const TicFile& tic, const platform::DirEntry& entry,
              FileListing& listing) {
  const std::string_view shown = ShownNameOf(tic);
  Text row_name = AsFound(shown, entry);
  if (shown.size() > kListingNameColumns) {
    listing.long_name = row_name;
    row_name =
        platform::IsDosName(tic.file) ? AsFound(tic.file, entry) : Text();
  }
  listing.row_count = 1;
  listing.rows[1] = ListingRow(row_name, entry.size);
  listing.first_file = AsFound(shown, entry).str();
  listing.bytes = entry.size;
}

// True when the text the announcement shows is UTF-8: valid throughout,
// with a character of more than one byte somewhere.
bool IsUtf8Tic(const TicFile& tic) {
  bool multi_byte = false;
  const auto valid = [&](std::string_view text) {
    multi_byte = multi_byte || HasMultiByte(text);
    return IsValidUtf8(text);
  };
  const std::string_view singles[] = {tic.area, tic.areadesc, tic.file,
                                      LongNameOf(tic), tic.replaces};
  for (const std::string_view text : singles) {
    if (!valid(text)) return false;
  }
  for (const auto* lines : {&tic.desc, &tic.ldesc}) {
    for (const std::string& line : *lines) {
      if (!valid(line)) return false;
    }
  }
  return multi_byte;
}

// The subject: the first Desc line, else the first Ldesc line with text,
// else the release's name.
Text SubjectOf(const TicFile& tic, bool utf8) {
  std::string subject;
  if (!tic.desc.empty()) subject = SubjectText(tic.desc.front(), utf8);
  for (std::size_t i = 0; subject.empty() && i < tic.ldesc.size(); ++i) {
    subject = SubjectText(tic.ldesc[i], utf8);
  }
  if (subject.empty()) subject = SubjectText(ShownNameOf(tic), utf8);
  return WithoutControlBytes(Text(subject));
}

// Appends the lines of `line`, tabs expanded and wrapped, mended so that
// they stay text.
void AddWrapped(std::vector<Text>& lines, std::string_view line, bool utf8) {
  for (const std::string& piece : WrapLine(ExpandTabs(line, utf8), utf8)) {
    lines.push_back(WithoutControlBytes(Text(piece)));
  }
}

// The lines below the description: an empty line, the file echo, who
// hatched it and what it replaces.
std::vector<Text> TailOf(const TicFile& tic, bool utf8) {
  std::vector<Text> tail{Text()};
  std::string echo = "File echo: " + tic.area;
  if (tic.has_areadesc) echo += " - " + tic.areadesc;
  AddWrapped(tail, echo, utf8);
  fido_address::Address origin;
  if (tic.has_origin && fido_address::Parse(tic.origin, origin)) {
    tail.push_back(Text("Hatched at: " + tic.origin));
  }
  if (tic.has_replaces) AddWrapped(tail, "Replaces: " + tic.replaces, utf8);
  return tail;
}

// The description (the Ldesc lines, else the Desc lines, else the
// release's name) as far as it fits above the tail, then the tail and the
// closing lines.
void BuildText(const Settings& settings, const TicFile& tic,
               AnnouncementText& text) {
  const bool utf8 = IsUtf8Tic(tic);
  const std::vector<Text> tail = TailOf(tic, utf8);
  const int last_description_slot =
      LastTextSlot(settings.have_origin) - static_cast<int>(tail.size());
  std::vector<std::string> source = tic.ldesc.empty() ? tic.desc : tic.ldesc;
  if (source.empty()) source.emplace_back(ShownNameOf(tic));
  std::vector<Text> description;
  for (const std::string& line : source) {
    if (static_cast<int>(description.size()) >= last_description_slot) break;
    AddWrapped(description, line, utf8);
  }
  for (const Text& line : description) {
    if (text.last_line >= last_description_slot) break;
    AddLine(text, line);
  }
  for (const Text& line : tail) AddLine(text, line);
  FinishAnnouncement(settings, text);
  text.lines[0] = SubjectOf(tic, utf8);
  text.utf8 = utf8;
}

}  // namespace

bool ReadTicAnnouncement(RunState& state, const Text& tic_path,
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
  if (problem.empty()) problem = LinkProblemOf(state.settings, *tic);
  platform::DirEntry entry;
  std::string path;
  const bool found = problem.empty() &&
                     FindReleaseFile(state.settings, state.listings, tic->file,
                                     LongNameOf(*tic), entry, path);
  if (found) problem = CrcProblemOf(*tic, path, Text(entry.name));
  if (!problem.empty()) {
    ReportNotAnnounced(state, tic_path, tic_name, problem);
    return false;
  }

  state.listing.file_echo = tic->area;
  if (found) ListFile(*tic, entry, state.listing);
  BuildText(state.settings, *tic, state.announcement);
  return true;
}

}  // namespace toval::announce
