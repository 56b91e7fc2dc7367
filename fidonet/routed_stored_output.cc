/*
 * Writes messages into the output directory or their route's directory, and publishes those
 * waiting in the directories together. Add publishes early when many wait; Finish and
 * SaveOnEarlyEnd publish the rest, and Discard drops what waits.
 */
#include "fidonet/routed_stored_output.h"

#include <cstddef>

#include "fidonet/stored_message.h"

namespace toval::fidonet {

RoutedStoredOutput::RoutedStoredOutput(RunState& state, WriterState& writer)
    : state_(state), writer_(writer), routes_(state.settings.routes.size()) {
  // The output directory takes index 0, so route i stands at i + 1; Add counts on this order.
  directories_.push_back({state.settings.output_dir, &writer});
  for (std::size_t i = 0; i < routes_.size(); ++i) {
    directories_.push_back({state.settings.routes[i].dir, &routes_[i]});
  }
}

void RoutedStoredOutput::Add(const Message& message,
                             std::span<const MessageSource> sources) {
  const std::vector<Route>& routes = state_.settings.routes;
  std::size_t target = 0;
  for (std::size_t i = 0; message.route != nullptr && i < routes.size(); ++i) {
    // Routes are compared by address, so message.route must point into the settings' own list. A
    // copy would match nothing and leave the message in the output directory.
    if (&routes[i] == message.route) target = i + 1;
  }
  WriteStoredMessage(state_, writer_, directories_[target], message, sources);
  if (ManyWaiting(directories_)) {
    PublishStoredMessages(state_, writer_, directories_);
  }
}

void RoutedStoredOutput::Finish() {
  PublishStoredMessages(state_, writer_, directories_);
}

// The waiting messages are whole: they take their names as at the end.
void RoutedStoredOutput::SaveOnEarlyEnd() {
  PublishStoredMessages(state_, writer_, directories_);
}

void RoutedStoredOutput::Discard() noexcept {
  for (const MessageDirectory& directory : directories_) {
    DiscardStoredMessages(*directory.state);
  }
}

}  // namespace toval::fidonet
