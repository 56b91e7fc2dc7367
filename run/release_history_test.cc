/*
 * Exercises the release history on real files in a scratch directory, with a fixed day so that the
 * age of an entry does not depend on the clock. Several tests follow the order a run uses: load,
 * add, write the pending record, then commit or abandon, comparing the bytes on disk along the
 * way. Log lines go to one list that outlives a test, so the fixture empties it first. The last
 * tests cover FileFacts, which needs no history.
 */
#include "run/release_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/run_end.h"
#include "platform/dir_lock.h"
#include "run/driver.h"
#include "support/crc32.h"
#include "test_support.h"

namespace toval::release_history {
namespace {

using ::toval::testing::ScratchDir;

const Date kToday{2027, 1, 2};

ReleaseFile File(const char* name, std::uint64_t size, std::uint32_t crc) {
  return {name, size, crc};
}

// Three releases of different shapes, as a run writes them.
std::vector<Entry> SampleEntries() {
  // Ordered oldest first, as Entries gives them. The shapes are one file, no file and two files,
  // and the last entry holds the extremes: size and CRC of zero, then a size of 4294967296, one
  // more than 32 bits can hold, with the highest CRC.
  return {
      {{2026, 12, 24}, {"CAFE.SDA", {File("CAFE.ZIP", 48213, 0x1a2b3c4d)}}},
      {{2027, 1, 1}, {"NODELIST.Z06", {}}},
      {{2027, 1, 2},
       {"GAMES.SDA",
        {File("GAMES1.ZIP", 0, 0),
         File("GAMES2.ZIP", 4294967296u, 0xffffffff)}}},
  };
}

TEST(DateTextTest, IsDayMonthYear) {
  // The month names come from the state, so StartUp has to fill them before DateText can look one
  // up.
  RunState state;
  driver::StartUp(state);
  EXPECT_EQ(DateText(state.month_names, {2027, 1, 2}).view(), "02 Jan 27");
  EXPECT_EQ(DateText(state.month_names, {1999, 12, 31}).view(), "31 Dec 99");
  // The year is taken modulo 100 and padded, so 2000 gives 00 and not a single 0.
  EXPECT_EQ(DateText(state.month_names, {2000, 7, 9}).view(), "09 Jul 00");
}

// A run's lines of the log, without stamps.
std::vector<std::string>& LoggedLines() {
  // CollectLog is a plain function with no fixture to write to, so the lines live in a static that
  // the tests share.
  static std::vector<std::string> lines;
  return lines;
}

void CollectLog(RunState&, const Text& text) {
  LoggedLines().push_back(text.str());
}

class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoggedLines().clear();
    state_.log_writer = CollectLog;
  }

  Text RecordPath() const { return Text(dir_.path() + "\\TOVAL.HIS"); }

  // Goes through LoadOn, since Load would take today's date from the clock. The age limit is
  // whatever history_days holds at the time of the call.
  History Load() { return History::LoadOn(state_, RecordPath(), kToday); }

  // The names in the scratch directory as stored, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  ScratchDir dir_;
  RunState state_;
};

TEST_F(HistoryTest, MissingRecordIsEmptyAndStaysMissingWhenNothingIsAdded) {
  History history = Load();
  EXPECT_TRUE(history.Entries().empty());
  // With nothing added or dropped, changed_ is false and WritePending returns before it makes a
  // file. Commit then finds nothing pending.
  history.WritePending(state_);
  history.Commit(state_);
  EXPECT_TRUE(Names().empty());
  EXPECT_TRUE(LoggedLines().empty());
}

TEST_F(HistoryTest, PendingRecordIsInvisibleUntilCommit) {
  const std::string old_text = RecordText(SampleEntries());
  dir_.WriteFile("TOVAL.HIS", old_text);
  History history = Load();
  const Release release{"NEW.SDA", {File("NEW.ZIP", 3, 0x33)}};
  EXPECT_FALSE(history.RepeatOf(release).has_value());
  history.Add(release);
  // Added this run, it counts at once: the same file as TIC release.
  EXPECT_EQ(history.RepeatOf({"NEW.TIC", {File("new.zip", 3, 0x33)}}), kToday);

  history.WritePending(state_);
  EXPECT_EQ(dir_.ReadFile("TOVAL.HIS"), old_text);
  const std::string pending = history.PendingPath().str();
  // Exists takes a name inside the scratch directory, so the path is cut after its last backslash.
  const std::string pending_name = pending.substr(pending.rfind('\\') + 1);
  EXPECT_EQ(pending_name.substr(0, 2), "TH");
  ASSERT_TRUE(dir_.Exists(pending_name));

  history.Commit(state_);
  EXPECT_FALSE(dir_.Exists(pending_name));
  // The entry of 2026-12-24 is still expected, so this test needs a default history_days above 9.
  std::vector<Entry> expected = SampleEntries();
  expected.push_back({kToday, release});
  EXPECT_EQ(dir_.ReadFile("TOVAL.HIS"), RecordText(expected));
  // Commit notes the record's path before it renames, so the path is listed among the written
  // ones.
  EXPECT_NE(std::find(state_.written_paths.begin(), state_.written_paths.end(),
                      RecordPath().str()),
            state_.written_paths.end());
}

