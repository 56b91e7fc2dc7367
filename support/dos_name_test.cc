#include "support/dos_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace toval::dos_name {
namespace {

TEST(DosNameTest, IsDosName) {
  const struct {
    std::string name;
    bool valid;
  } cases[] = {
      {"README.SDA", true},
      {"A", true},
      {"ABCDEFGH.TXT", true},
      {"abcdefgh.txt", true},  // case is kept, not judged
      {"ABCDEFGHI", false},    // name of 9
      {"ABCDEFGHI.TXT", false},
      {"ABC.TEXT", false},  // extension of 4
      {"ABC.", false},      // a dot needs an extension behind it
      {".ABC", false},      // and a name before it
      {"A.B.C", false},     // a second dot
      {".", true},
      {"..", true},
      {"...", false},
      {"", false},
      {"A B", false},
      {"A\tB", false},
      {std::string("A\0B", 3), false},
      {"A\x7f", true},
      {"\x80\xff.\xe4", true},  // bytes above 127 are letters to DOS
      {"A_B-C~1!.$#&", true},
      {"A\"", false},
      {"A*", false},
      {"A+", false},
      {"A,", false},
      {"A/", false},
      {"A:", false},
      {"A;", false},
      {"A<", false},
      {"A=", false},
      {"A>", false},
      {"A?", false},
      {"A[", false},
      {"A\\", false},
      {"A]", false},
      {"A|", false},
      {"A.B|", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsDosName(c.name), c.valid) << c.name;
  }
}

TEST(DosNameTest, IsCreatableName) {
  const struct {
    std::string path;
    std::string separators;
    bool creatable;
  } cases[] = {
      {"/srv/fido/LOG.TXT", "/\\", true},
      {"C:\\FIDO\\2.MSG", "/\\", true},
      {"/var/log/toval-activity.log", "/\\", false},  // name of 14
      {"/srv/fido/", "/\\", false},                   // no name at all
      {"/srv/fido/..", "/\\", false},
      {"/srv/*.LOG", "/\\", false},
      {std::string("/srv/X.LOG\0junk", 15), "/\\", true},  // NUL ends it
      {"a:b.txt", "/\\", false},      // ":" is part of the name here
      {"C:TOVAL.LOG", "/\\:", true},  // and a drive's end there
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsCreatableName(c.path, c.separators), c.creatable) << c.path;
  }
}

TEST(DosNameTest, MatchesPattern) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.SDA", "README.SDA", true},
      {"*.SDA", "readme.sda", true},
      {"*.sda", "README.SDA", true},
      {"*.SDA", "README.SDN", false},
      {"*.SDA", "README", false},
      {"*.*", "README", true},
      {"*.*", "README.SDA", true},
      {"*", "README", true},
      {"*", "README.SDA", false},  // no "." means an empty extension field
      {"README", "README", true},
      {"README", "README.SDA", false},
      {"READ*.S*", "README.SDA", true},
      {"R*ME.SDA", "RXXXX.SDA", true},  // "*" ends the field's comparison
      {"?.MSG", "1.MSG", true},
      {"?.MSG", "12.MSG", false},
      {"??.MSG", "1.MSG", true},  // "?" also matches the end of the field
      {"????????.???", "A", true},
      {"A?C", "ABC", true},
      {"A?C", "AC", false},
      {"ABCDEFGHIJ.TXT", "ABCDEFGH.TXT", true},  // the name part is cut to 8
      {"ABC.TXTX", "ABC.TXT", true},             // the extension to 3
      {"README.", "README", true},
      {"README.", "README.SDA", false},
      {"12345678.PKT", "12345678.pkt", true},
      {"\xe4.TXT", "\xc4.TXT", false},  // only A-Z and a-z ignore case
      {"[.TXT", "{.TXT", false},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {".", ".", true},
      {".", "..", false},
      {"..", "..", true},
      {"*.SDA", ".", false},
      {"", "README", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches)
        << c.pattern << " against " << c.name;
  }
}

// The one-pass test of a prepared pattern agrees with the name rule and the
// matcher for every pair of these patterns and names, valid or not.
TEST(DosNameTest, DosPatternAgreesWithNameRuleAndMatcher) {
  const char* patterns[] = {"*.*",          "*.SDA",
                            "*.msg",        "*",
                            "README",       "READ*.S*",
                            "??.MSG",       "A?C",
                            "README.",      ".",
                            "..",           "",
                            "TOVAL$??.TMP", "ABCDEFGHIJ.TXT",
                            "ABC.TXTX"};
  const char* names[] = {"README.SDA", "readme.sda",   "README",   "1.MSG",
                         "12.MSG",     "ABC",          "AC",       ".",
                         "..",         "A.",           ".SDA",     "A.B.C",
                         "ABCDEFGHI",  "ABCDEFGH.TXT", "ABC.TXTX", "A B.TXT",
                         "A+B.MSG",    "TOVAL$01.TMP", "\xc4.TXT", "",
                         "a\x01.MSG",  "12345678.123"};
  for (const char* pattern : patterns) {
    const DosPattern prepared(pattern);
    for (const char* name : names) {
      EXPECT_EQ(prepared.MatchesDosName(name),
                IsDosName(name) && MatchesPattern(pattern, name))
          << pattern << " against " << name;
    }
  }
}

