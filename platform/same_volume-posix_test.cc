/*
 * Asks OnOneVolume about one scratch directory against a sibling, itself, another file system and
 * a missing path.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/same_volume.h"
#include "test_support.h"

namespace toval::platform {
namespace {

using ::toval::testing::ScratchDir;

TEST(OnOneVolumeTest, TellsFileSystemsApart) {
  ScratchDir dir;
  dir.MakeDir("IN");
  dir.MakeDir("DONE");
  const std::string in = dir.path() + "\\in";  // found in any case
  struct Case {
    const char* name;
    std::string other;
    bool same;
  };
  // On Linux /proc is a mount of its own, so its device number differs from that of the scratch
  // directory.
  const Case cases[] = {
      {"a sibling", dir.path() + "\\DONE", true},
      {"itself", dir.path() + "\\IN", true},
      {"the process file system", "/proc", false},
      {"a missing directory", dir.path() + "\\NONE", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OnOneVolume(in, c.other), c.same) << c.name;
  }
}

}  // namespace
}  // namespace toval::platform
