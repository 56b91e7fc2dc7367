/*
 * Lowers the file name in a path when the settings ask for it.
 */
#include "fidonet/disk_name.h"

#include <string_view>

#include "support/text.h"

namespace toval::fidonet {

Text DiskPath(const Settings& settings, const Text& path) {
  if (!settings.lower_case) return path;
  const std::string_view view = path.view();
  // The colon counts as a separator too, so "C:2.MSG" keeps its drive letter.
  const std::size_t separator = view.find_last_of("\\/:");
  const std::size_t name_start =
      separator == std::string_view::npos ? 0 : separator + 1;
  return Text(view.substr(0, name_start)) +
         text::LowerText(Text(view.substr(name_start)));
}

}  // namespace toval::fidonet
