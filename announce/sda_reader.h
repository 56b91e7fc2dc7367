// The announcement text taken from an .SDA description file.
#pragma once

#include "core/run_state.h"

namespace toval::announce {

// Reads the file's lines into the announcement `text`, picks the subject
// and adds the closing lines that the settings ask for. A file that cannot
// be opened raises FatalEnd. Gives false, having read nothing and changed
// nothing, when the entry is not a regular file (a link, a FIFO): such an
// entry is never read.
bool ReadAnnouncement(const Settings& settings, AnnouncementText& text,
                      const Text& sda_path);

}  // namespace toval::announce
