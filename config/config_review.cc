#include "config/config_review.h"

#include <string>
#include <vector>

#include "config/config_check.h"
#include "config/config_reader.h"
#include "core/console.h"
#include "core/run_end.h"
#include "support/text.h"

namespace toval::config {
namespace {

constexpr int kFailedExitCode = 100;
constexpr char kIndent[] = "       ";

// Built by appending: GCC 12 warns of an overlap that cannot happen in
// `"\"" + text.str()` when it inlines the insert at the front (-Wrestrict).
std::string Quoted(const Text& text) {
  std::string quoted = "\"";
  quoted += text.view();
  quoted += '"';
  return quoted;
}

std::string Keyword(const LineEffect& effect) {
  return std::string(effect.keyword);
}

// What the keyword stored, as the run will use it.
std::string StoredValue(const LineEffect& effect) {
  switch (effect.kind) {
    case ValueKind::kNone:
      return Keyword(effect) + " is set";
    case ValueKind::kNumber:
      return Keyword(effect) + " = " + text::IntText(effect.number).str();
    case ValueKind::kText:
      return Keyword(effect) + " = " + Quoted(effect.text);
  }
  return std::string();
}

std::string Warning(const LineEffect& effect) {
  switch (effect.outcome) {
    case LineOutcome::kNotANumber:
      return Keyword(effect) + " " + Quoted(effect.written) +
             " is no number, 0 taken";
    case LineOutcome::kUnknownKeyword:
      return Quoted(effect.written) + " is no keyword, line ignored";
    case LineOutcome::kTabBesideKeyword:
      return "a tab beside " + Keyword(effect) + ", line ignored (use blanks)";
    case LineOutcome::kBlanksAfterKeyword:
      return "blanks behind " + Keyword(effect) + ", line ignored";
    default:
      return std::string();
  }
}

void PrintVerdict(const std::vector<CheckFailure>& failed) {
  console::WriteLine(
      std::string(kIndent) +
      "Checking every value, whatever the verified mark says.....");
  for (const CheckFailure& failure : failed) {
    console::WriteLine(std::string(kIndent) + "Fails: " + failure.message +
                       " (" + failure.detail + ")");
  }
  if (failed.empty()) {
    console::WriteLine(std::string(kIndent) + "Config File passes the check.");
  } else {
    console::WriteLine(std::string(kIndent) + "Config File fails the check.");
  }
}

}  // namespace

std::string ReviewLine(std::uint32_t number, const LineEffect& effect) {
  std::string shown;
  switch (effect.outcome) {
    case LineOutcome::kBlank:
    case LineOutcome::kComment:
      return std::string();
    case LineOutcome::kStored:
      shown = StoredValue(effect);
      break;
    default:
      shown = "Warning: " + Warning(effect);
      break;
  }
  return std::string(kIndent) + "Line " + std::to_string(number) + ": " + shown;
}

void ReviewConfig(const std::vector<std::string>& arguments,
                  Settings& settings) {
  ReadConfigFile(arguments, settings,
                 [](std::uint32_t number, const LineEffect& effect) {
                   const std::string line = ReviewLine(number, effect);
                   if (!line.empty()) console::WriteLine(line);
                 });
  const std::vector<CheckFailure> failed = FailedChecks(settings);
  PrintVerdict(failed);
  if (!failed.empty()) throw RunEnd{kFailedExitCode};
}

}  // namespace toval::config
