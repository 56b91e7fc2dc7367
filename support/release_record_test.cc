#include "support/release_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/crc32.h"

namespace toval::release_record {
namespace {

const Date kToday{2027, 1, 2};

ReleaseFile File(const char* name, std::uint64_t size, std::uint32_t crc) {
  return {name, size, crc};
}

std::size_t LineEnds(const std::string& text) {
  std::size_t count = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos;
       at = text.find("\r\n", at + 2)) {
    ++count;
  }
  return count;
}

// Three releases of different shapes, as a run writes them.
std::vector<Entry> SampleEntries() {
  return {
      {{2026, 12, 24}, {"CAFE.SDA", {File("CAFE.ZIP", 48213, 0x1a2b3c4d)}}},
      {{2027, 1, 1}, {"NODELIST.Z06", {}}},
      {{2027, 1, 2},
       {"GAMES.SDA",
        {File("GAMES1.ZIP", 0, 0),
         File("GAMES2.ZIP", 4294967296u, 0xffffffff)}}},
  };
}

TEST(RecordTextTest, IsTheHeadingOneLinePerReleaseAndTheMark) {
  const std::vector<Entry> entries = {
      {{2027, 1, 2}, {"CAFE.SDA", {File("CAFE.ZIP", 48213, 0x1a2b3c4d)}}},
      {{2026, 3, 9}, {"NODELIST.Z06", {}}},
  };
  const std::string body =
      "TOVAL release history 1\r\n"
      "2027-01-02 CAFE.SDA CAFE.ZIP 48213 1a2b3c4d\r\n"
      "2026-03-09 NODELIST.Z06\r\n";
  char mark[32];
  std::snprintf(mark, sizeof mark, "END 2 %08x\r\n",
                static_cast<unsigned>(crc32::Of(body)));
  EXPECT_EQ(RecordText(entries), body + mark);
  EXPECT_EQ(RecordText({}).substr(0, 25), "TOVAL release history 1\r\n");
}

// Names come from the network: whatever they hold, each entry stays one
// line of blank-separated fields and reads back as it was.
TEST(RecordTextTest, AnyNameRoundTripsWithoutBreakingTheRecord) {
  const std::string hostile[] = {
      "CAF\xc9.SDA",           // a Latin-1 byte, stored raw by the mailer
      "A B.ZIP",               // a blank, the field separator
      "LINE\r\nEND 0 0",       // a line end and a forged mark
      "LF\nONLY",              // a bare LF
      std::string("N\0L", 3),  // a NUL
      "100%.ZIP",              // the escape character itself
      "%41",                   // what reads as an escape
      "~",                     // the mark of an empty name
      "",                      // an empty name
      "TAB\tX\x7f\xff",        // a tab, DEL, the highest byte
  };
  for (const std::string& name : hostile) {
    std::vector<Entry> entries = {
        {kToday, {name, {File("", 1, 2)}}},
        {kToday, {name, {}}},
    };
    entries.front().release.files.front().name = name;
    const std::string text = RecordText(entries);
    EXPECT_EQ(LineEnds(text), entries.size() + 2) << name;
    EXPECT_EQ(text.find('\0'), std::string::npos) << name;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
              static_cast<long>(entries.size() + 2))
        << name;
    const auto parsed = ParseRecord(text);
    ASSERT_TRUE(parsed.has_value()) << name;
    EXPECT_EQ(*parsed, entries) << name;
  }
}

TEST(ParseRecordTest, ReadsBackWhatWasWritten) {
  for (const std::vector<Entry>& entries :
       {std::vector<Entry>{}, SampleEntries()}) {
    const auto parsed = ParseRecord(RecordText(entries));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, entries);
  }
  // An empty file is an empty record, not a damaged one.
  const auto empty = ParseRecord("");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

// Every cut but the one to nothing is found: at a line end too, as the
// mark is then missing.
TEST(ParseRecordTest, FindsEveryCut) {
  const std::string text = RecordText(SampleEntries());
  for (std::size_t size = 1; size < text.size(); ++size) {
    EXPECT_FALSE(ParseRecord(text.substr(0, size)).has_value()) << size;
  }
}

TEST(ParseRecordTest, FindsEveryChangedByte) {
  const std::string text = RecordText(SampleEntries());
  for (const char flip : {'\x01', '\x20', '\x80'}) {
    for (std::size_t at = 0; at < text.size(); ++at) {
      std::string changed = text;
      changed[at] = static_cast<char>(changed[at] ^ flip);
      EXPECT_FALSE(ParseRecord(changed).has_value())
          << "byte " << at << " flipped by " << int{flip};
    }
  }
}

TEST(ParseRecordTest, RefusesWhatIsNoWholeRecord) {
  const std::string text = RecordText(SampleEntries());
  const std::size_t mark = text.rfind("END ");
  std::string unix_ends;
  for (const char c : text) {
    if (c != '\r') unix_ends += c;
  }
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"mark missing", text.substr(0, mark)},
      {"NUL tail", text + std::string(512, '\0')},
      {"line behind the mark", text + "2027-01-02 X.SDA\r\n"},
      {"mark twice", text + text.substr(mark)},
      {"line ends made LF", unix_ends},
      {"mark alone", text.substr(mark)},
      {"another file", "* 02 Jan 10:00:00  TOVAL - Adding X.SDA\r\n"},
      {"only NUL bytes", std::string(4096, '\0')},
      // Sound marks over entries that are no entries.
      {"no date", RecordText({}).insert(25, "CAFE.SDA\r\n")},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(ParseRecord(c.bytes).has_value()) << c.name;
  }
}

