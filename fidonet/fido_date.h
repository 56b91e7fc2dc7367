// The date-time text of FidoNet message headers.
#pragma once

#include "core/run_state.h"
#include "platform/clock.h"

namespace toval::fidonet {

// "DD Mon YY  HH:MM:SS" of the given moment.
ShortText<19> FidoDateFormat(const MonthNames& months,
                             const platform::DosDate& date,
                             const platform::DosTime& time);

// The text of the current local date and time, read now.
ShortText<19> FidoDateText(const MonthNames& months);

}  // namespace toval::fidonet
