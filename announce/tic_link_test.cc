/*
 * Checks AreaMatches on a table of masks and tags, then on a long tag that forces many retries.
 */
#include "announce/tic_link.h"

#include <gtest/gtest.h>

#include <string>

namespace toval::announce {
namespace {

TEST(AreaMatchesTest, WildcardsAnyCase) {
  const struct {
    const char* mask;
    const char* area;
    bool matches;
  } cases[] = {
      {"NODELIST", "nodelist", true},
      {"NODELIST", "NODELISTS", false},
      {"NODE*", "NODELIST", true},
      {"NODE*", "NODE", true},
      {"NODE*", "XNODE", false},
      {"*", "ANY", true},
      {"FSX_?NF", "fsx_inf", true},
      {"FSX_?NF", "FSX_NF", false},
      {"*_INF*", "FSX_INFO", true},
      {"*A*B*C", "AXBXC", true},
      {"*A*B*C", "AXBXCX", false},
      {"**", "", true},
      {"?", "", false},
      {"", "", true},
  };
  // "*A*B*C" against "AXBXCX": the C matches at index 4 but an X is left over, so the matcher
  // retries after the last star, runs out of tag and refuses.
  for (const auto& c : cases) {
    EXPECT_EQ(AreaMatches(c.mask, c.area), c.matches)
        << c.mask << " " << c.area;
  }
  // A tag built against the masks takes no time to refuse.
  EXPECT_FALSE(AreaMatches("*A*A*A*A*A*A*A*A*B", std::string(500, 'A')));
}

}  // namespace
}  // namespace toval::announce
