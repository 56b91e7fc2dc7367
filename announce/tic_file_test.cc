/*
 * Checks the parsing of single TIC lines first and then of whole files with their line ends and
 * limits. Describe turns a TicFile into one string, so a comparison shows in one go what was kept
 * and that nothing else was. The ApplyTicLine tests feed lines straight in; the file tests write
 * bytes to a scratch directory and go through ReadTicFile.
 */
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
  // The flag decides, not the text, so a value stored without its flag would be missing from the
  // result.
  auto single = [&out](const char* name, bool seen, const string& v) {
    if (seen) out += string(name) + "='" + v + "' ";
  };
  single("Area", tic.has_area, tic.area);
  single("Areadesc", tic.has_areadesc, tic.areadesc);
  single("File", tic.has_file, tic.file);
  single("Long", tic.has_long_name, tic.long_name);
  single("Replaces", tic.has_replaces, tic.replaces);
  single("Crc", tic.has_crc, tic.crc);
  single("From", tic.has_from, tic.from);
  single("Pw", tic.has_password, tic.password);
  single("Origin", tic.has_origin, tic.origin);
  for (const string& line : tic.desc) out += "Desc='" + line + "' ";
  for (const string& line : tic.ldesc) out += "Ldesc='" + line + "' ";
  // Each entry ends in a blank; the last one goes, and a TicFile with nothing kept gives an empty
  // string.
  if (!out.empty()) out.pop_back();
  return out;
}

