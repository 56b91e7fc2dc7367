#include "fidonet/unseen_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_cache.h"
#include "platform/dos_error.h"
#include "test_support.h"

namespace toval::fidonet {
namespace {

using std::string;

string TemporaryName(int i) {
  return "TOVAL$" + string(i < 10 ? "0" : "") + std::to_string(i) + ".TMP";
}

std::vector<string> Names(const testing::ScratchDir& dir, const string& sub) {
  std::vector<string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Join(sub))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

int Write(UnseenFile& unseen, const string& bytes) {
  return platform::WriteFile(unseen.file, bytes.data(), bytes.size());
}

// A file without a name is found by no search until it is named, and its
// name never replaces an entry.
TEST(UnseenFileTest, NamedOnlyWhenWholeAndNeverReplacing) {
  testing::ScratchDir dir;
  const Text out(dir.MakeDir("OUT"));
  dir.WriteFile("OUT/2.MSG", "theirs");
  UnseenFile unseen;
  ASSERT_EQ(CreateUnseen(out, unseen), 0);
  ASSERT_EQ(Write(unseen, "message"), 0);
  EXPECT_EQ(Names(dir, "OUT").size(), unseen.temporary.empty() ? 1u : 2u);
  EXPECT_EQ(NameUnseen(unseen, out + "\\2.msg"), platform::kAccessDenied);
  EXPECT_EQ(dir.ReadFile("OUT/2.MSG"), "theirs");
  EXPECT_EQ(NameUnseen(unseen, out + "\\3.MSG"), 0);
  EXPECT_EQ(dir.ReadFile("OUT/3.MSG"), "message");
  EXPECT_EQ(Names(dir, "OUT").size(), 2u);
}

// A name the run's listing of the directory does not hold may be taken in
// another case by another program after the listing was read: it is still
// never replaced, whether its spellings are few enough to be asked of the
// system one by one (a message) or not (a packet).
TEST(UnseenFileTest, NameTakenInAnotherCaseAfterTheListingStays) {
  testing::ScratchDir dir;
  const Text out(dir.MakeDir("OUT"));
  dir.WriteFile("OUT/1.MSG", "old");
  const platform::RunListings listings;
  int listed = 0;
  listings.ForEachName((out + "\\*.MSG").view(),
                       [&](std::string_view) { ++listed; });
  ASSERT_EQ(listed, 1);
  dir.WriteFile("OUT/2.msg", "theirs");
  dir.WriteFile("OUT/abcdef01.pkt", "their packet");
  UnseenFile unseen;
  ASSERT_EQ(CreateUnseen(out, unseen), 0);
  ASSERT_EQ(Write(unseen, "ours"), 0);
  EXPECT_EQ(NameUnseen(unseen, out + "\\2.MSG"), platform::kAccessDenied);
  EXPECT_EQ(NameUnseen(unseen, out + "\\ABCDEF01.PKT"),
            platform::kAccessDenied);
  EXPECT_EQ(dir.ReadFile("OUT/2.msg"), "theirs");
  EXPECT_EQ(dir.ReadFile("OUT/abcdef01.pkt"), "their packet");
  EXPECT_EQ(NameUnseen(unseen, out + "\\3.MSG"), 0);
  EXPECT_EQ(dir.ReadFile("OUT/3.MSG"), "ours");
}

// A name the caller's read showed free is given without asking for its
// spellings: the one guard left is that the link never replaces, so an
// entry of exactly that spelling made meanwhile keeps the file unnamed and
// unharmed, free for another name; the name given is in the run's listing.
TEST(UnseenFileTest, ListedFreeNameStillNeverReplaces) {
  testing::ScratchDir dir;
  const Text out(dir.MakeDir("OUT"));
  const platform::RunListings listings;
  const auto listed = [&](const Text& pattern) {
    int found = 0;
    listings.ForEachName(pattern.view(), [&](std::string_view) { ++found; });
    return found;
  };
  ASSERT_EQ(listed(out + "\\*.MSG"), 0);
  dir.WriteFile("OUT/5.MSG", "theirs");
  dir.MakeDir("OUT/ABCDEF01.PKT");
  UnseenFile unseen;
  ASSERT_EQ(CreateUnseen(out, unseen), 0);
  ASSERT_EQ(Write(unseen, "ours"), 0);
  EXPECT_EQ(NameUnseen(unseen, out + "\\5.MSG", /*listed_free=*/true),
            platform::kAccessDenied);
  EXPECT_EQ(NameUnseen(unseen, out + "\\ABCDEF01.PKT", /*listed_free=*/true),
            platform::kAccessDenied);
  EXPECT_EQ(dir.ReadFile("OUT/5.MSG"), "theirs");
  EXPECT_EQ(NameUnseen(unseen, out + "\\6.MSG", /*listed_free=*/true), 0);
  EXPECT_EQ(dir.ReadFile("OUT/6.MSG"), "ours");
  EXPECT_EQ(listed(out + "\\6.MSG"), 1);
}

// Where the system has no files without a name: temporary names that no
// search for messages or packets sees, an entry holding one left alone.
TEST(UnseenFileTest, TemporaryNamesPassOverTakenOnesAndLeaveNoTrace) {
  testing::ScratchDir dir;
  const Text out(dir.MakeDir("OUT"));
  dir.WriteFile("OUT/toval$00.tmp", "someone's file");
  dir.MakeDir("OUT/TOVAL$01.TMP");
  UnseenFile unseen;
  ASSERT_EQ(CreateUnderTemporaryName(out, unseen), 0);
  EXPECT_EQ(string(unseen.temporary.view()), out.str() + "\\TOVAL$02.TMP");
  ASSERT_EQ(Write(unseen, "message"), 0);
  EXPECT_EQ(NameUnseen(unseen, out + "\\8.MSG"), 0);
  EXPECT_EQ(dir.ReadFile("OUT/8.MSG"), "message");
  EXPECT_EQ(dir.ReadFile("OUT/toval$00.tmp"), "someone's file");
  EXPECT_FALSE(dir.Exists("OUT/TOVAL$02.TMP"));

  ASSERT_EQ(CreateUnderTemporaryName(out, unseen), 0);
  DiscardUnseen(unseen);
  EXPECT_FALSE(dir.Exists("OUT/TOVAL$02.TMP"));
}

TEST(UnseenFileTest, AllTemporaryNamesTakenGives5) {
  testing::ScratchDir dir;
  const Text out(dir.MakeDir("OUT"));
  for (int i = 0; i < 100; ++i) dir.MakeDir("OUT/" + TemporaryName(i));
  UnseenFile unseen;
  EXPECT_EQ(CreateUnderTemporaryName(out, unseen), platform::kAccessDenied);
  EXPECT_FALSE(unseen.file.is_open());
}

// Killed runs leave temporary names behind; a run that holds the
// directory's lock removes the files among them, and nothing else.
TEST(UnseenFileTest, StaleTemporaryFilesAreRemoved) {
  testing::ScratchDir dir;
  const Text out(dir.MakeDir("OUT"));
  for (int i = 0; i < 100; ++i) dir.WriteFile("OUT/" + TemporaryName(i), "x");
  dir.MakeDir("OUT/TOVAL$07.TMP.D");
  dir.WriteFile("OUT/TOVAL$1.TMP", "not ours");
  dir.WriteFile("OUT/2.MSG", "message");
  RemoveStaleTemporaries(platform::RunListings(), out);
  EXPECT_EQ(Names(dir, "OUT"),
            (std::vector<string>{"2.MSG", "TOVAL$07.TMP.D", "TOVAL$1.TMP"}));
  UnseenFile unseen;
  EXPECT_EQ(CreateUnderTemporaryName(out, unseen), 0);
  DiscardUnseen(unseen);
}

}  // namespace
}  // namespace toval::fidonet
