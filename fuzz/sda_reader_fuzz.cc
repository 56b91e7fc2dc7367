// The SDA reader: any bytes as a description file, read into the
// announcement text. The first byte picks the origin and the address.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "announce/sda_reader.h"
#include "core/run_state.h"
#include "core/version.h"
#include "fuzz_support.h"

namespace {

using toval::fuzz::Require;

void CheckText(const toval::AnnouncementText& text, bool have_origin) {
  const int last = text.last_line;
  // Must come first, since the checks below index back from `last`. The minimum keeps slot 0 for
  // the subject: with an origin, last = 3 puts the empty line in slot 1, the tear line in 2 and
  // the origin in 3.
  Require(last >= (have_origin ? 3 : 2) && last < toval::kAnnouncementSlots,
          "last_line within the slots, closing lines included");
  const std::string tear = std::string("--- TOVAL v") + toval::kVersion;
  if (have_origin) {
    // rfind from position 0 tests for a prefix only; the address after the parenthesis is not
    // compared.
    Require(text.lines[last].view().rfind(" * Origin: Fuzz BBS (", 0) == 0,
            "origin line last");
    Require(text.lines[last - 1].view() == tear, "tear line before it");
    Require(text.lines[last - 2].empty(), "empty line before the tear");
  } else {
    Require(text.lines[last].view() == tear, "tear line last");
    Require(text.lines[last - 1].empty(), "empty line before the tear");
  }
  for (int slot = 0; slot < toval::kAnnouncementSlots; ++slot) {
    const std::string_view line = text.lines[slot].view();
    Require(line.size() <= 80, "line within 80");
    Require(line.find('\r') == std::string_view::npos, "no CR in a line");
    Require(line.find('\x1a') == std::string_view::npos, "no ^Z in a line");
    if (slot > last) Require(line.empty(), "slots after the last empty");
  }
  const std::string_view subject = text.lines[0].view();
  // The empty case is tested first because front() and back() need at least one character.
  Require(subject.empty() || (subject.front() != ' ' && subject.back() != ' '),
          "subject trimmed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  // An empty input acts as choice 0 with an empty description file.
  const std::uint8_t choice = size > 0 ? data[0] : 0;
  const std::string path = toval::fuzz::WriteScratchFile(
      "FUZZ.SDA", size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0);
  // A new state for each input, so no slot filled by an earlier one can reach CheckText.
  auto state = std::make_unique<toval::RunState>();
  toval::Settings& settings = state->settings;
  settings.version = toval::kVersion;
  settings.have_origin = (choice & 1) != 0;
  settings.origin = "Fuzz BBS";
  settings.net = static_cast<std::int16_t>((choice & 2) ? -1 : 170);
  // The bits left over give nodes 0 to 63: a first byte of 7 means origin on, net -1, node 1.
  settings.node = static_cast<std::int16_t>(choice >> 2);
  toval::announce::ReadAnnouncement(state->settings, state->announcement,
                                    toval::ShortText<80>(path));
  CheckText(state->announcement, settings.have_origin);
  return 0;
}
