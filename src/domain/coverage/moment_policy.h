#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tarnix {

// How many selects a moment of a shoot's checklist makes, and which takes
// and angles it takes them from.
struct MomentPolicy {
    // The text form is the JSON string.
    enum class Pick { best, all };

    std::int64_t limit = 6;
    Pick takes = Pick::best;
    Pick angles = Pick::best;
    bool utterance = false; // the moment is something said
    bool perSpeaker = false; // several people speak in turn

    bool operator==(const MomentPolicy&) const = default;
};

inline constexpr std::array<MomentPolicy::Pick, 2> allMomentPicks{MomentPolicy::Pick::best, MomentPolicy::Pick::all};

std::string_view toText(MomentPolicy::Pick pick);
std::optional<MomentPolicy::Pick> momentPickFromText(std::string_view text);

// All five members are written; reading gives a missing (or null) member
// its default and throws DecodingError for a member of the wrong type.
void to_json(nlohmann::json& json, const MomentPolicy& policy);
void from_json(const nlohmann::json& json, MomentPolicy& policy);

} // namespace tarnix

template <>
struct std::hash<tarnix::MomentPolicy> {
    std::size_t operator()(const tarnix::MomentPolicy& policy) const noexcept;
};
