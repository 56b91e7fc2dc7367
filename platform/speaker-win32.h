// The tone of the speaker and the waits that give it its length: Windows
// sounds a tone only for a length given in advance. Used only by the
// Windows implementation files.
#pragma once

namespace toval::platform::win32 {

// Waits `milliseconds` (more than 0), sounding the tone that is on, if
// any, for that long. The wait is kept even where no tone can sound.
void WaitSounding(int milliseconds);

}  // namespace toval::platform::win32
