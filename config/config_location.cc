#include "config/config_location.h"

#include "core/console.h"
#include "core/dos_path.h"
#include "core/run_end.h"
#include "platform/environment.h"
#include "support/text.h"

namespace toval::config {
namespace {

constexpr int kNoConfigExitCode = 10;

// The default file is missing everywhere: the run cannot start, and this is
// told in its own words rather than as a general failure.
[[noreturn]] void ReportMissingDefault() {
  console::Beep();
  console::Beep();
  console::WriteRaw("Error #1 - Config File not present!!\n\r\n");
  console::WriteLine(
      "Please be sure the file \"TOVAL.CFG\" is present in your path");
  console::WriteLine(
      "before attempting to run, or specify new config with the /c command");
  console::Complain(
      "TOVAL.CFG found neither in the current directory nor along PATH");
  throw RunEnd{kNoConfigExitCode};
}

// The PATH entries as blank-separated words.
Text SearchDirectories() {
  Text list(platform::DosPathVariable());
  for (std::size_t pos = 1; pos <= list.size(); ++pos) {
    if (list.At(pos) == ';') list.Set(pos, ' ');
  }
  return list;
}

}  // namespace

void ResolveConfigPath(const std::vector<std::string>& arguments,
                       ShortText<80>& config_path) {
  if (!arguments.empty()) {
    ApplyConfigSwitch(arguments, config_path);
    return;
  }
  if (!LocateConfig(config_path)) ReportMissingDefault();
}

void ApplyConfigSwitch(const std::vector<std::string>& arguments,
                       ShortText<80>& config_path) {
  const Text argument = text::UpperText(Text(arguments.front()));
  console::WriteLine("");
  if (!(text::LeftChars(2, argument) == "/C")) return;

  config_path = argument.view().substr(2);
  // The path is shown and kept in upper case; its directories as typed are
  // what is meant.
  ShortText<80> typed;
  typed = Text(arguments.front()).view().substr(2);
  platform::NoteTypedPath(typed.view());
  if (!LocateConfig(config_path)) {
    throw FatalEnd{"Config File not found: " + config_path,
                   dos_path::SearchProblem(Text(config_path))};
  }
}

bool LocateConfig(ShortText<80>& path) {
  const Text full(platform::FullPath(path.view()));
  if (dos_path::FileExists(full)) {
    path = full;
    return true;
  }
  // Each PATH entry is tried with the name as given, not the expanded one.
  const Text directories = SearchDirectories();
  const std::uint8_t count = text::WordCount(directories);
  for (std::uint8_t i = 1; i <= count; ++i) {
    const Text candidate =
        dos_path::Join(text::Words(i, 1, directories).view(), path.view());
    if (dos_path::FileExists(candidate)) {
      path = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace toval::config
