/*
 * Pins how a path splits into name and extension, when a search counts as finding an entry, and
 * what joining adds or cuts. The splitting and joining cases work on text alone. The search cases
 * create real entries in a scratch directory, new for each test through the fixture, and two of
 * them skip where the system cannot supply the attributes or path length they need.
 */
#include "core/dos_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/test_support.h"

namespace toval::dos_path {
namespace {

TEST(DosPathTest, NameAndExtension) {
  struct Case {
    const char* path;
    const char* name;
    const char* extension;
  };
  // The split is at the first dot and the extension part is cut to four characters with its dot:
  // "A.B.CDE" gives ".B.CDE", then ".B.C", then "B.C". ".." yields "." because its second dot is
  // left once the first is dropped.
  const Case cases[] = {
      {"C:\\SDN\\INBOUND\\README.SDA", "README", "SDA"},
      {"C:\\SDN\\VERYLONGNAME.TXT", "VERYLONG", "TXT"},
      {"FILE.TEXT", "FILE", "TEX"},
      {"C:\\SDN.DIR\\FILE", "FILE", ""},
      {"C:\\SDN.DIR\\LONGERNAME", "LONGERNA", ""},
      {"NAME.", "NAME", "."},
      {"..", "", "."},
      {"A.B.C", "A", "B.C"},
      {"A.B.CDE", "A", "B.C"},
      {"C:\\SDN\\", "", ""},
      {"C:", "", ""},
      {"C:README.SDA", "README", "SDA"},
      {"\\DIR\\.PROFILE", "", "PRO"},
      {"", "", ""},
      {"*.SDA", "*", "SDA"},
      {"/srv/fido/in/README.SDA", "README", "SDA"},
      {"/srv/fi.do/README", "README", ""},
      {"/srv/fido/", "", ""},
      {"C:\\DIR/SUB\\FILE.EXT", "FILE", "EXT"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NameOf(c.path), c.name) << c.path;
    EXPECT_EQ(ExtensionOf(c.path), c.extension) << c.path;
  }
}

TEST(DosPathTest, LongDirectoryPartStillSplits) {
  // With the 12 characters added the path has 212, under the 255 a Text holds, so the name
  // survives the conversion.
  std::string path(200, 'D');
  path += "\\RELEASE.ZIP";
  EXPECT_EQ(NameOf(Text(path)), "RELEASE");
  EXPECT_EQ(ExtensionOf(Text(path)), "ZIP");
}

bool Exists(const std::string& path) { return FileExists(Text(path)); }

class FileExistsTest : public ::testing::Test {
 protected:
  testing::ScratchDir dir_;
};

TEST_F(FileExistsTest, FindsEveryKindOfEntry) {
  std::string file = dir_.WriteFile("README.SDA", "text");
  std::string locked = dir_.WriteFile("LOCKED.TXT", "");
  std::filesystem::permissions(locked, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  std::string sub = dir_.MakeDir("SUBDIR");
  EXPECT_TRUE(Exists(file));
  EXPECT_TRUE(Exists(locked));
  EXPECT_TRUE(Exists(sub));
  EXPECT_TRUE(Exists(dir_.path()));
}

// Marks the file with DOS attribute bits the way Samba and Wine store them;
// false where the file system keeps no user attributes.
bool MarkDosAttributes(const std::string& path, const char* bits) {
  // The inner double quotes make setfattr store the characters 0x22 as text; bare, they would be
  // decoded as a single hex byte.
  std::string command = std::string("setfattr -n user.DOSATTRIB -v '\"") +
                        bits + "\"' '" + path + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

TEST_F(FileExistsTest, FindsHiddenAndSystemFiles) {
  std::string hidden = dir_.WriteFile("HIDDEN.TXT", "");
  std::string system = dir_.WriteFile("SYSTEM.TXT", "");
  if (!MarkDosAttributes(hidden, "0x22") ||
      !MarkDosAttributes(system, "0x24")) {
    GTEST_SKIP() << "no user attributes on this file system";
  }
  EXPECT_TRUE(Exists(hidden));
  EXPECT_TRUE(Exists(system));
  // Both .TXT files here are hidden or system, so the wildcard succeeds only if the search mask
  // admits such entries.
  EXPECT_TRUE(Exists(dir_.Join("*.TXT")));
}

TEST_F(FileExistsTest, WildcardNeedsOneMatch) {
  dir_.WriteFile("README.SDA", "");
  EXPECT_TRUE(Exists(dir_.Join("*.SDA")));
  // README has two characters behind READ, so the question marks left over must match nothing.
  EXPECT_TRUE(Exists(dir_.Join("READ????.*")));
  EXPECT_FALSE(Exists(dir_.Join("*.PKT")));
}

TEST_F(FileExistsTest, MissingEntriesGiveFalse) {
  EXPECT_FALSE(Exists(dir_.Join("NOFILE.TXT")));
  EXPECT_FALSE(Exists(dir_.Join("NODIR/README.SDA")));
  EXPECT_FALSE(Exists(dir_.Join("NODIR\\README.SDA")));
  EXPECT_FALSE(Exists(""));
}

// Builds a path of exactly 79 characters to a file below the scratch
// directory; empty when the scratch directory's own path is too long.
std::string PathOf79(const testing::ScratchDir& dir) {
  std::string path = dir.path();
  // From 66 characters, 12 are left behind the separator, a full 8.3 name. The limit also keeps
  // the unsigned subtractions below from wrapping.
  if (path.size() > 66) return std::string();
  // Each round uses 9 characters and stops with 4 to 12 left. From 60, 18 are left, one directory
  // makes the path 69, and the 9 left become "FFFFF.EEE".
  while (79 - path.size() - 1 > 12) {
    path += "/DDDDDDDD";
    std::filesystem::create_directory(path);
  }
  std::size_t left = 79 - path.size() - 1;
  std::string name =
      left <= 8 ? std::string(left, 'F') : std::string(left - 4, 'F') + ".EEE";
  path += "/" + name;
  dir.WriteFile(path.substr(dir.path().size() + 1), "");
  return path;
}

TEST_F(FileExistsTest, SearchUsesTheFirst79Characters) {
  std::string path = PathOf79(dir_);
  if (path.empty()) GTEST_SKIP() << "temporary directory path too long";
  ASSERT_EQ(path.size(), 79u);
  EXPECT_TRUE(Exists(path));
  EXPECT_TRUE(Exists(path + "XYZ"));
  // Differs from the existing file in the 79th character alone, so a cut any shorter would show up
  // here.
  EXPECT_FALSE(Exists(path.substr(0, 78) + "Q"));
}

TEST(JoinTest, OneSeparatorAndTheTextCut) {
  const struct {
    std::string dir, name, expected;
  } cases[] = {
      {"C:\\FIDO", "1.MSG", "C:\\FIDO\\1.MSG"},
      {"", "1.MSG", "\\1.MSG"},  // the root, as DOS reads it
      {"C:\\FIDO\\", "1.MSG", "C:\\FIDO\\\\1.MSG"},  // nothing dropped
      {std::string(250, 'd'), "NAME.EXT",
       std::string(250, 'd') + "\\NAME"},  // cut at 255
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Join(c.dir, c.name).str(), c.expected) << c.dir;
  }
}

}  // namespace
}  // namespace toval::dos_path
