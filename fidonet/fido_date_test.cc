/*
 * Checks the header date twice: with fixed moments against exact texts, and with the running clock
 * against the layout and today's date.
 */
#include "fidonet/fido_date.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"

namespace toval::fidonet {
namespace {

MonthNames Months() {
  MonthNames months;
  const char* names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The names count from 0 and the months from 1, so "Jan" lands in entry 1 and entry 0 stays
  // unset.
  for (int month = 1; month <= 12; ++month) months[month] = names[month - 1];
  return months;
}

TEST(FidoDateFormatTest, FieldsOfTheMoment) {
  struct Case {
    int year, month, day, hour, minute, second;
    const char* expected;
  } cases[] = {
      {1989, 7, 6, 14, 5, 9, "06 Jul 89  14:05:09"},
      {2000, 1, 5, 0, 3, 7, "05 Jan 00  00:03:07"},
      {2024, 12, 31, 23, 59, 59, "31 Dec 24  23:59:59"},
      {2001, 2, 1, 1, 2, 3, "01 Feb 01  01:02:03"},
      {2010, 11, 10, 10, 10, 10, "10 Nov 10  10:10:10"},
  };
  const MonthNames months = Months();
  for (const Case& c : cases) {
    const platform::DosDate date{c.year, c.month, c.day};
    const platform::DosTime time{c.hour, c.minute, c.second};
    EXPECT_EQ(FidoDateFormat(months, date, time).view(), c.expected)
        << c.expected;
  }
}

TEST(FidoDateTextTest, TodayInTheFixedLayout) {
  const MonthNames months = Months();
  // The date is read on both sides of the call. If midnight passes in between, the day checks
  // below are skipped, since either day could be right.
  const platform::DosDate before = platform::GetDate();
  const std::string text(FidoDateText(months).view());
  const platform::DosDate after = platform::GetDate();
  // Must stop the test on failure, because the fixed positions below rely on all 19 characters.
  ASSERT_EQ(text.size(), 19u);
  EXPECT_EQ(text.substr(2, 1), " ");
  EXPECT_EQ(text.substr(6, 1), " ");
  EXPECT_EQ(text.substr(9, 2), "  ");
  EXPECT_EQ(text[13], ':');
  EXPECT_EQ(text[16], ':');
  if (before.day == after.day) {
    EXPECT_EQ(text.substr(3, 3), std::string(months[before.month].view()));
    EXPECT_EQ(std::stoi(text.substr(0, 2)), before.day);
    EXPECT_EQ(std::stoi(text.substr(7, 2)), before.year % 100);
  }
}

}  // namespace
}  // namespace toval::fidonet
