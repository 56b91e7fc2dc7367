/*
 * Tests the path probe and the list of failed configuration checks against real files in a scratch
 * directory. A table of paths drives two parameterized tests: one lets the probe create files and
 * looks at what it leaves, the other only looks and compares directory listings taken before and
 * after. The second half starts from settings that pass, lets each case alter them, and compares
 * the resulting messages exactly, order included. After each of those cases it also looks for the
 * log and history files, which must not have appeared.
 */
#include "config/config_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/dos_path.h"
#include "test_support.h"

namespace toval::config {
namespace {

using ::toval::testing::ScratchDir;

// What the probe leaves behind under the name it was given.
enum class After { kAbsent, kEmptyFile, kOldContent, kDirectory };

// One row serves both parameterized tests, so a new row adds two test runs.
struct ProbeCase {
  // Becomes part of the test's name, where GoogleTest accepts only letters, digits and underscores
  // and needs each name to be unique.
  const char* name;
  PathKind kind;
  const char* path;  // DOS form, relative to the scratch directory
  bool passes;
  // Holds for the creating probe only. The looking probe is judged by comparing the whole listing
  // instead.
  After after;
};

class ProbePathTest : public ::testing::TestWithParam<ProbeCase> {};

// Not empty, so a probe that truncated the existing file while opening it would be noticed.
constexpr char kOldContent[] = "old\r\n";

// The scratch directory every probe case starts from.
void MakeProbeScene(const ScratchDir& dir) {
  dir.WriteFile("OLD.LOG", kOldContent);
  dir.MakeDir("SUB");
  // The dot in the name gets this directory past the rule that a file path holds a ".", so the row
  // that names it as a file tests the refusal of a directory and not of a missing dot.
  dir.MakeDir("LOGS.DIR");
}

// Turns the DOS form of a row into the form the scratch directory's helpers are given:
// "SUB\NEW.LOG" becomes "SUB/NEW.LOG". Letter case is kept, which the check for a second file
// under "old.log" relies on.
std::string SlashName(const char* dos_path) {
  std::string name = dos_path;
  for (char& ch : name) {
    if (ch == '\\') ch = '/';
  }
  return name;
}

// Every path below the directory, in order.
std::vector<std::string> EntriesBelow(const ScratchDir& dir) {
  std::vector<std::string> entries;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(dir.path())) {
    entries.push_back(entry.path().string());
  }
  // The directory iterator promises no order, so two listings of the same tree compare equal only
  // once sorted.
  std::sort(entries.begin(), entries.end());
  return entries;
}

TEST_P(ProbePathTest, PassesOnlyUsablePaths) {
  const ProbeCase& c = GetParam();
  ScratchDir dir;
  MakeProbeScene(dir);

  // Without a third argument the probe runs as kCreate, so this call may make a file. The checks
  // below must come after it.
  EXPECT_EQ(ProbePath(c.kind, Text(dir.path() + "\\" + c.path)), c.passes);

  const std::string name = SlashName(c.path);
  const std::string old_content = kOldContent;
  switch (c.after) {
    case After::kAbsent:
      EXPECT_FALSE(dir.Exists(name));
      break;
    case After::kEmptyFile:
      // ASSERT ends the test here when the file is missing, so the read below is not tried on a
      // file that is not there.
      ASSERT_TRUE(dir.Exists(name));
      EXPECT_EQ(dir.ReadFile(name), "");
      break;
    case After::kOldContent:
      EXPECT_EQ(dir.ReadFile("OLD.LOG"), old_content);
      // The row "old.log" must find OLD.LOG and not make a second file beside it. This expects the
      // scratch directory to tell the two spellings apart.
      if (name != "OLD.LOG") {
        EXPECT_FALSE(dir.Exists(name));
      }
      break;
    case After::kDirectory:
      EXPECT_TRUE(dir.Exists(name));
      break;
  }
}

// Only looking gives the same answer and leaves everything as it was.
TEST_P(ProbePathTest, LookingOnlyGivesTheSameAnswerAndMakesNothing) {
  const ProbeCase& c = GetParam();
  ScratchDir dir;
  MakeProbeScene(dir);

  // Taken after the scene is built and before the probe, so that any difference later is the
  // probe's doing.
  const std::vector<std::string> before = EntriesBelow(dir);

  EXPECT_EQ(
      ProbePath(c.kind, Text(dir.path() + "\\" + c.path), Probing::kLookOnly),
      c.passes);

  EXPECT_EQ(EntriesBelow(dir), before);
  // The listing holds names only. A file emptied in place would leave it unchanged, so the content
  // is compared as well.
  EXPECT_EQ(dir.ReadFile("OLD.LOG"), kOldContent);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ProbePathTest,
    ::testing::Values(
        ProbeCase{"FileWithoutDotIsRefusedAndNotCreated", PathKind::kFile,
                  "TOVALLOG", false, After::kAbsent},
        ProbeCase{"FileInMissingDirectory", PathKind::kFile, "NONE\\TOVAL.LOG",
                  false, After::kAbsent},
        ProbeCase{"ExistingFileIsLeftUnchanged", PathKind::kFile, "OLD.LOG",
                  true, After::kOldContent},
        // The lookup ignores case, so the existing file is the one meant.
        ProbeCase{"ExistingFileInOtherCaseIsLeftUnchanged", PathKind::kFile,
                  "old.log", true, After::kOldContent},
        ProbeCase{"MissingFileIsCreatedEmpty", PathKind::kFile, "NEW.LOG", true,
                  After::kEmptyFile},
        ProbeCase{"MissingFileInSubdirectoryIsCreatedEmpty", PathKind::kFile,
                  "SUB\\NEW.LOG", true, After::kEmptyFile},
        ProbeCase{"FileNamingADirectory", PathKind::kFile, "LOGS.DIR", false,
                  After::kDirectory},
        ProbeCase{"ExistingDirectory", PathKind::kDirectory, "SUB", true,
                  After::kDirectory},
        ProbeCase{"MissingDirectory", PathKind::kDirectory, "NONE", false,
                  After::kAbsent},
        ProbeCase{"PlainFileServesAsDirectory", PathKind::kDirectory, "OLD.LOG",
                  true, After::kOldContent}),
    [](const ::testing::TestParamInfo<ProbeCase>& test_case) {
      return std::string(test_case.param.name);
    });

// An empty dir stands for a route given without a directory, which a packet run accepts and a
// stored one does not.
Route MakeRoute(const std::string& mask, const std::string& tag,
                const std::string& dir) {
  Route route;
  route.mask = Text(mask);
  route.tag = Text(tag);
  route.dir = Text(dir);
  return route;
}

// A directory beside OUTPUT's, written as a run's configuration may.
std::string Beside(const Settings& s, const std::string& written) {
  // The separator comes with the written part, so a case can choose "\FSX" or "/FSX" and so spell
  // one directory in two ways.
  return dos_path::DirectoryOf(s.output_dir).str() + written;
}

// --check hears of every failure, in the run's order, and creates nothing.
TEST(FailedChecksTest, NamesEveryFailureInTheOrderOfTheRun) {
  ScratchDir dir;
  dir.MakeDir("IN");
  dir.MakeDir("FSX");
  dir.MakeDir("SDN");
  // Builds new settings at each call, so what one case changes does not reach the next. They must
  // pass every check, or each case below would show an extra message.
  const auto good = [&dir] {
    Settings s;
    s.sysop_name = "Ada Lovelace";
    s.net = 170;
    s.next_net = 170;
    // Neither this file nor the history file exists in the scratch directory, so the end of the
    // loop can tell whether a check created one.
    s.log_file = Text(dir.path() + "\\NEW.LOG");
    s.history_file = Text(dir.path() + "\\NEW.HIS");
    s.output_dir = s.inbound_dir = s.sdn_dir = Text(dir.path() + "\\IN");
    return s;
  };
  struct Case {
    const char* name;
    // A plain function pointer takes only lambdas without captures, so a case cannot reach dir. It
    // derives its paths from the settings instead, through Beside or fields already filled.
    void (*change)(Settings&);
    std::vector<std::string> failed;
  };
  const Case cases[] = {
      {"good", [](Settings&) {}, {}},
      {"packet without origin",
       [](Settings& s) {
         // Only the area is marked as present. The origin is still missing, and one of the two is
         // not enough.
         s.output_mode = OutputMode::kPacket;
         s.have_area = true;
       },
       {"AREA and/or ORIGIN not found with PACKET enabled."}},
      {"several",
       [](Settings& s) {
         s.output_mode = OutputMode::kPacket;
         s.sysop_name.Clear();
         s.next_net = 0;
         s.kludges = true;
         s.sdn_dir.Clear();
       },
       {"AREA and/or ORIGIN not found with PACKET enabled.",
        "SYSOP not defined in Config File",
        "Invalid NEXTNET specified in Config File",
        "KLUDGES needs ZONE in Config File",
        "Invalid SDN_DIR specified in Config File"}},
      {"TIC without a link",
       [](Settings& s) {
         s.tic = true;
         s.tic_areas = {"NODE*"};
       },
       {"TIC needs a TICLINK in Config File"}},
      {"TIC with its links",
       [](Settings& s) {
         s.tic = true;
         // The second link shows that a point and a domain may be part of the address: the text
         // still splits into two words, address and password.
         s.tic_links = {"2:170/2 Sesame", "21:1/100.5@fsxnet pw"};
       },
       {}},
      {"a link without its password or address, or with more",
       [](Settings& s) {
         s.tic = true;
         // The first link is good, so the failure shows that the check goes on past it to the one
         // without a password.
         s.tic_links = {"2:170/2 Sesame", "2:170/3"};
       },
       {"Invalid TICLINK specified in Config File"}},
      {"a link of no address",
       [](Settings& s) { s.tic_links = {"170/3 pw"}; },
       {"Invalid TICLINK specified in Config File"}},
      {"a TICAREA without its mask",
       [](Settings& s) {
         // TIC is not switched on here, yet the empty mask is still refused.
         s.tic_areas = {"NODE*", ""};
       },
       {"Invalid TICAREA specified in Config File"}},
      {"a link of three words",
       [](Settings& s) { s.tic_links = {"2:170/3 pw more"}; },
       {"Invalid TICLINK specified in Config File"}},
      {"log file nowhere",
       [](Settings& s) { s.log_file = "/nonexistent/TOVAL.LOG"; },
       {"Invalid LOGFILE specified in Config File"}},
      {"no history", [](Settings& s) { s.history_file.Clear(); }, {}},
      {"history nowhere",
       [](Settings& s) { s.history_file = "/nonexistent/TOVAL.HIS"; },
       {"Invalid HISTORY specified in Config File"}},
      // Refused for want of a dot, before any file is looked at.
      {"history without a dot",
       [](Settings& s) { s.history_file = "HISTORY"; },
       {"Invalid HISTORY specified in Config File"}},
      {"history days fewest", [](Settings& s) { s.history_days = 1; }, {}},
      {"history days most", [](Settings& s) { s.history_days = 3650; }, {}},
      {"history days none",
       [](Settings& s) { s.history_days = 0; },
       {"Invalid HISTORYDAYS specified in Config File"}},
      {"history days too many",
       [](Settings& s) { s.history_days = 3651; },
       {"Invalid HISTORYDAYS specified in Config File"}},
      {"history days negative",
       [](Settings& s) { s.history_days = -60; },
       {"Invalid HISTORYDAYS specified in Config File"}},
      {"done beside the inbound",
       [](Settings& s) { s.done_dir = s.inbound_dir; },
       {}},
      {"done nowhere",
       [](Settings& s) { s.done_dir = "/nonexistent/DONE"; },
       {"Invalid DONE specified in Config File"}},
      // Only the missing inbound's own message: the file system of a
      // directory that is not there is not asked for.
      {"done with the inbound missing",
       [](Settings& s) {
         // Copied from sdn_dir, which names the existing IN directory, so DONE itself gives no
         // reason to fail once the inbound is replaced.
         s.done_dir = s.sdn_dir;
         s.inbound_dir = "/nonexistent/IN";
       },
       {"Invalid INBOUND specified in Config File"}},
      {"keeptic with history",
       [](Settings& s) {
         s.tic = true;
         s.tic_links = {"2:170/2 Sesame"};
         s.keep_tic = true;
       },
       {}},
      // The rules of every run come before the values, after PACKET's.
      {"keeptic without history",
       [](Settings& s) {
         // A cleared history passes on its own in a case above, so the first message comes from
         // the two settings together.
         s.keep_tic = true;
         s.history_file.Clear();
         s.sysop_name.Clear();
       },
       {"KEEPTIC needs HISTORY in Config File",
        "SYSOP not defined in Config File"}},
      // Each shaping keyword not used yet is refused, before the values;
      // the header texts are used.
      {"header texts",
       [](Settings& s) {
         s.have_to_name = s.have_from_name = s.have_subject = true;
         s.to_name = "All Sysops";
         s.from_name = "Files";
         s.subject_template = "New: %D";
         // Cleared so that the single expected message shows the check accepted the header texts
         // and went on to the values.
         s.sysop_name.Clear();
       },
       {"SYSOP not defined in Config File"}},
      {"header texts given without a text",
       [](Settings& s) {
         s.have_to_name = s.have_from_name = s.have_subject = true;
       },
       {"Invalid TONAME specified in Config File",
        "Invalid FROMNAME specified in Config File",
        "Invalid SUBJECT specified in Config File"}},
      {"digest and hold at their edges",
       [](Settings& s) {
         s.digest = true;
         s.have_max_msg_size = s.have_hold = true;
         // The least size that passes, with the most hours that pass. The cases below step just
         // outside: 1999 and 721 both fail.
         s.max_msg_size = 2000;
         s.hold_hours = 720;
       },
       {}},
      {"sizes and hours out of range",
       [](Settings& s) {
         s.have_max_msg_size = s.have_hold = true;
         // One above a round 30000, paired with zero hours, so each value fails at its other end.
         s.max_msg_size = 30001;
         s.hold_hours = 0;
       },
       {"Invalid MAXMSGSIZE specified in Config File",
        "Invalid HOLD specified in Config File"}},
      {"size too small, hours too many",
       [](Settings& s) {
         s.have_max_msg_size = s.have_hold = true;
         s.max_msg_size = 1999;
         s.hold_hours = 721;
       },
       {"Invalid MAXMSGSIZE specified in Config File",
        "Invalid HOLD specified in Config File"}},
      {"an exclude without its mask",
       [](Settings& s) {
         s.excludes = {"PRIV*", ""};
       },
       {"Invalid EXCLUDE specified in Config File"}},
      {"routes in directories of their own",
       [](Settings& s) {
         s.routes = {MakeRoute("FSX_*", "FSX_ANN", Beside(s, "\\FSX")),
                     MakeRoute("SDN", std::string(35, 'T'), Beside(s, "/SDN"))};
       },
       {}},
      {"a route tag too long, a route without its tag",
       [](Settings& s) {
         s.output_mode = OutputMode::kPacket;
         // Both are set so that the PACKET rule stays silent and only the route's own message is
         // left. The packet cases below do the same.
         s.have_area = s.have_origin = true;
         s.routes = {MakeRoute("*", std::string(36, 'T'), "")};
       },
       {"Invalid ROUTE specified in Config File"}},
      // The tag is written as given: a control byte would break the line.
      {"a route tag with a tab",
       [](Settings& s) {
         s.output_mode = OutputMode::kPacket;
         s.have_area = s.have_origin = true;
         s.routes = {MakeRoute("*", "FSX\tANN", "")};
       },
       {"Invalid ROUTE specified in Config File"}},
      {"a route tag with a control byte",
       [](Settings& s) {
         s.output_mode = OutputMode::kPacket;
         s.have_area = s.have_origin = true;
         // The escape stands last because a hex escape takes in every hex digit after it: an "A"
         // following it would become part of the same character.
         s.routes = {MakeRoute("*", "FSX\x01", "")};
       },
       {"Invalid ROUTE specified in Config File"}},
      {"a route without its tag",
       [](Settings& s) {
         s.output_mode = OutputMode::kPacket;
         s.have_area = s.have_origin = true;
         s.routes = {MakeRoute("*", "", "")};
       },
       {"Invalid ROUTE specified in Config File"}},
      {"a stored route without a directory",
       [](Settings& s) { s.routes = {MakeRoute("*", "ALL", "")}; },
       {"Invalid ROUTE directory specified in Config File"}},
      {"a stored route in a missing directory",
       [](Settings& s) {
         // The directory is given but does not exist, and gets the same message as one left empty.
         s.routes = {MakeRoute("*", "ALL", "/nonexistent/ALL")};
       },
       {"Invalid ROUTE directory specified in Config File"}},
      {"a route into OUTPUT, however written",
       [](Settings& s) {
         // OUTPUT was written with "\IN" and this with "/IN", so comparing the two texts would not
         // find them equal. The check has to see that they name one directory.
         s.routes = {MakeRoute("*", "ALL", Beside(s, "/IN"))};
       },
       {"ROUTE directory shared in Config File"}},
      {"two routes into one directory",
       [](Settings& s) {
         // Masks and tags differ, and the directories differ only in their separator, so the
         // shared directory is the one thing left to refuse.
         s.routes = {MakeRoute("FSX_*", "FSX_ANN", Beside(s, "\\FSX")),
                     MakeRoute("SDN", "SDN_ANN", Beside(s, "/FSX"))};
       },
       {"ROUTE directory shared in Config File"}},
      // A packet holds every area: the directory is not used.
      {"a packet route with OUTPUT's directory",
       [](Settings& s) {
         s.output_mode = OutputMode::kPacket;
         s.have_area = s.have_origin = true;
         // The same directory as OUTPUT is refused for stored routes above, so this case pins the
         // exception for packets.
         s.routes = {MakeRoute("*", "ALL", s.output_dir.str())};
       },
       {}},
  };
  for (const Case& c : cases) {
    Settings settings = good();
    c.change(settings);
    std::vector<std::string> messages;
    for (const CheckFailure& failure : FailedChecks(settings)) {
      messages.push_back(failure.message);
    }
    // The whole list is compared, so a missing, extra or misplaced message fails. EXPECT lets the
    // later cases run on, and the name tells which one failed.
    EXPECT_EQ(messages, c.failed) << c.name;
    // All cases share one scratch directory, so a file created by one would also fail those after
    // it. The first name reported is the one to look at.
    EXPECT_FALSE(dir.Exists("NEW.LOG")) << c.name;
    EXPECT_FALSE(dir.Exists("NEW.HIS")) << c.name;
  }
}

// Needs no scratch directory, and probes in the creating mode, so an empty path must be refused
// even where a missing file could be made.
TEST(ProbeEmptyPathTest, PassesAsNeitherKind) {
  EXPECT_FALSE(ProbePath(PathKind::kFile, Text("")));
  EXPECT_FALSE(ProbePath(PathKind::kDirectory, Text("")));
}

}  // namespace
}  // namespace toval::config
