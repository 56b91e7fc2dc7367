/*
 * Builds the fixed-width header date from a given moment or from the clock.
 */
#include "fidonet/fido_date.h"

#include "platform/clock.h"
#include "support/text.h"

namespace toval::fidonet {

using text::TwoDigits;

ShortText<19> FidoDateFormat(const MonthNames& months,
                             const platform::DosDate& date,
                             const platform::DosTime& time) {
  // A month outside 1 to 12 gives an empty name instead of an index past the table.
  const Text month_name =
      date.month >= 1 && date.month <= 12
          ? Text(months[static_cast<std::size_t>(date.month)])
          : Text();
  // The year keeps its last two digits: 1989 gives "89", 2000 gives "00".
  return TwoDigits(date.day) + " " + month_name + " " +
         text::RightChars(2, text::IntText(date.year)) + "  " +
         TwoDigits(time.hour) + ":" + TwoDigits(time.minute) + ":" +
         TwoDigits(time.second);
}

ShortText<19> FidoDateText(const MonthNames& months) {
  const platform::DosDate date = platform::GetDate();
  const platform::DosTime time = platform::GetTime();
  return FidoDateFormat(months, date, time);
}

}  // namespace toval::fidonet
