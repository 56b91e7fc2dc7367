// The options of the command line: the two informational ones, answered
// before a run starts, --check, which reads the configuration only,
// --preview, which shows what a run would write and writes nothing, and
// --require-packet, which refuses a run that would not write a packet, and
// --require-keeptic, which refuses a run that would move the TIC files a
// file processor needs.
#pragma once

#include <string>
#include <vector>

namespace toval::usage {

enum class Request { kNone, kHelp, kVersion, kCheck, kPreview };

// The command line taken apart: every argument that begins with "-" is an
// option, wherever it stands; the others are what a run reads (the first of
// them a /C switch or any other first argument).
struct CommandLine {
  // The first of --help, --version, --check and --preview that the
  // options hold.
  Request request = Request::kNone;
  bool require_packet = false;   // --require-packet
  bool require_keeptic = false;  // --require-keeptic
  // The first option that is none of these, empty when there is none.
  std::string unknown;
  std::vector<std::string> rest;  // the arguments that are no option
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The request of ParseCommandLine: kHelp for "--help", kVersion for
// "--version", kCheck for "--check", kPreview for "--preview", whichever
// comes first; kNone for every other command line, which then runs as
// usual (or ends for an unknown option).
Request RequestOf(const std::vector<std::string>& arguments);

// Writes the line on standard error that names an unknown option and
// points to --help, and ends the run with 100, before anything is read or
// written.
[[noreturn]] void RefuseUnknownOption(const std::string& option);

// The console lines that answer `request`, each ended by CR LF: the usage
// text, or the one version line. Empty for kNone, kCheck and kPreview.
std::string AnswerText(Request request);

// Writes the answer to the request that `arguments` make and gives true;
// gives false and writes nothing when they make none or ask for --check or
// --preview. Reads
// and touches no file. A failed write to standard output ends the run with 101.
bool AnswerRequest(const std::vector<std::string>& arguments);

}  // namespace toval::usage