// Lines that a sound mark covers but no run writes: a hand-made record.
TEST(ParseRecordTest, RefusesMalformedEntriesUnderASoundMark) {
  const char* lines[] = {
      "2027-02-30 X.SDA",                    // no such day
      "2027-13-01 X.SDA",                    // no such month
      "27-01-02 X.SDA",                      // a short year
      "2027-01-02",                          // no release name
      "2027-01-02 X.SDA A.ZIP 1",            // a file without its CRC
      "2027-01-02 X.SDA A.ZIP x 1a2b3c4d",   // a size of letters
      "2027-01-02 X.SDA A.ZIP 1 1a2b3c4",    // a CRC of seven digits
      "2027-01-02 X.SDA A.ZIP 1 1a2b3c4d ",  // a blank at the end
      "2027-01-02  X.SDA",                   // two blanks
      "2027-01-02 X%4",                      // a cut escape
      "2027-01-02 X%G0",                     // an escape of no hex digits
  };
  for (const char* line : lines) {
    std::string body =
        "TOVAL release history 1\r\n" + std::string(line) + "\r\n";
    char mark[32];
    std::snprintf(mark, sizeof mark, "END 1 %08x\r\n",
                  static_cast<unsigned>(crc32::Of(body)));
    EXPECT_FALSE(ParseRecord(body + mark).has_value()) << line;
  }
}

TEST(DaysBeforeTest, CountsCalendarDays) {
  const struct {
    Date date, today;
    int days;
  } cases[] = {
      {{2027, 1, 2}, {2027, 1, 2}, 0},
      {{2027, 1, 1}, {2027, 1, 2}, 1},
      {{2026, 12, 31}, {2027, 1, 1}, 1},
      {{2024, 2, 28}, {2024, 3, 1}, 2},  // a leap year
      {{2100, 2, 28}, {2100, 3, 1}, 1},  // none
      {{2000, 2, 28}, {2000, 3, 1}, 2},  // one again
      {{2026, 1, 2}, {2027, 1, 2}, 365},
      {{2027, 1, 3}, {2027, 1, 2}, -1},
      {{1980, 1, 1}, {2027, 1, 2}, 17168},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DaysBefore(c.date, c.today), c.days)
        << c.date.year << "-" << c.date.month << "-" << c.date.day;
  }
}

TEST(RepeatInTest, FollowsTheRule) {
  const std::vector<Entry> entries = {
      {{2026, 11, 4},  // 59 days before kToday
       {"OLD.SDA", {File("OLD.ZIP", 10, 0x10)}}},
      {{2026, 11, 3},  // 60 days before: too old for 60 days
       {"OLDER.SDA", {File("OLDER.ZIP", 10, 0x11)}}},
      {{2026, 12, 24},
       {"CAFE.SDA",
        {File("CAFE.ZIP", 48213, 0x1a2b3c4d), File("CAFE.TXT", 7, 0x7)}}},
      {{2027, 1, 1}, {"CAFE.TIC", {File("cafe.zip", 48213, 0x1a2b3c4d)}}},
      {{2026, 12, 30}, {"NODELIST.TIC", {}}},
      {{2026, 12, 31}, {"FULL.TIC", {File("FULL.ZIP", 1, 1)}}},
  };
  const struct {
    const char* name;
    Release release;
    int days;
    std::optional<Date> date;
  } cases[] = {
      {"the same files",
       {"CAFE.SDA", {File("CAFE.TXT", 7, 0x7)}},
       60,
       Date{2026, 12, 24}},
      {"a file name in another case, the newest entry",
       {"X.SDA", {File("Cafe.Zip", 48213, 0x1a2b3c4d)}},
       60,
       Date{2027, 1, 1}},
      {"files of two entries, the newest that one needed",
       {"X.SDA", {File("CAFE.TXT", 7, 0x7), File("FULL.ZIP", 1, 1)}},
       60,
       Date{2026, 12, 31}},
      {"another size", {"CAFE.SDA", {File("CAFE.TXT", 8, 0x7)}}, 60, {}},
      {"another CRC", {"CAFE.SDA", {File("CAFE.TXT", 7, 0x8)}}, 60, {}},
      {"another name", {"CAFE.SDA", {File("CAFE2.TXT", 7, 0x7)}}, 60, {}},
      {"one file never seen",
       {"CAFE.SDA", {File("CAFE.TXT", 7, 0x7), File("NEW.ZIP", 1, 2)}},
       60,
       {}},
      {"59 days old",
       {"OLD.SDA", {File("OLD.ZIP", 10, 0x10)}},
       60,
       Date{2026, 11, 4}},
      {"60 days old", {"OLDER.SDA", {File("OLDER.ZIP", 10, 0x11)}}, 60, {}},
      {"59 days old, kept 59 days",
       {"OLD.SDA", {File("OLD.ZIP", 10, 0x10)}},
       59,
       {}},
      {"60 days old, kept 61 days",
       {"OLDER.SDA", {File("OLDER.ZIP", 10, 0x11)}},
       61,
       Date{2026, 11, 3}},
      {"no file, an entry of its name without files, any case",
       {"nodelist.tic", {}},
       60,
       Date{2026, 12, 30}},
      {"no file, an entry of its name with files", {"FULL.TIC", {}}, 60, {}},
      {"no file, no entry of its name", {"OTHER.TIC", {}}, 60, {}},
      {"no file, the entry too old", {"NODELIST.TIC", {}}, 3, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RepeatIn(entries, c.release, kToday, c.days), c.date) << c.name;
  }
}

}  // namespace
}  // namespace toval::release_record