TEST_F(HistoryTest, AbandonLeavesTheRecordAsItWas) {
  const std::string old_text = RecordText(SampleEntries());
  dir_.WriteFile("TOVAL.HIS", old_text);
  History history = Load();
  history.Add({"NEW.SDA", {}});
  history.WritePending(state_);
  history.Abandon();
  // Abandon cleared pending_, so this returns at once although the added release still counts as a
  // change.
  history.Commit(state_);  // nothing pending any more
  EXPECT_EQ(dir_.ReadFile("TOVAL.HIS"), old_text);
  // The pending name is built from the process number alone, so it can still be asked for after
  // the file is gone.
  const std::string pending = history.PendingPath().str();
  EXPECT_FALSE(dir_.Exists(pending.substr(pending.rfind('\\') + 1)));
}

TEST_F(HistoryTest, OldEntriesAreDroppedWhenWritten) {
  // An entry stays while its age is below the limit. With 5, the ages 1 and 0 stay and 9 goes, and
  // the constructor drops it in memory before any file is written.
  state_.settings.history_days = 5;
  dir_.WriteFile("TOVAL.HIS", RecordText(SampleEntries()));
  History history = Load();
  // 2026-12-24 is 9 days before kToday; the others are younger than 5.
  const std::vector<Entry> all = SampleEntries();
  const std::vector<Entry> young(all.begin() + 1, all.end());
  EXPECT_EQ(history.Entries(), young);
  // A dropped entry no longer makes a repeat, so the same release could be announced again.
  EXPECT_FALSE(
      history.RepeatOf({"CAFE.SDA", {File("CAFE.ZIP", 48213, 0x1a2b3c4d)}}));
  // Dropping alone is a change worth writing.
  history.WritePending(state_);
  history.Commit(state_);
  EXPECT_EQ(dir_.ReadFile("TOVAL.HIS"), RecordText(young));
}

TEST_F(HistoryTest, EmptyFileIsAnEmptyHistoryWithoutWarning) {
  dir_.WriteFile("TOVAL.HIS", "");
  ::testing::internal::CaptureStdout();
  // An empty file parses as a list without entries, not as a failed parse, so it is neither
  // renamed nor reported.
  History history = Load();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(history.Entries().empty());
  EXPECT_TRUE(LoggedLines().empty());
  EXPECT_EQ(Names(), std::vector<std::string>{"TOVAL.HIS"});
}

// However much is damaged: one console line, one log line, the file kept
// under a name that replaces nothing, a new record begun.
TEST_F(HistoryTest, DamagedRecordIsSetAsideOnceAndANewOneBegun) {
  const std::string text = RecordText(SampleEntries());
  // The last 20 bytes are lost and 100 zero bytes stand in their place, so the start of the record
  // is still sound but the whole must be refused.
  const std::string damaged =
      text.substr(0, text.size() - 20) + std::string(100, '\0');
  // Takes the first name SetAside tries. The rename to TOVAL.BAD is refused because that name
  // exists, and the next number gives TOVAL.B01.
  dir_.WriteFile("TOVAL.BAD", "an earlier damaged record");
  dir_.WriteFile("TOVAL.HIS", damaged);

  ::testing::internal::CaptureStdout();
  History history = Load();
  const std::string console = ::testing::internal::GetCapturedStdout();

  const std::string record = RecordPath().str();
  const std::string aside = dir_.path() + "\\TOVAL.B01";
  EXPECT_EQ(console, "        Warning: history " + record +
                         " is damaged, kept as " + aside +
                         ", a new one begun\r\n");
  EXPECT_EQ(LoggedLines(), std::vector<std::string>{
                               "History " + record + " damaged, kept as " +
                               aside + ", a new one begun"});
  EXPECT_TRUE(history.Entries().empty());
  EXPECT_EQ(dir_.ReadFile("TOVAL.B01"), damaged);
  EXPECT_EQ(dir_.ReadFile("TOVAL.BAD"), "an earlier damaged record");
  // The damaged file was moved, not copied, so there is no record under this name until Commit.
  EXPECT_FALSE(dir_.Exists("TOVAL.HIS"));

  // The new record is written even when the run announces nothing.
  history.WritePending(state_);
  history.Commit(state_);
  EXPECT_EQ(dir_.ReadFile("TOVAL.HIS"), RecordText({}));
}

