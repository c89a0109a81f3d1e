/*
 * Reads and writes a moment policy as JSON and hashes it. Reading goes member by member: an absent
 * or null one keeps the struct's default, while a value of the wrong kind throws instead of
 * falling back.
 */
#include "domain/coverage/moment_policy.h"
#include "domain/base/closed_set.h"

#include <string>

#include <nlohmann/json.hpp>

#include "domain/base/hashing.h"
#include "domain/base/json.h"

namespace tarnix {

namespace {

DecodingError unreadable() {
    return DecodingError("The data couldn’t be read because it isn’t in the correct format.");
}

// Folds a missing member and an explicit null into one nullptr. The pointer leads into json, so it
// may be used only while that object lives.
const nlohmann::json* member(const nlohmann::json& json, const char* key) {
    const auto found = json.find(key);
    return found == json.end() || found->is_null() ? nullptr : &*found;
}

bool readBool(const nlohmann::json& value) {
    if (!value.is_boolean()) throw unreadable();
    return value.get<bool>();
}

// A value that is not a string and a string that names no pick both end as an empty optional, so
// one check throws for the two.
MomentPolicy::Pick readPick(const nlohmann::json& value) {
    const auto pick = value.is_string() ? momentPickFromText(value.get_ref<const std::string&>()) : std::nullopt;
    if (!pick) throw unreadable();
    return *pick;
}

} // namespace

std::string_view toText(MomentPolicy::Pick pick) {
    switch (pick) {
    case MomentPolicy::Pick::best:
        return "best";
    case MomentPolicy::Pick::all:
        return "all";
    }
    return "best";
}

std::optional<MomentPolicy::Pick> momentPickFromText(std::string_view text) {
    return caseFromText(allMomentPicks, text);
}

void to_json(nlohmann::json& json, const MomentPolicy& policy) {
    json = nlohmann::json{{"limit", policy.limit},
                          {"takes", std::string(toText(policy.takes))},
                          {"angles", std::string(toText(policy.angles))},
                          {"utterance", policy.utterance},
                          {"perSpeaker", policy.perSpeaker}};
}

void from_json(const nlohmann::json& json, MomentPolicy& policy) {
    if (!json.is_object()) throw unreadable();
    // Filled as a local copy and assigned at the end, so a throw halfway leaves the caller's
    // policy untouched and its old values never show through. For example {"limit": 3} gives 3,
    // best, best, false, false.
    MomentPolicy read;
    if (member(json, "limit")) read.limit = readInt64(json, "limit");
    if (const auto* takes = member(json, "takes")) read.takes = readPick(*takes);
    if (const auto* angles = member(json, "angles")) read.angles = readPick(*angles);
    if (const auto* utterance = member(json, "utterance")) read.utterance = readBool(*utterance);
    if (const auto* perSpeaker = member(json, "perSpeaker")) read.perSpeaker = readBool(*perSpeaker);
    policy = read;
}

} // namespace tarnix

// Mixes the same five members that the defaulted equality compares, so equal policies hash alike.
std::size_t std::hash<tarnix::MomentPolicy>::operator()(const tarnix::MomentPolicy& policy) const noexcept {
    using namespace tarnix;
    std::size_t seed = std::hash<std::int64_t>{}(policy.limit);
    hashCombine(seed, std::hash<std::string_view>{}(toText(policy.takes)));
    hashCombine(seed, std::hash<std::string_view>{}(toText(policy.angles)));
    hashCombine(seed, std::hash<bool>{}(policy.utterance));
    hashCombine(seed, std::hash<bool>{}(policy.perSpeaker));
    return seed;
}
