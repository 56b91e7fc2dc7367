// DIGEST: one message per area per run. The releases of each area are kept
// (their text lines, sizes and sources, never a whole announcement) until
// the end of the scan, then written in parts through the run's output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "fidonet/digest_layout.h"
#include "fidonet/message.h"
#include "fidonet/output.h"

namespace toval::fidonet {

// A part of a digest as a message, and the releases (indices into the
// digest's) whose text begins in it: the releases it announces.
struct DigestPart {
  Message message;
  std::vector<std::size_t> releases;
};

// The bytes of `room` that a part of `head`'s digest may give its releases'
// lines: `max_size` less the area line, the control lines (the message ID
// with its serial) and the blank line before the tear line, each with its
// line end.
std::size_t DigestRoom(const Message& head, std::size_t max_size);

// The digest of `releases` in parts of at most settings.max_msg_size bytes
// of text: each part's header from `head` (the first release's message;
// its closing lines close every part), its subject from SUBJECT or "New
// files (%N)" (%N the whole digest's releases; %D, %F, %E the first
// release's as its own subject has them, %F `first_name` when no file of
// it has come), a later part's ending " #2", " #3"; and its report line.
// No releases: no part.
//
// A digest is in one character set, the one its CHRS line names: when the
// text of any release is UTF-8, every part is UTF-8, the code page 437
// releases' bytes above 0x7F (and the first release's facts in the
// subject) written as their UTF-8 characters, and the parts laid out by
// the bytes so written; otherwise every byte is as the releases give it.
std::vector<DigestPart> ComposeDigest(
    const Settings& settings, const Message& head,
    const std::string& first_name,
    std::span<const digest_layout::DigestRelease> releases);

// The parts of a digest one at a time, as ComposeDigest makes them:
// `part_done(part)` takes each part once it is whole. The releases are read
// through `release_at`; `utf8`: the text of one of them is UTF-8.
void ComposeDigestParts(const Settings& settings, const Message& head,
                        const std::string& first_name, std::size_t releases,
                        bool utf8, const digest_layout::ReleaseAt& release_at,
                        const std::function<void(DigestPart&)>& part_done);

class DigestOutput final : public Output {
 public:
  DigestOutput(const RunState& state, std::unique_ptr<Output> inner)
      : state_(state), inner_(std::move(inner)) {}
  // Keeps the release (each source one) for its area's digest; writes
  // nothing.
  void Add(const Message& message,
           std::span<const MessageSource> sources) override;
  // Writes each area's digest, in the order the areas were first used,
  // then finishes the run's output.
  void Finish() override;
  void SaveOnEarlyEnd() override { inner_->SaveOnEarlyEnd(); }
  void Discard() noexcept override { inner_->Discard(); }

 private:
  // What a digest keeps of a release: where its text and its inbound
  // file's name and path stand in the area's store, and its facts.
  struct Kept {
    std::uint32_t chunk = 0;
    std::uint32_t offset = 0;
    std::uint32_t text_size = 0;  // its lines
    std::uint16_t name_size = 0;
    std::uint16_t path_size = 0;
    std::int64_t bytes = 0;
    std::size_t announced = 0;
    bool utf8 = false;
  };
  struct Area {
    Message head;  // the first release's message, without its body
    // The releases' texts and names one after the other, in chunks that
    // never move once written (a growing string would copy them all); each
    // line its length and its bytes, or which of `common` it is.
    std::vector<std::string> chunks;
    std::vector<std::string> common;
    std::vector<Kept> releases;
    bool utf8 = false;  // the text of one of its releases is UTF-8
  };

  void Keep(Area& area, const Message& message, const MessageSource& source);
  void WriteArea(Area& area);

  const RunState& state_;
  std::unique_ptr<Output> inner_;
  std::vector<Area> areas_;
};

}  // namespace toval::fidonet