TEST_F(HistoryTest, DamagedRecordOfALowerCaseNameKeepsItsCase) {
  // The first line alone counts as damaged, unlike a file with no bytes. The name has no capital
  // letter, so AsideName also writes its extension in lower case.
  dir_.WriteFile("toval.his", "TOVAL release history 1\r\n");
  ::testing::internal::CaptureStdout();
  // The returned history is dropped without WritePending, so no new record appears beside the
  // renamed one.
  History::LoadOn(state_, Text(dir_.path() + "\\toval.his"), kToday);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(Names(), std::vector<std::string>{"toval.bad"});
}

TEST_F(HistoryTest, PendingRecordsOfKilledRunsGoUnderTheLock) {
  // Fits the pattern of pending names: TH, six characters and the extension $$$.
  dir_.WriteFile("TH00BEEF.$$$", "a killed run's");
  Load();
  EXPECT_TRUE(dir_.Exists("TH00BEEF.$$$"));  // not without the lock

  std::string busy;
  // RemoveStalePending asks state_.locks whether this directory is held, so the lock must be taken
  // through the same state that LoadOn gets.
  ASSERT_TRUE(platform::LockDirectories({dir_.path()}, 0, state_.locks, busy));
  Load();
  platform::UnlockDirectories(state_.locks);
  EXPECT_FALSE(dir_.Exists("TH00BEEF.$$$"));
}

TEST_F(HistoryTest, UnwritableRecordEndsTheRunAndLeavesNoPendingFile) {
  // Built from entries in memory, which touches no file. The directory NONE does not exist, so the
  // first failure comes when the pending record is written.
  History history(Text(dir_.path() + "\\NONE\\TOVAL.HIS"), {}, kToday, 60);
  history.Add({"NEW.SDA", {}});
  EXPECT_THROW(history.WritePending(state_), IoFailure);
  // WritePending sets pending_ before it writes and clears it through Abandon when that fails.
  // Were it still set, this call would try the rename and throw.
  history.Commit(state_);  // nothing pending
}

TEST(FileFactsTest, NameSizeAndCrcOfARegularFile) {
  ScratchDir dir;
  dir.WriteFile("CHECK.TXT", "123456789");
  dir.WriteFile("EMPTY.ZIP", "");
  const auto facts = FileFacts(Text(dir.path() + "\\check.txt"));
  ASSERT_TRUE(facts.has_value());
  // The name is taken from the path as given, not as stored: the file is CHECK.TXT but the facts
  // say check.txt.
  EXPECT_EQ(facts->name, "check.txt");
  EXPECT_EQ(facts->size, 9u);
  // The well-known check value of CRC-32 for the digits 1 to 9.
  EXPECT_EQ(facts->crc32, 0xcbf43926u);

  const auto empty = FileFacts(Text(dir.path() + "\\EMPTY.ZIP"));
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->size, 0u);
  // With no bytes to read the loop never runs, and finishing the start value gives 0.
  EXPECT_EQ(empty->crc32, 0u);

  EXPECT_FALSE(FileFacts(Text(dir.path() + "\\NONE.ZIP")).has_value());
  dir.MakeDir("SUB.DIR");
  // A directory exists but is no regular file, so it gives nothing, just like a missing one.
  EXPECT_FALSE(FileFacts(Text(dir.path() + "\\SUB.DIR")).has_value());
}

// A file larger than one piece of reading is read whole.
TEST(FileFactsTest, ReadsAFileOfManyPieces) {
  ScratchDir dir;
  std::string bytes;
  // At 65536 bytes a piece, 200000 bytes take three full pieces and a last one of 3392.
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i * 7);
  dir.WriteFile("BIG.ZIP", bytes);
  const auto facts = FileFacts(Text(dir.path() + "\\BIG.ZIP"));
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->size, bytes.size());
  // The CRC carried from piece to piece must equal the one taken over all bytes in a single call.
  EXPECT_EQ(facts->crc32, crc32::Of(bytes));
}

}  // namespace
}  // namespace toval::release_history
