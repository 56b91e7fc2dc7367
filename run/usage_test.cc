/*
 * Checks which request a command line makes and the exact form of the text that answers it. Only
 * RequestOf and AnswerText are called, so nothing here writes an answer to the console.
 */
#include "run/usage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace toval::usage {
namespace {

// Near misses, such as another case, a missing or added character or a blank, must give kNone. The
// case with length 7 keeps a NUL after "--help", which a plain literal would lose.
TEST(UsageRequest, OnlyTheExactFirstArgumentCounts) {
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
      {{"/CX.CFG", "--check"}, Request::kNone},
      {{"--CHECK"}, Request::kNone},
      {{"-c"}, Request::kNone},
      {{"/CX.CFG", "--help"}, Request::kNone},
      {{"--HELP"}, Request::kNone},
      {{"--Version"}, Request::kNone},
      {{"-h"}, Request::kNone},
      {{"-v"}, Request::kNone},
      {{"--help2"}, Request::kNone},
      {{"--hel"}, Request::kNone},
      {{" --help"}, Request::kNone},
      {{"--help "}, Request::kNone},
      {{std::string("--help\0", 7)}, Request::kNone},
      {{""}, Request::kNone},
  };
  for (const Case& c : cases) {
    std::string shown;
    // The brackets make blanks and empty arguments visible in a failure message.
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    EXPECT_EQ(RequestOf(c.arguments), c.expected) << shown;
  }
}

TEST(UsageAnswer, VersionIsOneCrLfLine) {
  // The number is written out here, so a change of kVersion needs a change of this line.
  EXPECT_EQ(AnswerText(Request::kVersion), "TOVAL 1.11\r\n");
  EXPECT_EQ(AnswerText(Request::kNone), "");
  EXPECT_EQ(AnswerText(Request::kCheck), "");
}

TEST(UsageAnswer, HelpLinesEndInCrLfAndFitAScreen) {
  const std::string text = AnswerText(Request::kHelp);
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.rfind("Usage: toval [/Cpath]\r\n", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << text.substr(start);
    const std::string line = text.substr(start, end - start);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    EXPECT_LE(line.size(), 79u) << line;
    // Steps over the CR LF; after the last line `start` equals the text size and the loop ends.
    start = end + 2;
  }
}

}  // namespace
}  // namespace toval::usage
