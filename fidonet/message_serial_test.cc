/*
 * Checks how message serials are chosen and recorded, first as plain arithmetic and record text,
 * then through NextSerial on a scratch directory. A run starts at the clock's time base or just
 * above the last recorded serial, whichever is ahead on a circle of 2^32 values. It sets serials
 * aside in growing blocks and puts each block's last serial in TOVAL.SEQ before using the block,
 * so that a later run can go on above it. Because serials wrap, the range checks use unsigned
 * differences.
 */
#include "fidonet/message_serial.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/run_end.h"
#include "platform/dir_cache.h"
#include "platform/dir_lock.h"
#include "platform/utc_clock.h"
#include "test_support.h"

namespace toval::fidonet {
namespace {

using std::string;

// The base is 45 times the Unix seconds modulo 2^32. At 1813430636 the product is 4 short of 19 *
// 2^32, which leaves 4294967292; one second more adds 45 and lands on 41.
TEST(TimeBaseTest, FortyFiveToTheSecondAroundTheCircle) {
  EXPECT_EQ(TimeBase(0), 0u);
  EXPECT_EQ(TimeBase(1), 45u);
  EXPECT_EQ(TimeBase(-1), 0u);
  // 2026-07-06 14:05:09 UTC.
  EXPECT_EQ(TimeBase(1783346709), 0xaf4f01b1u);
  // 2027-06-19 18:43:57 UTC: the circle starts again.
  EXPECT_EQ(TimeBase(1813430636), 4294967292u);
  EXPECT_EQ(TimeBase(1813430637), 41u);
}

struct FirstCase {
  const char* name;
  std::uint32_t base;
  std::optional<std::uint32_t> last;
  std::uint32_t first;
};

class FirstSerialTest : public ::testing::TestWithParam<FirstCase> {};

// The expected values follow from the unsigned distance between the base and last + 1: below 2^31
// last + 1 is taken, otherwise the base. In AheadAcrossTheWrap 4 - 0xfffffff0 is 20, so 4 is
// right; a plain maximum would pick the base and repeat serials.
TEST_P(FirstSerialTest, AheadOfTheTimeBaseOrTheTimeBase) {
  EXPECT_EQ(FirstSerial(GetParam().base, GetParam().last), GetParam().first);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstSerialTest,
    ::testing::Values(
        FirstCase{"NoRecord", 1000, std::nullopt, 1000},
        FirstCase{"EarlierRun", 1000, 500, 1000},
        FirstCase{"LastJustBelowTheBase", 1000, 999, 1000},
        FirstCase{"SameSecond", 1000, 1015, 1016},
        FirstCase{"ClockSetBack", 1000, 900000, 900001},
        FirstCase{"EarlierRunAcrossTheWrap", 5, 0xfffffff0u, 5},
        FirstCase{"AheadAcrossTheWrap", 0xfffffff0u, 3, 4},
        FirstCase{"LastAtTheTop", 0xfffffff0u, 0xffffffffu, 0},
        // Half the circle or more behind counts as an earlier run.
        FirstCase{"HalfACircleOn", 0, 0x7fffffffu, 0},
        FirstCase{"JustUnderHalfACircleOn", 0, 0x7ffffffeu, 0x7fffffffu}),
    [](const ::testing::TestParamInfo<FirstCase>& test_case) {
      // This becomes part of the test's name, so gtest needs it unique and made of letters and
      // digits.
      return string(test_case.param.name);
    });

// Three years of hourly runs of 10,000 announcements each: every run
// sets aside 16 + 32 + ... + 4096 + 4096 = 12,272 serials. Each run must
// start beyond what the one before set aside, and all of them together
// must not reach round the circle to the first one.
TEST(FirstSerialTest, HourlyRunsOfTenThousandNeverRepeatInThreeYears) {
  constexpr std::int64_t kStart = 1783346709;
  constexpr std::int64_t kThreeYears = 3 * 36525LL * 864;  // 3 * 365.25 days
  constexpr std::uint32_t kSetAside = 12272;
  std::uint32_t previous = FirstSerial(TimeBase(kStart), std::nullopt);
  // Kept in 64 bits, since a 32-bit sum would wrap and hide a full turn of the circle.
  std::uint64_t span = 0;  // from the very first serial to `previous`
  for (std::int64_t t = kStart + 3600; t < kStart + kThreeYears; t += 3600) {
    // The second argument is the last serial the run before set aside, as its record would hold
    // it.
    const std::uint32_t first =
        FirstSerial(TimeBase(t), previous + kSetAside - 1);
    const std::uint32_t step = first - previous;
    ASSERT_GE(step, kSetAside) << "at " << t;
    span += step;
    previous = first;
  }
  // An hour moves the base by 3600 * 45 = 162,000, far more than 12,272, so the clock sets each
  // start. The 26,297 steps add up to 4,260,114,000, which is still below 2^32.
  EXPECT_LE(span + kSetAside, 0x100000000ULL);
}

TEST(SerialTextTest, EightLowerCaseHexDigits) {
  EXPECT_EQ(SerialText(0), "00000000");
  EXPECT_EQ(SerialText(0xaf4f01b1u), "af4f01b1");
  EXPECT_EQ(SerialText(0xffffffffu), "ffffffff");
  EXPECT_EQ(SerialRecordText(0xabcu), "00000abc\r\n");
}

TEST(ParseSerialRecordTest, OnlyTheExactFormPasses) {
  EXPECT_EQ(ParseSerialRecord("00000abc\r\n"), 0xabcu);
  EXPECT_EQ(ParseSerialRecord("ffffffff\r\n"), 0xffffffffu);
  for (const char* damaged :
       {"", "00000abc", "00000abc\n", "0000abc\r\n", "000000abc\r\n",
        "00000ABC\r\n", "00000abg\r\n", " 0000abc\r\n", "00000abc\r\nx"}) {
    EXPECT_EQ(ParseSerialRecord(damaged), std::nullopt) << damaged;
  }
  // Built with an explicit length because a C string would end at the NUL. The size of ten bytes
  // is right, so the NUL itself must cause the refusal.
  EXPECT_EQ(ParseSerialRecord(string("0000\0abc\r\n", 10)), std::nullopt);
}

TEST(SerialRecordPathTest, BesideTheLogFile) {
  EXPECT_EQ(SerialRecordPath("C:\\FIDO\\TOVAL.LOG").view(),
            "C:\\FIDO\\TOVAL.SEQ");
  EXPECT_EQ(SerialRecordPath("/var/log/fido/toval.log").view(),
            "/var/log/fido/TOVAL.SEQ");
  EXPECT_EQ(SerialRecordPath("/srv/fido\\LOG.TXT").view(),
            "/srv/fido\\TOVAL.SEQ");
  EXPECT_EQ(SerialRecordPath("C:TOVAL.LOG").view(), "C:TOVAL.SEQ");
  EXPECT_EQ(SerialRecordPath("TOVAL.LOG").view(), "TOVAL.SEQ");
  EXPECT_EQ(SerialRecordPath("").view(), "TOVAL.SEQ");
}

// What one run keeps of its serials.
struct SerialRun {
  MessageSerials serials;
  platform::RunListings listings;
  platform::DirectoryLocks locks;
  std::vector<std::string> written_paths;
};

class NextSerialTest : public ::testing::Test {
 protected:
  std::uint32_t Next(SerialRun& run) {
    return NextSerial(run.serials, log_file_, run.listings, run.locks,
                      run.written_paths);
  }

