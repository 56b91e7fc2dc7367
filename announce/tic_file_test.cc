#include "announce/tic_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace toval::announce {
namespace {

using std::string;

// The values kept, in a fixed order, each quoted so that blanks show.
string Describe(const TicFile& tic) {
  string out;
  auto single = [&out](const char* name, bool seen, const ShortText<80>& v) {
    if (seen) out += string(name) + "='" + v.str() + "' ";
  };
  single("Area", tic.has_area, tic.area);
  single("Areadesc", tic.has_areadesc, tic.areadesc);
  single("File", tic.has_file, tic.file);
  single("Desc", tic.has_desc, tic.desc);
  single("Replaces", tic.has_replaces, tic.replaces);
  single("Crc", tic.has_crc, tic.crc);
  for (int i = 0; i < tic.ldesc_count; ++i) {
    out += "Ldesc='" + tic.ldesc[i].str() + "' ";
  }
  if (!out.empty()) out.pop_back();
  return out;
}

TEST(ApplyTicLineTest, KeepsTheValuesAnAnnouncementTakes) {
  const string long_value = string(80, 'v') + "CUT";
  const struct {
    const char* what;
    std::vector<string> lines;
    string kept;
  } cases[] = {
      {"every keyword used",
       {"Area SDNFILES", "Areadesc SDN releases", "File README.ZIP",
        "Desc A fine release", "Ldesc first", "Ldesc second",
        "Replaces README.OLD", "Crc CBF43926"},
       "Area='SDNFILES' Areadesc='SDN releases' File='README.ZIP' "
       "Desc='A fine release' Replaces='README.OLD' Crc='CBF43926' "
       "Ldesc='first' Ldesc='second'"},
      {"keywords in any case",
       {"AREA A", "fIlE F.ZIP", "desc d", "LDESC l", "cRc 1"},
       "Area='A' File='F.ZIP' Desc='d' Crc='1' Ldesc='l'"},
      {"blanks and tabs around the value",
       {"Area \t  SDN  \t", "Desc\tTabbed  desc", "Ldesc    indented  "},
       "Area='SDN' Desc='Tabbed  desc' Ldesc='indented'"},
      {"the first value counts",
       {"Area ONE", "Area TWO", "Desc a", "Desc b"},
       "Area='ONE' Desc='a'"},
      {"an empty value does not count",
       {"Area", "Area   ", "Area REAL", "Desc \t", "Desc later"},
       "Area='REAL' Desc='later'"},
      {"empty Ldesc lines count",
       {"Ldesc", "Ldesc   ", "Ldesc x"},
       "Ldesc='' Ldesc='' Ldesc='x'"},
      {"values cut to 80",
       {"Desc " + long_value, "Ldesc " + long_value},
       "Desc='" + string(80, 'v') + "' Ldesc='" + string(80, 'v') + "'"},
      {"secrets and routes leave nothing",
       {"Pw SECRET", "Path 1:2/3 1234567890 Mon Jan 01", "Seenby 1:2/3", "PW x",
        "seenby y", "Origin 1:2/3", "From 1:2/3", "To Sysop"},
       ""},
      {"unknown and near keywords",
       {"Areas X", "Are X", "Files Y", "xDesc z", " Area LEADING", "", "   ",
        "Desc"},
       ""},
      {"control bytes and NUL kept as bytes",
       {string("Desc a\x01"
               "b\0c",
               10),
        "Area \xb0\xb1"},
       string("Area='\xb0\xb1' Desc='a\x01"
              "b\0c'",
              22)},
  };
  for (const auto& c : cases) {
    TicFile tic;
    for (const string& line : c.lines) ApplyTicLine(tic, line);
    EXPECT_EQ(Describe(tic), c.kept) << c.what;
  }
}

TEST(ApplyTicLineTest, LdescLinesStopAtTheMostThatCanFit) {
  TicFile tic;
  for (int i = 0; i < kMaxLdescLines + 10; ++i) {
    ApplyTicLine(tic, "Ldesc line " + std::to_string(i));
  }
  ASSERT_EQ(tic.ldesc_count, kMaxLdescLines);
  EXPECT_EQ(tic.ldesc[kMaxLdescLines - 1].str(),
            "line " + std::to_string(kMaxLdescLines - 1));
}

class ReadTicFileTest : public ::testing::Test {
 protected:
  string Read(const string& bytes, int expected_error = 0) {
    TicFile tic;
    tic.has_replaces = true;  // cleared by the read
    EXPECT_EQ(ReadTicFile(dir_.WriteFile("RELEASE.TIC", bytes), tic),
              expected_error);
    return Describe(tic);
  }
  testing::ScratchDir dir_;
};

TEST_F(ReadTicFileTest, LineEnds) {
  const struct {
    const char* what;
    string bytes;
    string kept;
  } cases[] = {
      {"CR LF", "Area A\r\nFile F.ZIP\r\n", "Area='A' File='F.ZIP'"},
      {"LF alone", "Area A\nFile F.ZIP\n", "Area='A' File='F.ZIP'"},
      {"CR alone", "Area A\rFile F.ZIP\r", "Area='A' File='F.ZIP'"},
      {"CR LF LF gives an empty line between", "Ldesc a\r\n\nLdesc b\r\n",
       "Ldesc='a' Ldesc='b'"},
      {"last line without an end", "Area A\r\nFile F.ZIP",
       "Area='A' File='F.ZIP'"},
      {"^Z ends the file", "Area A\r\nFile F.Z\x1aIP\r\nDesc d\r\n",
       "Area='A' File='F.Z'"},
      {"empty file", "", ""},
      {"UTF-8 byte-order mark",
       "\xEF\xBB\xBF"
       "Area A\r\nFile F.ZIP\r\n",
       "Area='A' File='F.ZIP'"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.bytes), c.kept) << c.what;
}

TEST_F(ReadTicFileTest, ReadsAtMostItsBounds) {
  // A line far longer than a buffer keeps its first 80 value characters
  // and the next line is read in full.
  EXPECT_EQ(Read("Desc " + string(100000, 'd') + "\r\nArea A\r\n"),
            "Area='A' Desc='" + string(80, 'd') + "'");

  // Lines beyond the limit are not read.
  string many;
  for (int i = 1; i < kMaxTicLines; ++i) many += "Seenby 1:2/3\r\n";
  EXPECT_EQ(Read(many + "Area LAST\r\nArea LATE\r\n"), "Area='LAST'");
  EXPECT_EQ(Read(many + "Seenby 1:2/3\r\nArea LATE\r\n"), "");

  // Bytes beyond the limit are not read, and the line they cut is
  // dropped.
  const string filler = string(kMaxTicBytes - 20, 'x') + "\r\n";
  EXPECT_EQ(Read(filler + "Area IN\r\n" + "Crc 12345678\r\n"), "Area='IN'");
}

TEST_F(ReadTicFileTest, AnyBytes) {
  string binary;
  for (int i = 0; i < 256 * 64; ++i) binary.push_back(static_cast<char>(i * 7));
  Read(binary);  // any result, no failure
  EXPECT_EQ(Read(string("Area A\0B\r\n\0\0\0\r\nFile X\r\n", 21)),
            string("Area='A\0B' File='X'", 19));
}

TEST_F(ReadTicFileTest, MissingFile) {
  TicFile tic;
  EXPECT_EQ(ReadTicFile(dir_.Join("ABSENT.TIC"), tic), 2);
}

}  // namespace
}  // namespace toval::announce
