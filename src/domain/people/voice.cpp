/*
 * Writes voices to JSON and reads them back, picks the text to show for one, and compares and
 * hashes them. The hashes of unnamed voices and voiced turns are built on the hash of the voice
 * they hold, so a change to that one carries over to both.
 */
#include "domain/people/voice.h"

#include <string_view>

#include <nlohmann/json.hpp>

#include "domain/base/hashing.h"
#include "domain/base/json.h"
#include "domain/base/text.h"

namespace tarnix {

Voice Voice::unnamed(std::int64_t number) {
    // Number 3 gives the key "voice 3" and no name, so display falls through to the number and
    // shows "Voice 3" with a capital.
    return Voice{"voice " + std::to_string(number), std::nullopt, number, std::nullopt};
}

std::string Voice::display() const {
    if (name) return *name;
    if (!number) return key;
    return "Voice " + std::to_string(*number);
}

bool Voice::operator==(const Voice& other) const {
    return canonicallyEqual(key, other.key) && personID == other.personID && number == other.number &&
           sameText(name, other.name);
}

void to_json(nlohmann::json& json, const Voice& voice) {
    // The inner braces make a key and value pair, so this starts an object to which the lines
    // below add the values that are there.
    json = nlohmann::json{{"key", voice.key}};
    if (voice.personID) json["personID"] = *voice.personID;
    if (voice.number) json["number"] = *voice.number;
    if (voice.name) json["name"] = *voice.name;
}

namespace {

// An optional key: missing and null both read as absent.
bool present(const nlohmann::json& json, std::string_view key) {
    const auto found = json.find(key);
    return found != json.end() && !found->is_null();
}

} // namespace

void from_json(const nlohmann::json& json, Voice& voice) {
    // Filled apart and moved over at the end, so a read that throws halfway leaves voice as it
    // was.
    Voice read;
    read.key = readString(json, "key");
    if (present(json, "personID")) read.personID = json.at("personID").get<PersonID>();
    if (present(json, "number")) read.number = readInt64(json, "number");
    if (present(json, "name")) read.name = readString(json, "name");
    voice = std::move(read);
}

} // namespace tarnix

std::size_t std::hash<tarnix::Voice>::operator()(const tarnix::Voice& voice) const noexcept {
    using namespace tarnix;
    // Key and name go through text hashes because the equality compares them with text helpers; a
    // plain string hash could separate voices that compare equal.
    std::size_t seed = canonicalHash(voice.key);
    hashCombine(seed, std::hash<std::optional<PersonID>>{}(voice.personID));
    hashCombine(seed, std::hash<std::optional<std::int64_t>>{}(voice.number));
    hashCombine(seed, hashText(voice.name));
    return seed;
}

std::size_t std::hash<tarnix::UnnamedVoice>::operator()(const tarnix::UnnamedVoice& unnamed) const noexcept {
    using namespace tarnix;
    std::size_t seed = std::hash<Voice>{}(unnamed.voice);
    hashCombine(seed, unnamed.turns.size());
    // Equality compares the turns as a list, so the same turns in another order make a different
    // value.
    for (SpeakerTurnID turn : unnamed.turns) hashCombine(seed, std::hash<SpeakerTurnID>{}(turn));
    hashCombine(seed, hashDouble(unnamed.seconds));
    hashCombine(seed, std::hash<std::int64_t>{}(unnamed.clips));
    hashCombine(seed, std::hash<SpeakerTurn>{}(unnamed.longest));
    return seed;
}

std::size_t std::hash<tarnix::VoicedTurn>::operator()(const tarnix::VoicedTurn& voiced) const noexcept {
    std::size_t seed = std::hash<tarnix::SpeakerTurn>{}(voiced.turn);
    tarnix::hashCombine(seed, std::hash<tarnix::Voice>{}(voiced.voice));
    return seed;
}
