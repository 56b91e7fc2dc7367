#include "fidonet/message_numbers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace toval::fidonet {
namespace {

using std::string;

// A directory with the given files and subdirectories.
struct DirCase {
  std::vector<string> files, dirs;
  int expected;
};

TEST(HighestMessageNumberTest, HighestOrdinaryNumberedFile) {
  const DirCase cases[] = {
      {{}, {}, 1},
      {{"1.MSG"}, {}, 1},
      {{"3.MSG", "7.MSG"}, {}, 7},
      {{"README.MSG", "12A.MSG"}, {}, 1},
      {{"007.MSG", "5.MSG"}, {}, 7},
      {{"5.MSG"}, {"9.MSG"}, 5},
      {{"5.MSG", "6.MSG"}, {"9.MSG", "8.MSG"}, 6},
      {{"09.MSG", "5.MSG"}, {"9.MSG"}, 9},  // one of the highest is a file
      {{"7.msg"}, {}, 7},
      {{"9.TXT", "8"}, {}, 1},
      {{"40000.MSG"}, {}, 1},  // the 16-bit reading of 40000 is negative
      {{"12345.MSG", "999.MSG"}, {}, 12345},
      {{"70000.MSG", "5.MSG"}, {}, 4464},  // the low 16 bits of 70000
      {{"$A.MSG", "9.MSG"}, {}, 10},       // "$" and hexadecimal digits
      // A shorter name than the highest's digits is never higher; one as
      // long may be, in whatever order the names come.
      {{"70000.MSG", "9999.MSG", "999.MSG"}, {}, 9999},
      {{"$FFF.MSG", "999.MSG", "4000.MSG"}, {}, 4095},
  };
  for (const DirCase& c : cases) {
    testing::ScratchDir dir;
    for (const string& name : c.files) dir.WriteFile(name, "x");
    for (const string& name : c.dirs) dir.MakeDir(name);
    EXPECT_EQ(HighestMessageNumber(platform::RunListings(), Text(dir.path())),
              c.expected)
        << (c.files.empty() ? "" : c.files[0]);
  }
  testing::ScratchDir dir;
  EXPECT_EQ(
      HighestMessageNumber(platform::RunListings(), Text(dir.Join("NOWHERE"))),
      1);
}

// More directories above the highest file than one pass over the names
// tries.
TEST(HighestMessageNumberTest, FileBelowManyNumberedDirectories) {
  testing::ScratchDir dir;
  dir.WriteFile("5.MSG", "x");
  dir.WriteFile("4.MSG", "x");
  for (int number = 100; number < 140; ++number) {
    dir.MakeDir(std::to_string(number) + ".MSG");
  }
  EXPECT_EQ(HighestMessageNumber(platform::RunListings(), Text(dir.path())), 5);
}

}  // namespace
}  // namespace toval::fidonet
