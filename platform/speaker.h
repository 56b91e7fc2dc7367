// The PC speaker, or the nearest thing this system has.
#pragma once

namespace toval::platform {

// Sounds `hertz` until the next call or SpeakerOff. Never fails.
void SpeakerTone(int hertz);

// Silences the speaker. Never fails.
void SpeakerOff();

}  // namespace toval::platform
