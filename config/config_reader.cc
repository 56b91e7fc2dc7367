#include "config/config_reader.h"

#include "config/config_check.h"
#include "config/config_keywords.h"
#include "config/config_location.h"
#include "run/console.h"
#include "run/fatal_report.h"
#include "run/run_end.h"
#include "support/text_file.h"

namespace toval::config {
namespace {

constexpr char kPlace[] = "ReadConfig";

// Lines longer than this are cut and the rest of the line skipped.
constexpr std::size_t kConfigLineCapacity = 255;

// A failed read closes the file before the run ends, so no handle is left
// behind whatever the caller does with the failure.
void FailRead(TextReader& reader, int error) {
  CloseText(reader);
  throw IoFailure{error, kPlace};
}

void ReadKeywordLines(TextReader& reader, Settings& settings) {
  int error = 0;
  while (!EndOfText(reader, error)) {
    Text line;
    error = ReadTextLine(reader, kConfigLineCapacity, line);
    if (error != 0) FailRead(reader, error);
    ApplyConfigLine(settings, line);
  }
  if (error != 0) FailRead(reader, error);
}

}  // namespace

void ReadConfig(RunState& state) {
  Settings& settings = state.settings;
  ResolveConfigPath(state);
  console::WriteLine("");
  console::WriteLine(
      ("       Reading Config File: " + settings.ConfigPath).view());

  TextReader reader;
  if (OpenText(reader, settings.ConfigPath.view()) != 0) {
    fatal_report::FatalError(
        state, "Unable to read ConfigFile: " + settings.ConfigPath);
  }
  ReadKeywordLines(reader, settings);
  CheckIo(CloseText(reader), kPlace);

  // The keyword stored the bare tag; the writers want the whole area line.
  if (settings.HaveArea) {
    settings.AreaLine = "AREA: " + settings.AreaLine;
  } else {
    settings.AreaLine.Clear();
  }
  CheckConfig(state);
}

}  // namespace toval::config
