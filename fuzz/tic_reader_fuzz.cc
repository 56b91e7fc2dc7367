// The TIC reader: any bytes as a TIC file, read as a run reads it, into the
// file listing and the announcement text, then into the message body. The
// first byte picks the origin line, whether the release file A.ZIP is
// there and whether the TIC starts with the From and Pw lines of the link.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "announce/tic_file.h"
#include "announce/tic_reader.h"
#include "core/run_state.h"
#include "core/version.h"
#include "fidonet/message_body.h"
#include "fuzz_support.h"

namespace {

using toval::fuzz::Require;

bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

// The link of the run, and the lines it writes into its TICs.
constexpr char kLink[] = "1:1/1 pw";
constexpr char kLinkLines[] = "From 1:1/1\r\nPw PW\r\n";

void CheckValue(bool seen, std::string_view v) {
  Require(v.size() <= 512, "value within a kept line");
  Require(v.find_first_of("\r\n\x1a") == std::string_view::npos,
          "no line end or ^Z in a value");
  if (!seen) {
    Require(v.empty(), "no value without its keyword");
    return;
  }
  Require(!v.empty() && !IsSeparator(v.front()), "value starts with text");
}

void CheckTicFile(const toval::announce::TicFile& tic) {
  CheckValue(tic.has_area, tic.area);
  CheckValue(tic.has_areadesc, tic.areadesc);
  CheckValue(tic.has_file, tic.file);
  CheckValue(tic.has_long_name, tic.long_name);
  CheckValue(tic.has_replaces, tic.replaces);
  CheckValue(tic.has_crc, tic.crc);
  CheckValue(tic.has_from, tic.from);
  CheckValue(tic.has_password, tic.password);
  CheckValue(tic.has_origin, tic.origin);
  for (const std::string& line : tic.desc) CheckValue(true, line);
  Require(tic.desc.size() <= toval::announce::kMaxDescLines &&
              tic.ldesc.size() <= toval::announce::kMaxDescLines,
          "description lines within their slots");
}

// Every line of the body is text: a CR only in a line end or the final
// blank, CR, NUL; no NUL before it; no line a control or seen-by line.
void CheckBody(const std::string& body) {
  // The size is tested first, as size() - 3 would wrap on a shorter body. The view is given its
  // length of 3 because a plain literal would end at its NUL.
  Require(body.size() >= 3 && body.compare(body.size() - 3, 3,
                                           std::string_view(" \r\0", 3)) == 0,
          "body ends in blank, CR, NUL");
  // Only the closing CR and NUL are taken off. The blank stays as the last line, so a CR found in
  // a line below is always a stray one.
  const std::string_view text(body.data(), body.size() - 2);
  Require(text.find('\0') == std::string_view::npos, "no NUL in the text");
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    // The last line has no CR LF behind it and runs to the end of the text; start then passes the
    // size and ends the loop.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    Require(line.find('\r') == std::string_view::npos, "no stray CR");
    Require(line.empty() || line.front() != '\x01', "no control line");
    Require(line.rfind("SEEN-BY:", 0) != 0, "no seen-by line");
    start = end + 2;
  }
}

void CheckAnnounced(const toval::RunState& state, bool have_origin) {
  const toval::AnnouncementText& text = state.announcement;
  const int last = text.last_line;
  Require(last >= (have_origin ? 6 : 5) && last < toval::kAnnouncementSlots,
          "last_line within the slots, every part included");
  Require(text.lines[last - (have_origin ? 1 : 0)].view() ==
              std::string("--- TOVAL v") + toval::kVersion,
          "tear line in its place");
  for (int slot = last + 1; slot < toval::kAnnouncementSlots; ++slot) {
    Require(text.lines[slot].empty(), "slots after the last empty");
  }
  Require(state.listing.row_count <= 1, "one row at most");
  Require(state.listing.long_name.empty() || state.listing.row_count == 1,
          "a long name only above its row");
  CheckBody(toval::fidonet::AnnouncementBody(state.listing, text));
}

// The inbound path comes from parent_path() and has no closing slash, so code that appends a file
// name adds the slash itself.
struct Scratch {
  std::string inbound;
  std::string tic_path;
};

const Scratch& Directories() {
  // The initializer of a static local runs once, at the first call, so standard output is
  // redirected once and not for each input.
  static const Scratch scratch = [] {
    Scratch made;
    // An empty file is written just to learn its path; its contents are replaced for each input.
    made.tic_path = toval::fuzz::WriteScratchFile("FUZZ.TIC", nullptr, 0);
    made.inbound = std::filesystem::path(made.tic_path).parent_path().string();
    // The console and the log (no LOGFILE) go to standard output; the
    // fuzzer reports on standard error.
    const int null = open("/dev/null", O_WRONLY);
    // The && keeps dup2 from being given the -1 of a failed open.
    Require(null >= 0 && dup2(null, STDOUT_FILENO) >= 0, "stdout silenced");
    return made;
  }();
  return scratch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const Scratch& scratch = Directories();
  const std::uint8_t choice = size > 0 ? data[0] : 0;
  const std::uint8_t* tic = size > 0 ? data + 1 : data;
  const std::size_t tic_size = size > 0 ? size - 1 : 0;
  std::string bytes((choice & 4) != 0 ? kLinkLines : "");
  bytes.append(reinterpret_cast<const char*>(tic), tic_size);
  toval::fuzz::WriteScratchFile(
      "FUZZ.TIC", reinterpret_cast<const std::uint8_t*>(bytes.data()),
      bytes.size());
  const std::string release = scratch.inbound + "/A.ZIP";
  if ((choice & 2) != 0) {
    toval::fuzz::WriteScratchFile(
        "A.ZIP", reinterpret_cast<const std::uint8_t*>("xxx"), 3);
  } else {
    std::filesystem::remove(release);
  }

  auto tic_file = std::make_unique<toval::announce::TicFile>();
  Require(toval::announce::ReadTicFile(scratch.tic_path, *tic_file) == 0,
          "TIC file read");
  CheckTicFile(*tic_file);

  auto state = std::make_unique<toval::RunState>();
  toval::Settings& settings = state->settings;
  settings.version = toval::kVersion;
  settings.have_origin = (choice & 1) != 0;
  settings.origin = "Fuzz BBS";
  settings.inbound_dir = scratch.inbound;
  settings.sdn_dir = scratch.inbound;
  settings.tic_links = {kLink};
  const bool announced = toval::announce::ReadTicAnnouncement(
      *state, toval::ShortText<80>(scratch.tic_path), toval::Text("FUZZ.TIC"));
  if (announced) {
    CheckAnnounced(*state, settings.have_origin);
  } else {
    Require(state->announcement.last_line == 0 && state->listing.row_count == 0,
            "nothing kept of a TIC not announced");
  }
  return 0;
}
