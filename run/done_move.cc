#include "run/done_move.h"

#include <string>
#include <vector>

#include "core/run_end.h"
#include "platform/dos_error.h"
#include "platform/file.h"
#include "platform/storage_sync.h"

namespace toval::done_move {
namespace {

constexpr char kPlace[] = "MoveToDone";
// How many numbered names a taken name may try.
constexpr int kMostSuffixes = 9999;

// Moves the inbound file `name` into DONE under the first free one of
// NAME, NAME.1, NAME.2...; gives 0 or the DOS error number.
int MoveOne(const Settings& settings, const std::string& name) {
  const std::string from = settings.inbound_dir.str() + "\\" + name;
  const std::string done = settings.done_dir.str();
  std::string target = name;
  int result = platform::MoveIntoDirectory(from, done, target);
  // A refusal is a taken name only when the name is there; any other
  // (no permission) ends the search at once.
  for (int suffix = 1;
       result == platform::kAccessDenied && suffix <= kMostSuffixes &&
       platform::EntryExists(std::string(done).append("\\").append(target));
       ++suffix) {
    target = name + "." + std::to_string(suffix);
    result = platform::MoveIntoDirectory(from, done, target);
  }
  if (result == platform::kFileNotFound) return platform::kOk;  // gone
  return result;
}

// The files of `state.announced` that are handled and still to be moved.
std::vector<std::size_t> ToMove(const RunState& state,
                                const fidonet::WriterState& writer) {
  std::vector<bool> handled(state.announced.size(), false);
  for (std::size_t i = 0; i < state.announced.size(); ++i) {
    handled[i] = state.announced[i].repeat;
  }
  for (const fidonet::WrittenMessage& message : writer.messages) {
    if (!message.published) continue;
    for (const std::size_t i : message.announced) {
      if (i < handled.size()) handled[i] = true;
    }
  }
  std::vector<std::size_t> files;
  for (std::size_t i = 0; i < handled.size(); ++i) {
    if (handled[i] && !state.announced[i].moved) files.push_back(i);
  }
  return files;
}

}  // namespace

void MoveHandled(RunState& state, const fidonet::WriterState& writer) {
  const Settings& settings = state.settings;
  if (settings.done_dir.empty()) return;
  bool any_moved = false;
  for (const std::size_t i : ToMove(state, writer)) {
    AnnouncedFile& file = state.announced[i];
    if (!(file.tic && settings.keep_tic)) {
      CheckIo(MoveOne(settings, file.entry_name), kPlace);
      any_moved = true;
    }
    file.moved = true;
  }
  if (!any_moved) return;
  CheckIo(platform::SyncStorage(
              {settings.done_dir.str(), settings.inbound_dir.str()}, {}),
          kPlace);
}

}  // namespace toval::done_move
