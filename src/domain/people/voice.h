#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "domain/base/id.h"
#include "domain/footage/speaker_turn.h"

namespace tarnix {

// How a group of speaker turns is presented: a person's voice, or a numbered
// voice that nobody holds yet.
struct Voice {
    std::string key; // "voice 3" for a numbered voice
    std::optional<PersonID> personID;
    std::optional<std::int64_t> number; // of a voice that no person holds
    std::optional<std::string> name;

    // The voice of unnamed speaker number n.
    static Voice unnamed(std::int64_t number);
    // The name, else the key of a voice without number, else "Voice n".
    std::string display() const;

    bool operator==(const Voice& other) const;
};

// {"key", "personID", "number", "name"}, absent values left out. Reading
// needs "key"; the others may be missing or null.
void to_json(nlohmann::json& json, const Voice& voice);
void from_json(const nlohmann::json& json, Voice& voice);

// A voice nobody holds, with what the people page shows for it. Lists know
// it by its voice's key.
struct UnnamedVoice {
    Voice voice;
    std::vector<SpeakerTurnID> turns;
    double seconds = 0; // the summed length of the turns
    std::int64_t clips = 0; // clips the voice is heard in
    SpeakerTurn longest;

    bool operator==(const UnnamedVoice&) const = default;
};

// A speaker turn with the voice it is heard as.
struct VoicedTurn {
    SpeakerTurn turn;
    Voice voice;

    bool operator==(const VoicedTurn&) const = default;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::Voice> {
    std::size_t operator()(const tarnix::Voice& voice) const noexcept;
};

template <>
struct std::hash<tarnix::UnnamedVoice> {
    std::size_t operator()(const tarnix::UnnamedVoice& voice) const noexcept;
};

template <>
struct std::hash<tarnix::VoicedTurn> {
    std::size_t operator()(const tarnix::VoicedTurn& voiced) const noexcept;
};