TEST(ApplyTicLineTest, KeepsTheValuesAnAnnouncementTakes) {
  const string long_value = string(300, 'v');
  // Literals are split after \x01 because the b that follows would be read as another hex digit,
  // and the lengths are given because a plain literal would stop at the NUL.
  const struct {
    const char* what;
    std::vector<string> lines;
    string kept;
  } cases[] = {
      {"every keyword used",
       {"Area SDNFILES", "Areadesc SDN releases", "File README.ZIP",
        "Lfile readme-2026.zip", "Desc A fine release", "Ldesc first",
        "Ldesc second", "Replaces README.OLD", "Crc CBF43926", "From 2:170/2",
        "Pw Secret", "Origin 2:2/0"},
       "Area='SDNFILES' Areadesc='SDN releases' File='README.ZIP' "
       "Long='readme-2026.zip' Replaces='README.OLD' Crc='CBF43926' "
       "From='2:170/2' Pw='Secret' Origin='2:2/0' Desc='A fine release' "
       "Ldesc='first' Ldesc='second'"},
      {"keywords in any case",
       {"AREA A", "fIlE F.ZIP", "desc d", "LDESC l", "cRc 1", "fullNAME f"},
       "Area='A' File='F.ZIP' Long='f' Crc='1' Desc='d' Ldesc='l'"},
      {"Lfile or Fullname, the first counts",
       {"Fullname first.zip", "Lfile second.zip"},
       "Long='first.zip'"},
      {"blanks and tabs around a value; Ldesc keeps what follows its "
       "separator",
       {"Area \t  SDN  \t", "Desc\tTabbed  desc", "Ldesc    indented  ",
        "Ldesc\t\tart\t", "Ldesc x"},
       "Area='SDN' Desc='Tabbed  desc' Ldesc='   indented' Ldesc='\tart' "
       "Ldesc='x'"},
      {"the first value counts, every Desc line does",
       {"Area ONE", "Area TWO", "Desc a", "Desc b", "Desc c"},
       "Area='ONE' Desc='a' Desc='b' Desc='c'"},
      {"an empty value does not count",
       {"Area", "Area   ", "Area REAL", "Desc \t", "Desc later"},
       "Area='REAL' Desc='later'"},
      {"empty Ldesc lines count",
       {"Ldesc", "Ldesc   ", "Ldesc x"},
       "Ldesc='' Ldesc='' Ldesc='x'"},
      {"long values kept whole",
       {"Desc " + long_value, "Ldesc " + long_value},
       "Desc='" + long_value + "' Ldesc='" + long_value + "'"},
      {"routes leave nothing",
       {"Path 1:2/3 1234567890 Mon Jan 01", "Seenby 1:2/3", "seenby y",
        "To Sysop"},
       ""},
      {"unknown and near keywords",
       {"Areas X", "Are X", "Files Y", "xDesc z", " Area LEADING", "", "   ",
        "Desc", "Ldescx y"},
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
    // The lines of a case build on one another, which is how the first-value rule gets tested.
    for (const string& line : c.lines) ApplyTicLine(tic, line);
    EXPECT_EQ(Describe(tic), c.kept) << c.what;
  }
}

TEST(ApplyTicLineTest, DescriptionLinesStopAtTheMostThatCanFit) {
  TicFile tic;
  // Ten lines of each kind too many. Numbering starts at 0, so the last one kept is kMaxDescLines
  // - 1, and the two lists fill up independently.
  for (std::size_t i = 0; i < kMaxDescLines + 10; ++i) {
    ApplyTicLine(tic, "Ldesc line " + std::to_string(i));
    ApplyTicLine(tic, "Desc line " + std::to_string(i));
  }
  ASSERT_EQ(tic.ldesc.size(), kMaxDescLines);
  ASSERT_EQ(tic.desc.size(), kMaxDescLines);
  EXPECT_EQ(tic.ldesc.back(), "line " + std::to_string(kMaxDescLines - 1));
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

// A CR, an LF or the pair ends one line. The ^Z case keeps F.Z because the bytes before the mark
// are still applied as a line, while IP and the Desc line are left out.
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

// "Desc " takes 5 of the 512 bytes kept, which leaves 507 for the value.
TEST_F(ReadTicFileTest, ReadsAtMostItsBounds) {
  // A line far longer than a buffer keeps its first 512 bytes and the
  // next line is read in full.
  EXPECT_EQ(Read("Desc " + string(100000, 'd') + "\r\nArea A\r\n"),
            "Area='A' Desc='" + string(507, 'd') + "'");

  // Lines beyond the limit are not read.
  string many;
  // Starting at 1 makes 4095 lines, so the Area line added next is number 4096 and the last one
  // applied. One more Seenby line takes that place and leaves no Area.
  for (int i = 1; i < kMaxTicLines; ++i) many += "Seenby 1:2/3\r\n";
  EXPECT_EQ(Read(many + "Area LAST\r\nArea LATE\r\n"), "Area='LAST'");
  EXPECT_EQ(Read(many + "Seenby 1:2/3\r\nArea LATE\r\n"), "");

  // Bytes beyond the limit are not read, and the line they cut is
  // dropped.
  const string filler = string(kMaxTicBytes - 20, 'x') + "\r\n";
  // The filler takes all but 18 bytes and "Area IN" with its line end takes 9. The other 9 hold
  // "Crc 12345", a cut line whose value must not be kept.
  EXPECT_EQ(Read(filler + "Area IN\r\n" + "Crc 12345678\r\n"), "Area='IN'");
}

TEST_F(ReadTicFileTest, AnyBytes) {
  string binary;
  // 7 is odd, so each run of 256 bytes holds every byte value once.
  for (int i = 0; i < 256 * 64; ++i) binary.push_back(static_cast<char>(i * 7));
  Read(binary);  // any result, no failure
  // The length 21 ends the input right after "File X", so the last line has no line end. The line
  // of three NULs matches no keyword.
  EXPECT_EQ(Read(string("Area A\0B\r\n\0\0\0\r\nFile X\r\n", 21)),
            string("Area='A\0B' File='X'", 19));
}

TEST_F(ReadTicFileTest, MissingFile) {
  TicFile tic;
  // 2 is the DOS error number for a file not found.
  EXPECT_EQ(ReadTicFile(dir_.Join("ABSENT.TIC"), tic), 2);
}

}  // namespace
}  // namespace toval::announce
