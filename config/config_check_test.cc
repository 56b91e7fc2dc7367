#include "config/config_check.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace toval::config {
namespace {

using ::toval::testing::ScratchDir;

// What the probe leaves behind under the name it was given.
enum class After { kAbsent, kEmptyFile, kOldContent, kDirectory };

struct ProbeCase {
  const char* name;
  PathKind kind;
  const char* path;  // DOS form, relative to the scratch directory
  bool passes;
  After after;
};

class ProbePathTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbePathTest, PassesOnlyUsablePaths) {
  const ProbeCase& c = GetParam();
  ScratchDir dir;
  const std::string old_content = "old\r\n";
  dir.WriteFile("OLD.LOG", old_content);
  dir.MakeDir("SUB");
  dir.MakeDir("LOGS.DIR");

  EXPECT_EQ(ProbePath(c.kind, Text(dir.path() + "\\" + c.path)), c.passes);

  std::string name = c.path;
  for (char& ch : name) {
    if (ch == '\\') ch = '/';
  }
  switch (c.after) {
    case After::kAbsent:
      EXPECT_FALSE(dir.Exists(name));
      break;
    case After::kEmptyFile:
      ASSERT_TRUE(dir.Exists(name));
      EXPECT_EQ(dir.ReadFile(name), "");
      break;
    case After::kOldContent:
      EXPECT_EQ(dir.ReadFile("OLD.LOG"), old_content);
      if (name != "OLD.LOG") {
        EXPECT_FALSE(dir.Exists(name));
      }
      break;
    case After::kDirectory:
      EXPECT_TRUE(dir.Exists(name));
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ProbePathTest,
    ::testing::Values(
        ProbeCase{"FileWithoutDotIsRefusedAndNotCreated", PathKind::kFile,
                  "TOVALLOG", false, After::kAbsent},
        ProbeCase{"FileInMissingDirectory", PathKind::kFile,
                  "NONE\\TOVAL.LOG", false, After::kAbsent},
        ProbeCase{"ExistingFileIsLeftUnchanged", PathKind::kFile, "OLD.LOG",
                  true, After::kOldContent},
        // The lookup ignores case, so the existing file is the one meant.
        ProbeCase{"ExistingFileInOtherCaseIsLeftUnchanged", PathKind::kFile,
                  "old.log", true, After::kOldContent},
        ProbeCase{"MissingFileIsCreatedEmpty", PathKind::kFile, "NEW.LOG",
                  true, After::kEmptyFile},
        ProbeCase{"MissingFileInSubdirectoryIsCreatedEmpty", PathKind::kFile,
                  "SUB\\NEW.LOG", true, After::kEmptyFile},
        ProbeCase{"FileNamingADirectory", PathKind::kFile, "LOGS.DIR", false,
                  After::kDirectory},
        ProbeCase{"ExistingDirectory", PathKind::kDirectory, "SUB", true,
                  After::kDirectory},
        ProbeCase{"MissingDirectory", PathKind::kDirectory, "NONE", false,
                  After::kAbsent},
        ProbeCase{"PlainFileServesAsDirectory", PathKind::kDirectory,
                  "OLD.LOG", true, After::kOldContent}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) {
      return std::string(info.param.name);
    });

TEST(ProbeEmptyPathTest, PassesAsNeitherKind) {
  EXPECT_FALSE(ProbePath(PathKind::kFile, Text("")));
  EXPECT_FALSE(ProbePath(PathKind::kDirectory, Text("")));
}

}  // namespace
}  // namespace toval::config
