/*
 * Tests how command-line arguments become a request, a parsed command line and an answer text.
 * Tables of argument lists go through RequestOf and ParseCommandLine, which are checked apart: the
 * first picks one request, the second sorts out flags, an unknown option and the remaining
 * arguments. AnswerText is then checked byte by byte for its line ends and line widths. The tests
 * share no state, so their order does not matter.
 */
#include "run/usage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace toval::usage {
namespace {

// Position decides, not rank: "--version", "--help" gives kVersion. Arguments that request nothing
// are passed over, and spelling must match exactly, so "--CHECK" and " --help" give kNone.
TEST(UsageRequest, TheFirstRequestingOptionCounts) {
  struct Case {
    std::vector<std::string> arguments;
    Request expected;
  };
  const Case cases[] = {
      {{}, Request::kNone},
      {{"--help"}, Request::kHelp},
      {{"--version"}, Request::kVersion},
      {{"--help", "/CX.CFG"}, Request::kHelp},
      {{"--version", "--help"}, Request::kVersion},
      {{"--check"}, Request::kCheck},
      {{"--check", "/CX.CFG"}, Request::kCheck},
      {{"--check", "--help"}, Request::kCheck},
      {{"/CX.CFG", "--check"}, Request::kCheck},
      {{"--require-packet", "--check"}, Request::kCheck},
      {{"--preview"}, Request::kPreview},
      {{"/CX.CFG", "--preview"}, Request::kPreview},
      {{"--preview", "--check"}, Request::kPreview},
      {{"--check", "--preview"}, Request::kCheck},
      {{"--PREVIEW"}, Request::kNone},
      {{"--CHECK"}, Request::kNone},
      {{"/CX.CFG"}, Request::kNone},
      {{" --help"}, Request::kNone},
      {{"help"}, Request::kNone},
      {{""}, Request::kNone},
  };
  for (const Case& c : cases) {
    std::string shown;
    // Brackets make blanks and empty arguments visible in a failure: " --help" shows as "[
    // --help]", "" as "[]".
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    EXPECT_EQ(RequestOf(c.arguments), c.expected) << shown;
  }
}

// Every argument that begins with "-" is an option; the first that TOVAL
// does not know is named, the others are what a run reads.
TEST(UsageCommandLine, OptionsAnywhereAndTheFirstUnknownNamed) {
  struct Case {
    std::vector<std::string> arguments;
    // Empty when no option is unknown; an empty argument is no option and stays in `rest`.
    std::string unknown;
    bool require_packet;
    std::vector<std::string> rest;
  };
  // The NUL row gives its length, 7, since a plain literal would end at the NUL and become the
  // known "--help".
  const Case cases[] = {
      {{}, "", false, {}},
      {{"/CX.CFG", "more"}, "", false, {"/CX.CFG", "more"}},
      {{"--require-packet", "/CX.CFG"}, "", true, {"/CX.CFG"}},
      {{"/CX.CFG", "--require-packet"}, "", true, {"/CX.CFG"}},
      {{"--check", "/CX.CFG"}, "", false, {"/CX.CFG"}},
      {{"-h"}, "-h", false, {}},
      {{"--frobnicate", "-x"}, "--frobnicate", false, {}},
      {{"/CX.CFG", "--HELP"}, "--HELP", false, {"/CX.CFG"}},
      {{"--help2"}, "--help2", false, {}},
      {{"--help "}, "--help ", false, {}},
      {{std::string("--help\0", 7)}, std::string("--help\0", 7), false, {}},
      {{"-"}, "-", false, {}},
      {{"--require-packet=yes"}, "--require-packet=yes", false, {}},
      {{"", "help"}, "", false, {"", "help"}},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.unknown, c.unknown) << shown;
    EXPECT_EQ(line.require_packet, c.require_packet) << shown;
    EXPECT_EQ(line.rest, c.rest) << shown;
  }
}

TEST(UsageAnswer, VersionIsOneCrLfLine) {
  EXPECT_EQ(AnswerText(Request::kVersion), "TOVAL 1.11\r\n");
  EXPECT_EQ(AnswerText(Request::kNone), "");
  EXPECT_EQ(AnswerText(Request::kCheck), "");
}

TEST(UsageAnswer, HelpLinesEndInCrLfAndFitAScreen) {
  const std::string text = AnswerText(Request::kHelp);
  // Keeps `text.size() - 2` below from wrapping around.
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.rfind("Usage: toval [/Cpath]\r\n", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    // Must stop the test: npos + 2 wraps to 1, and the walk would start over near the front.
    ASSERT_NE(end, std::string::npos) << text.substr(start);
    const std::string line = text.substr(start, end - start);
    // The search finds only pairs, so a lone CR or LF would still be inside the line.
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    // Counts bytes without the CR LF; 79 leaves the last column of an 80-column screen free.
    EXPECT_LE(line.size(), 79u) << line;
    start = end + 2;
  }
}

}  // namespace
}  // namespace toval::usage

namespace toval::usage {
namespace {

// Both flags are set from either side of the path, neither sets the other, and a value after "="
// makes the option unknown.
TEST(CommandLineTest, RequireKeepticIsAnOptionOfItsOwn) {
  const CommandLine both =
      ParseCommandLine({"--require-keeptic", "/CX.CFG", "--require-packet"});
  EXPECT_TRUE(both.require_keeptic);
  EXPECT_TRUE(both.require_packet);
  EXPECT_TRUE(both.unknown.empty());
  EXPECT_EQ(both.rest, std::vector<std::string>{"/CX.CFG"});
  EXPECT_FALSE(ParseCommandLine({"--require-packet"}).require_keeptic);
  EXPECT_EQ(ParseCommandLine({"--require-keeptic=yes"}).unknown,
            "--require-keeptic=yes");
}

}  // namespace
}  // namespace toval::usage
