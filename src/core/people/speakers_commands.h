#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/people/person.h"
#include "domain/people/voice.h"

namespace tarnix {

class Studio;

// Voices: the speaker turns of a project grouped into voices that span its
// clips, and the commands by which the user says who a voice is.

using ProjectVoices = std::unordered_map<ClipID, std::vector<VoicedTurn>>;

// Runs the people sweep when the speaker turns changed since the last one.
void ensureVoicesCurrent(Studio& studio);
// The project's turns of the current speaker model that have a voice, per
// clip in start order. Matched afresh on every call.
ProjectVoices voices(Studio& studio, ProjectID project);

// Who spoke when in one clip; empty for a clip that does not exist.
std::vector<VoicedTurn> speakers(Studio& studio, ClipID clip);
// Confirms the turns as the person of that name, created when nobody has
// it; answers the person. One undo step.
Person nameSpeaker(Studio& studio, const std::vector<SpeakerTurnID>& turns, const std::string& name);
// Confirms the turns as the person, or pins them to nobody. One undo step;
// nothing at all without turns; a person that does not exist is refused.
void setSpeakerPerson(Studio& studio, const std::vector<SpeakerTurnID>& turns, std::optional<PersonID> person);
// The project's voices nobody named, heard for at least the minimum in all;
// most heard first, then by voice number.
std::vector<UnnamedVoice> unnamedVoices(Studio& studio, ProjectID project, double minimumSeconds);

// The clip's turns of any model with that local speaker number.
std::vector<SpeakerTurnID> turnsOfSpeaker(Studio& studio, ClipID clip, std::int64_t speaker);
// The project's turns whose voice has the key of the text.
std::vector<SpeakerTurnID> turnsOfVoice(Studio& studio, ProjectID project, const std::string& voice);

} // namespace tarnix
