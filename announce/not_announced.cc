#include "announce/not_announced.h"

#include "core/console.h"
#include "support/text.h"

namespace toval::announce {

void ReportNotAnnounced(RunState& state, const ShortText<80>& path,
                        const Text& name, const Text& reason) {
  Log(state, "TOVAL - Not announcing " + path + "  (" + reason + ")");
  console::WriteLine(
      "        Not announced: " + text::JustifyLeft(name, 14, ' ').str() +
      " (" + reason.str() + ")");
}

}  // namespace toval::announce
