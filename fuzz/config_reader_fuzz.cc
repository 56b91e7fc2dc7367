// The configuration reader: any bytes as TOVAL.CFG, read line by line as
// the reader does and applied to the settings.
#include <cstddef>
#include <cstdint>

#include "config/config_keywords.h"
#include "core/run_state.h"
#include "core/text_file.h"
#include "fuzz_support.h"

namespace {

using toval::fuzz::Require;

constexpr std::size_t kLineCapacity = 255;

// N is deduced, so a field of any declared size can be passed, while the limit checked is the
// caller's `capacity`.
template <std::size_t N>
void RequireFits(const toval::ShortText<N>& text, std::size_t capacity) {
  Require(text.size() <= capacity, "settings text within its capacity");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string path =
      toval::fuzz::WriteScratchFile("FUZZ.CFG", data, size);
  toval::text_file::TextReader reader;
  Require(toval::text_file::OpenText(reader, path) == 0, "scratch file opened");
  toval::Settings settings;
  int error = 0;
  std::size_t lines = 0;
  // `error` is looked at only after the loop, so that an end caused by a failure is not taken for
  // a plain end of text.
  while (!toval::text_file::EndOfText(reader, error)) {
    toval::Text line;
    Require(toval::text_file::ReadTextLine(reader, kLineCapacity, line) == 0,
            "line read");
    Require(line.size() <= kLineCapacity, "line within its capacity");
    Require(line.view().find('\r') == std::string_view::npos,
            "no CR inside a line");
    Require(line.view().find('\n') == std::string_view::npos,
            "no LF inside a line");
    Require(line.view().find('\x1a') == std::string_view::npos,
            "no ^Z inside a line");
    // Each line must use up at least one byte: three bytes give at most three lines, an empty file
    // none. A reader that stopped advancing would fail here instead of looping forever.
    Require(++lines <= size, "no more lines than bytes");
    // All lines go into the same settings, so a later line meets what earlier ones left; the
    // capacities are checked once, on the final state.
    toval::config::ApplyConfigLine(settings, line);
  }
  Require(error == 0, "end of text found without error");
  Require(toval::text_file::CloseText(reader) == 0, "closed");
  RequireFits(settings.sysop_name, 80);
  RequireFits(settings.output_dir, 80);
  RequireFits(settings.log_file, 80);
  RequireFits(settings.area_line, 80);
  RequireFits(settings.origin, 80);
  RequireFits(settings.inbound_dir, 80);
  RequireFits(settings.sdn_dir, 80);
  return 0;
}
