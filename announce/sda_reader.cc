#include "announce/sda_reader.h"

#include "announce/announcement_text.h"
#include "core/run_end.h"
#include "core/text_file.h"
#include "platform/dos_error.h"

namespace toval::announce {
namespace {

constexpr const char* kPlace = "ReadAnnouncement";
constexpr std::size_t kLineWidth = 80;

// Closes the file and ends the run with the failure of a read.
[[noreturn]] void FailRead(text_file::TextReader& reader, int error) {
  text_file::CloseText(reader);
  throw IoFailure{error, kPlace};
}

// Reads the file's lines into slots 1 to n; lines beyond the last slot
// available are not read at all.
void ReadLines(text_file::TextReader& reader, AnnouncementText& text,
               int last_slot) {
  int error = 0;
  while (text.last_line < last_slot && !text_file::EndOfText(reader, error)) {
    Text line;
    error = text_file::ReadTextLine(reader, kLineWidth, line);
    if (error != 0) FailRead(reader, error);
    AddLine(text, WithoutControlBytes(line));
  }
  if (error != 0) FailRead(reader, error);
}

}  // namespace

bool ReadAnnouncement(const Settings& settings, AnnouncementText& text,
                      const Text& sda_path) {
  text_file::TextReader reader;
  const int opened = text_file::OpenRegularText(reader, sda_path.view());
  if (opened == platform::kNotRegularFile) return false;
  if (opened != platform::kOk) {
    throw FatalEnd{"Unable to read SDA files! Program halted.",
                   sda_path.str() + ": " + platform::ErrorTextFor(opened)};
  }
  ReadLines(reader, text, LastTextSlot(settings.have_origin));
  CheckIo(text_file::CloseText(reader), kPlace);
  FinishAnnouncement(settings, text);
  return true;
}

}  // namespace toval::announce
