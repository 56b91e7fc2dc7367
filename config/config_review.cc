#include "config/config_review.h"

#include <string>
#include <vector>

#include "config/config_check.h"
#include "config/config_reader.h"
#include "core/console.h"
#include "core/dos_path.h"
#include "core/run_end.h"
#include "platform/dir_search.h"
#include "platform/dos_error.h"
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

// Makes an owned string of the view, so that the callers can join text to it with +.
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
    case ValueKind::kRule:
      return Keyword(effect) + " " + effect.text.str();
  }
  return std::string();
}

// ReviewLine calls this only for outcomes other than blank, comment and stored, so the empty
// default is not reached for the outcomes now defined.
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

// The DOS error number of a search of the directory `dir` for `pattern`;
// 0 when it can be read or does not exist (another check names a missing
// one). A path longer than a search takes cannot be searched at all.
int ListingError(const Text& dir, const char* pattern) {
  const Text path = dos_path::Join(dir.view(), pattern);
  if (path.size() > platform::kMaxSearchPath) return platform::kPathNotFound;
  platform::DirSearch search;
  platform::DirEntry entry;
  platform::FindFirst(path.view(), platform::kAttrArchive, search, entry);
  return search.error;
}

// True when names can be looked up in `dir`: a search for "." alone is
// answered without listing it.
bool CanEnter(const platform::RunListings& listings, const Text& dir) {
  platform::DirSearch search;
  platform::DirEntry entry;
  return listings.FindFirst(dos_path::Join(dir.view(), ".").view(),
                            platform::kAttrDirectory, search, entry);
}

// The keyword, its value and the system's words for `error`, as the
// other checks give their reasons.
std::string ListingDetail(const char* keyword, const Text& dir,
                          const char* pattern, int error) {
  const Text path = dos_path::Join(dir.view(), pattern);
  const std::string why = path.size() > platform::kMaxSearchPath
                              ? "longer than a search can take"
                              : platform::ErrorTextFor(error);
  return std::string(keyword) + " \"" + dir.str() + "\": " + why;
}

// The run lists INBOUND, and SDN_DIR when it can; an SDN_DIR that can be
// entered but not listed answers only the exact names of release files.
void ReviewListings(const Settings& settings,
                    const platform::RunListings& listings,
                    std::vector<std::string>& notes,
                    std::vector<CheckFailure>& failed) {
  const int inbound = ListingError(settings.inbound_dir, "*.SDA");
  if (inbound != platform::kOk) {
    failed.push_back(
        {"INBOUND cannot be read by this user",
         ListingDetail("INBOUND", settings.inbound_dir, "*.SDA", inbound)});
  }
  const int sdn = ListingError(settings.sdn_dir, "*.*");
  if (sdn == platform::kOk) return;
  if (sdn == platform::kAccessDenied && CanEnter(listings, settings.sdn_dir)) {
    notes.emplace_back(
        "SDN_DIR cannot be listed (error 5), only files of exact names found");
    return;
  }
  failed.push_back({"SDN_DIR cannot be read by this user",
                    ListingDetail("SDN_DIR", settings.sdn_dir, "*.*", sdn)});
}

void PrintVerdict(const std::vector<std::string>& notes,
                  const std::vector<CheckFailure>& failed) {
  console::WriteLine(
      std::string(kIndent) +
      "Checking every value, whatever the verified mark says.....");
  for (const std::string& note : notes) {
    console::WriteLine(std::string(kIndent) + "Note: " + note);
  }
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
    // A newly added outcome would land here and print a bare "Warning: " until Warning gets a text
    // for it.
    default:
      shown = "Warning: " + Warning(effect);
      break;
  }
  return std::string(kIndent) + "Line " + std::to_string(number) + ": " + shown;
}

void ReviewConfig(const std::vector<std::string>& arguments, Settings& settings,
                  const platform::RunListings& listings) {
  ReadConfigFile(arguments, settings,
                 [](std::uint32_t number, const LineEffect& effect) {
                   const std::string line = ReviewLine(number, effect);
                   if (!line.empty()) console::WriteLine(line);
                 });
  std::vector<std::string> notes;
  std::vector<CheckFailure> failed = FailedChecks(settings);
  ReviewListings(settings, listings, notes, failed);
  PrintVerdict(notes, failed);
  if (!failed.empty()) throw RunEnd{kFailedExitCode};
}

void CheckForPreview(const Settings& settings,
                     const platform::RunListings& listings) {
  std::vector<std::string> notes;
  std::vector<CheckFailure> failed = FailedChecks(settings);
  ReviewListings(settings, listings, notes, failed);
  if (failed.empty()) return;
  PrintVerdict(notes, failed);
  throw RunEnd{kFailedExitCode};
}

}  // namespace toval::config
