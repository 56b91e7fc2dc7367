/*
 * Passes bytes to the console and makes a failed write end the run, except on the error stream,
 * whose outcome goes unchecked, and sounds a two-tone signal by timed speaker calls.
 */
#include "core/console.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "core/run_end.h"
#include "platform/clock.h"
#include "platform/speaker.h"
#include "platform/terminal.h"

namespace toval::console {

void WriteRaw(std::string_view bytes) {
  CheckIo(platform::WriteConsole(bytes), "Console");
}

void WriteLine(std::string_view text) {
  constexpr std::string_view kLineEnd = "\r\n";
  // A console line is short: one buffer on the stack holds it.
  std::array<char, 256> usual;
  // The line end counts too: 254 characters fill the 256 bytes exactly, while 255 take the heap
  // path below.
  if (text.size() + kLineEnd.size() <= usual.size()) {
    char* end = std::copy(text.begin(), text.end(), usual.data());
    end = std::copy(kLineEnd.begin(), kLineEnd.end(), end);
    WriteRaw(std::string_view(usual.data(),
                              static_cast<std::size_t>(end - usual.data())));
    return;
  }
  std::string line;
  line.reserve(text.size() + kLineEnd.size());
  line += text;
  line += kLineEnd;
  WriteRaw(line);
}

void Complain(std::string_view text) {
  std::string line = "toval: ";
  line += text;
  // No CheckIo here, so a failed complaint does not replace the failure being reported.
  platform::WriteErrorLine(line);
}

void Beep() {
  platform::SpeakerTone(800);
  platform::SleepMilliseconds(150);
  platform::SpeakerTone(600);
  platform::SleepMilliseconds(100);
  platform::SpeakerOff();
}

}  // namespace toval::console