  std::optional<std::uint32_t> Record() const {
    // An absent record and a damaged one both give nullopt here.
    if (!dir_.Exists("TOVAL.SEQ")) return std::nullopt;
    return ParseSerialRecord(dir_.ReadFile("TOVAL.SEQ"));
  }

  // The first serial of a run, checked to lie between the time bases of
  // the moments before and after it.
  std::uint32_t FirstOfTheClock() {
    const std::uint32_t before = TimeBase(platform::UnixSeconds());
    const std::uint32_t first = Next(run_);
    const std::uint32_t after = TimeBase(platform::UnixSeconds());
    // Holds only while no record lies ahead of the clock. Subtracting `before` on both sides keeps
    // the check right if the base wraps meanwhile.
    EXPECT_LE(first - before, after - before);
    return first;
  }

  testing::ScratchDir dir_;
  // dir_ must stay declared above this member, whose initializer uses it.
  Text log_file_ = Text(dir_.Join("TOVAL.LOG"));
  SerialRun run_;
};

TEST_F(NextSerialTest, BlocksAreRecordedBeforeTheyAreUsed) {
  const std::uint32_t first = FirstOfTheClock();
  EXPECT_EQ(Record(), first + 15);
  for (std::uint32_t i = 1; i < 16; ++i) {
    EXPECT_EQ(Next(run_), first + i);
  }
  EXPECT_EQ(Record(), first + 15);
  // The 17th serial opens the second block, of 32, so the record moves from first + 15 to first +
  // 47.
  EXPECT_EQ(Next(run_), first + 16);
  EXPECT_EQ(Record(), first + 15 + 32);
  EXPECT_FALSE(dir_.Exists("TOVALSEQ.$$$"));
}

TEST_F(NextSerialTest, BlocksGrowToAtMost4096) {
  const std::uint32_t first = Next(run_);
  // 20,000 serials in all: 8176 + 2 * 4096 = 16,368 is too few, so a third block of 4096 is
  // needed.
  for (std::uint32_t i = 1; i < 20000; ++i) Next(run_);
  // 16 + 32 + ... + 4096 = 8176, then 4096 at a time.
  EXPECT_EQ(Record(), first + 8176 + 3 * 4096 - 1);
}

TEST_F(NextSerialTest, ANewRunGoesOnAboveARecordAhead) {
  const std::uint32_t ahead = TimeBase(platform::UnixSeconds()) + 1000000;
  dir_.WriteFile("TOVAL.SEQ", SerialRecordText(ahead));
  EXPECT_EQ(Next(run_), ahead + 1);
  EXPECT_EQ(Record(), ahead + 16);

  // A fresh SerialRun on the same directory stands for a new process: only the record carries
  // over. The 15 serials the first run left unused are skipped, not handed out again.
  SerialRun next_run;
  EXPECT_EQ(Next(next_run), ahead + 17);
  EXPECT_EQ(next_run.written_paths,
            std::vector<std::string>{dir_.Join("TOVAL.SEQ")});
}

TEST_F(NextSerialTest, DamagedOrForeignRecordFallsBackToTheClock) {
  for (const string& content :
       {string(""), string("af4f01b1"), string("not a serial at all\r\n"),
        string(4096, 'f')}) {
    SerialRun run;
    dir_.WriteFile("TOVAL.SEQ", content);
    const std::uint32_t before = TimeBase(platform::UnixSeconds());
    const std::uint32_t first = Next(run);
    // Allows five seconds to pass between the two clock readings. A serial below `before` fails
    // too, as the difference wraps to a huge number.
    EXPECT_LE(first - before, 45u * 5) << content.substr(0, 20);
    EXPECT_EQ(Record(), first + 15);
  }
}

// A run killed while writing the record leaves its new one behind; the
// next run that holds the directory's lock removes it. Without the lock
// it may be another run's, being written: it stays.
TEST_F(NextSerialTest, LeftoversOfKilledRunsGoUnderTheLock) {
  for (const bool locked : {false, true}) {
    dir_.WriteFile("TOVALSEQ.$$$", "half");
    dir_.WriteFile("TS00ABCD.$$$", "half");
    SerialRun run;
    std::string busy;
    if (locked) {
      ASSERT_TRUE(platform::LockDirectories({dir_.path()}, 0, run.locks, busy));
    }
    const std::uint32_t first = Next(run);
    EXPECT_EQ(Record(), first + 15);
    EXPECT_EQ(dir_.Exists("TOVALSEQ.$$$"), !locked);
    EXPECT_EQ(dir_.Exists("TS00ABCD.$$$"), !locked);
    platform::UnlockDirectories(run.locks);
  }
}

TEST_F(NextSerialTest, RecordThatCannotBeWrittenEndsTheRunFirst) {
  // A directory under the record's name keeps the record from being written.
  dir_.MakeDir("TOVAL.SEQ");
  try {
    Next(run_);
    FAIL() << "no IoFailure";
  } catch (const IoFailure& failure) {
    EXPECT_EQ(failure.code, 5);
    EXPECT_EQ(failure.place, "SerialRecord");
  }
  // With nothing reserved, the next call has to try the record again, which the second half of
  // this test relies on.
  EXPECT_FALSE(run_.serials.reserved);
  EXPECT_FALSE(dir_.Exists("TOVALSEQ.$$$"));

  log_file_ = Text(dir_.Join("NODIR/TOVAL.LOG"));
  EXPECT_THROW(Next(run_), IoFailure);
}

}  // namespace
}  // namespace toval::fidonet
