#include "config/config_reader.h"

#include <string>

#include "config/config_check.h"
#include "config/config_keywords.h"
#include "config/config_location.h"
#include "config/verified_mark.h"
#include "core/console.h"
#include "core/run_end.h"
#include "core/text_file.h"
#include "platform/dos_error.h"

namespace toval::config {
namespace {

constexpr char kPlace[] = "ReadConfig";

// Lines longer than this are cut and the rest of the line skipped.
constexpr std::size_t kConfigLineCapacity = 255;

// A failed read closes the file before the run ends, so no handle is left
// behind whatever the caller does with the failure.
void FailRead(text_file::TextReader& reader, int error) {
  text_file::CloseText(reader);
  throw IoFailure{error, kPlace};
}

// The note may end the run (a console that takes no more): the file is
// closed first, as after a failed read.
void TellNote(text_file::TextReader& reader, const LineNote& note,
              std::uint32_t number, const LineEffect& effect) {
  try {
    note(number, effect);
  } catch (...) {
    text_file::CloseText(reader);
    throw;
  }
}

void ReadKeywordLines(text_file::TextReader& reader, Settings& settings,
                      const LineNote& note) {
  int error = 0;
  std::uint32_t number = 0;
  while (!text_file::EndOfText(reader, error)) {
    Text line;
    error = text_file::ReadTextLine(reader, kConfigLineCapacity, line);
    if (error != 0) FailRead(reader, error);
    const LineEffect effect = ApplyConfigLine(settings, line);
    ++number;
    if (note) TellNote(reader, note, number, effect);
  }
  if (error != 0) FailRead(reader, error);
}

}  // namespace

void ReadConfigFile(const std::vector<std::string>& arguments,
                    Settings& settings, const LineNote& note) {
  ResolveConfigPath(arguments, settings.config_path);
  // The empty line and the reading line in one write.
  console::WriteRaw(
      "\r\n" +
      std::string(
          ("       Reading Config File: " + settings.config_path).view()) +
      "\r\n");

  text_file::TextReader reader;
  if (const int opened =
          text_file::OpenText(reader, settings.config_path.view());
      opened != 0) {
    throw FatalEnd{"Unable to read ConfigFile: " + settings.config_path,
                   platform::ErrorTextFor(opened)};
  }
  // The verified mark is taken from the file the values come from.
  settings.config_verified = HoldsVerifiedMark(reader.file);
  ReadKeywordLines(reader, settings, note);
  CheckIo(text_file::CloseText(reader), kPlace);

  // The keyword stored the bare tag; the writers want the whole area line.
  if (settings.have_area) {
    settings.area_line = "AREA: " + settings.area_line;
  } else {
    settings.area_line.Clear();
  }
}

}  // namespace toval::config
