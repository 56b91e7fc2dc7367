// The options of the command line: the two informational ones, answered
// before a run starts, and --check, which reads the configuration only.
#pragma once

#include <string>
#include <vector>

namespace toval::usage {

enum class Request { kNone, kHelp, kVersion, kCheck };

// kHelp when the first argument is exactly "--help", kVersion when it is
// exactly "--version", kCheck when it is exactly "--check"; kNone for every
// other command line (a /C switch, any other argument, no argument), which
// then runs as usual.
Request RequestOf(const std::vector<std::string>& arguments);

// The console lines that answer `request`, each ended by CR LF: the usage
// text, or the one version line. Empty for kNone and kCheck.
std::string AnswerText(Request request);

// Writes the answer to the request that `arguments` make and gives true;
// gives false and writes nothing when they make none or ask for --check. Reads
// and touches no file. A failed write to standard output ends the run with 101.
bool AnswerRequest(const std::vector<std::string>& arguments);

}  // namespace toval::usage
