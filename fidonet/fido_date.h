// The date-time text of FidoNet message headers.
#pragma once

#include "core/run_state.h"

namespace toval::fidonet {

// "DD Mon YY  HH:MM:SS" of the given moment.
ShortText<19> FidoDateFormat(const MonthNames& months, int year, int month,
                             int day, int hour, int minute, int second);

// The text of the current local date and time, read now.
ShortText<19> FidoDateText(const MonthNames& months);

}  // namespace toval::fidonet
