#include "core/console.h"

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
  std::string line;
  line.reserve(text.size() + kLineEnd.size());
  line += text;
  line += kLineEnd;
  WriteRaw(line);
}

void Complain(std::string_view text) {
  std::string line = "toval: ";
  line += text;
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
