#include "fidonet/fido_date.h"

#include "platform/clock.h"
#include "support/text.h"

namespace toval::fidonet {
namespace {

Text TwoDigits(int value) {
  return text::JustifyRight(text::IntText(value), 2, '0');
}

}  // namespace

ShortText<19> FidoDateFormat(const MonthNames& months, int year, int month,
                             int day, int hour, int minute, int second) {
  const Text month_name =
      month >= 1 && month <= 12 ? Text(months[month]) : Text();
  return TwoDigits(day) + " " + month_name + " " +
         text::RightChars(2, text::IntText(year)) + "  " + TwoDigits(hour) +
         ":" + TwoDigits(minute) + ":" + TwoDigits(second);
}

ShortText<19> FidoDateText(const MonthNames& months) {
  const platform::DosDate date = platform::GetDate();
  const platform::DosTime time = platform::GetTime();
  return FidoDateFormat(months, date.year, date.month, date.day, time.hour,
                        time.minute, time.second);
}

}  // namespace toval::fidonet