TEST(DosNameTest, MaskAdmits) {
  const struct {
    std::uint8_t mask;
    std::uint8_t attributes;
    bool admitted;
  } cases[] = {
      {0x20, 0x20, true},  {0x20, 0x21, true},  {0x20, 0x00, true},
      {0x00, 0x21, true},  // read-only and archive never keep one out
      {0x20, 0x22, false}, {0x20, 0x24, false}, {0x20, 0x10, false},
      {0x23, 0x22, true},  {0x23, 0x23, true},  {0x23, 0x24, false},
      {0x23, 0x10, false}, {0x22, 0x26, false}, {0x26, 0x26, true},
      {0x10, 0x10, true},  {0x10, 0x12, false}, {0x3F, 0x37, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MaskAdmits(c.mask, c.attributes), c.admitted)
        << std::hex << int(c.mask) << " " << int(c.attributes);
  }
}

TEST(DosNameTest, ParseDosAttrib) {
  const struct {
    std::string value;
    std::uint8_t bits;
  } cases[] = {
      {"0x22", 0x22},
      {"0x2", 0x02},
      {"0X21", 0x21},
      {"0x06", 0x06},
      {std::string("0x22\0\x01\x02", 7), 0x22},  // the binary part behind NUL
      {std::string("0x1\0", 4), 0x01},
      {"0x2020", 0x20},  // only the DOS bits of the low byte count
      {"0x80", 0x00},
      {"0xff", 0x3F},
      {"0x", 0},
      {"22", 0},
      {"0x2g", 0},
      {"0x 2", 0},
      {"", 0},
      {std::string("\0x22", 4), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseDosAttrib(c.value), c.bits) << c.value;
  }
}

TEST(DosNameTest, SplitSearchPath) {
  const std::string long_directory(70, 'D');
  const struct {
    std::string path;
    std::string separators;
    bool split;
    std::string directory;
    std::string pattern;
  } cases[] = {
      {"C:\\IN\\*.SDA", "/\\", true, "C:\\IN\\", "*.SDA"},
      {"/srv/in/*.SDA", "/\\", true, "/srv/in/", "*.SDA"},
      {"*.SDA", "/\\", true, "", "*.SDA"},
      {"C:*.SDA", "/\\", true, "", "C:*.SDA"},   // no drives here
      {"C:*.SDA", "/\\:", true, "C:", "*.SDA"},  // and a drive's end there
      {"/srv/in/", "/\\", false, "/srv/in/", ""},
      {"", "/\\", false, "", ""},
      {std::string("IN\\A.SDA\0\\B.SDA", 16), "/\\", true, "IN\\", "A.SDA"},
      // Cut to 79 characters before the split.
      {long_directory + "\\README.SDA", "/\\", true, long_directory + "\\",
       "README.S"},
      {long_directory + "\\LONGNAM\\X", "/\\", false,
       long_directory + "\\LONGNAM\\", ""},
  };
  for (const auto& c : cases) {
    SearchParts parts;
    EXPECT_EQ(SplitSearchPath(c.path, c.separators, parts), c.split) << c.path;
    EXPECT_EQ(parts.directory, c.directory) << c.path;
    EXPECT_EQ(parts.pattern, c.pattern) << c.path;
  }
}

TEST(DosNameTest, TrySpellingsAsksCapitalsFirstAndStopsAtAFind) {
  const struct {
    std::string name;
    std::string existing;  // the spelling that exists; empty for none
    Spelling result;
    std::vector<std::string> asked;
  } cases[] = {
      {"1.MSG",
       "",
       Spelling::kMissing,
       {"1.MSG", "1.mSG", "1.MsG", "1.msG", "1.MSg", "1.mSg", "1.Msg",
        "1.msg"}},
      {"2.msg", "2.mSG", Spelling::kFound, {"2.MSG", "2.mSG"}},
      {"12.345", "", Spelling::kMissing, {"12.345"}},  // no letters at all
      {"\xe4.TXT",
       "",
       Spelling::kMissing,
       {"\xe4.TXT", "\xe4.tXT", "\xe4.TxT", "\xe4.txT", "\xe4.TXt", "\xe4.tXt",
        "\xe4.Txt", "\xe4.txt"}},  // only A-Z and a-z have two cases
      {"ABCD.E", "", Spelling::kUndecided, {}},  // five letters: 32 spellings
  };
  for (const auto& c : cases) {
    std::vector<std::string> asked;
    const Spelling result = TrySpellings(c.name, [&](const std::string& s) {
      asked.push_back(s);
      return s == c.existing;
    });
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(asked, c.asked) << c.name;
  }
}

TEST(DosNameTest, SortByNameComparesUnsignedBytes) {
  DirSearch search;
  for (const char* name : {"b", "\xe4", "B", "_", "A", "a"}) {
    search.entries.push_back(DirEntry{name, 0, 0});
  }
  SortByName(search);
  std::vector<std::string> names;
  for (const DirEntry& entry : search.entries) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "_", "a", "b", "\xe4"}));
}

}  // namespace
}  // namespace toval::dos_name
