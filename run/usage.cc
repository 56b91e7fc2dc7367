/*
 * Turns the argument list into a request and flags, and answers the help and version requests with
 * text built in memory. Parsing goes through the whole list and reports nothing: an unknown option
 * is only kept in the result, and it ends the run once it is passed to RefuseUnknownOption. The
 * answering path parses the arguments for itself, builds the whole text and writes it in one call.
 * No state is kept between calls.
 */
#include "run/usage.h"

#include "core/console.h"
#include "core/run_end.h"
#include "core/version.h"

namespace toval::usage {
namespace {

// Lines without their ends; AnswerText ends each with CR LF, as every
// console line of the program.
constexpr const char* kHelpLines[] = {
    "Usage: toval [/Cpath]",
    "       toval --require-packet [/Cpath]",
    "       toval --require-keeptic [/Cpath]",
    "       toval --check [/Cpath]",
    "       toval --preview [/Cpath]",
    "       toval --help | --version",
    "",
    "Announces every .SDA file of the inbound directory as an echomail",
    "message, or puts all of a run's announcements into one packet.",
    "",
    "  /Cpath     read the configuration from path (no blank after /C)",
    "             instead of TOVAL.CFG, which is looked for in the current",
    "             directory and then in every directory of PATH",
    "  --check    read the configuration as a run does, show the value of",
    "             each keyword line and each line a run ignores, check every",
    "             value whatever the verified mark says, and end; writes",
    "             nothing: status 0 when the values pass, 100 when not",
    "  --preview  read the configuration and the inbound as a run does and",
    "             show each message the run would write (header fields and",
    "             text), then each release it would not announce or would",
    "             hold back, and why; writes nothing: status 0, or 100 (with",
    "             the reasons --check gives) when the values fail the check",
    "  --require-packet",
    "             end with status 100, reading and writing nothing, when the",
    "             configuration does not set PACKET (for a batch step that",
    "             tosses what the run writes)",
    "  --require-keeptic",
    "             end with status 100, reading and writing nothing, when the",
    "             configuration sets TIC without KEEPTIC (for a batch step",
    "             whose file processor needs the .TIC files)",
    "  --help     print this text and end",
    "  --version  print the version and end",
    "",
    "Any other argument that begins with \"-\" ends the run with status 100;",
    "any other first argument reads TOVAL.CFG from the current directory.",
    "Exit status: 0 normal end, 10 no configuration file found, 100 after a",
    "reported error, any other number a run-time error.",
    "See toval(1).",
};

}  // namespace

namespace {

// The help text promises this status for an unknown option, so the two must change together.
constexpr int kRefusedExitCode = 100;

// The request an option makes; kNone for one that makes none.
Request RequestNamed(const std::string& option) {
  // The whole argument must match, letter case included: "--Help" and "--check=1" both give kNone
  // and end up as unknown options.
  if (option == "--help") return Request::kHelp;
  if (option == "--version") return Request::kVersion;
  if (option == "--check") return Request::kCheck;
  if (option == "--preview") return Request::kPreview;
  return Request::kNone;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  for (const std::string& argument : arguments) {
    // The empty test comes first because front() needs at least one character. An empty argument
    // stays in `rest` and keeps its place there, while a lone "-" counts as an option.
    if (argument.empty() || argument.front() != '-') {
      line.rest.push_back(argument);
      continue;
    }
    const Request named = RequestNamed(argument);
    if (named != Request::kNone) {
      // The first request wins: "--preview --check" gives kPreview, and the later one is dropped
      // without being counted as unknown.
      if (line.request == Request::kNone) line.request = named;
    } else if (argument == "--require-packet") {
      line.require_packet = true;
    } else if (argument == "--require-keeptic") {
      line.require_keeptic = true;
    } else if (line.unknown.empty()) {
      // Filled once, so "-x -y" keeps "-x"; parsing goes on, and flags after it are still set.
      line.unknown = argument;
    }
  }
  return line;
}

Request RequestOf(const std::vector<std::string>& arguments) {
  return ParseCommandLine(arguments).request;
}

void RefuseUnknownOption(const std::string& option) {
  console::Complain("unknown option \"" + option +
                    "\"; nothing done (see toval --help)");
  throw RunEnd{kRefusedExitCode};
}

std::string AnswerText(Request request) {
  std::string text;
  // There is no default case, so a compiler that checks switches over an enum can point out a
  // request added without an answer.
  switch (request) {
    case Request::kNone:
    case Request::kCheck:
    case Request::kPreview:
      break;
    case Request::kHelp:
      for (const char* line : kHelpLines) {
        text += line;
        text += "\r\n";
      }
      break;
    case Request::kVersion:
      text = std::string("TOVAL ") + kVersion + "\r\n";
      break;
  }
  return text;
}

bool AnswerRequest(const std::vector<std::string>& arguments) {
  // Only the request is looked at here: "-x --help" still gives the help text, whatever `unknown`
  // holds.
  const Request request = RequestOf(arguments);
  if (request == Request::kNone || request == Request::kCheck ||
      request == Request::kPreview) {
    return false;
  }
  console::WriteRaw(AnswerText(request));
  return true;
}

}  // namespace toval::usage
