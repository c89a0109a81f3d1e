#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "domain/base/id.h"

namespace tarnix {

// One clip's place on a reference clip's clock: a moment t seconds into the
// clip is offset + rate x t seconds into the reference.
struct ClipSync {
    enum class Assigned { automatic, user };
    enum class Basis { audio, timecode };

    ClipID clipID;
    ClipID referenceID;
    double offset = 0; // seconds
    double rate = 1;
    double confidence = 0;
    Assigned assigned = Assigned::automatic;
    Basis basis = Basis::audio;

    bool operator==(const ClipSync&) const = default;
};

// "auto" and "user"; "audio" and "timecode".
std::string_view toText(ClipSync::Assigned assigned);
std::optional<ClipSync::Assigned> clipSyncAssignedFromText(std::string_view text);
std::string_view toText(ClipSync::Basis basis);
std::optional<ClipSync::Basis> clipSyncBasisFromText(std::string_view text);

} // namespace tarnix

template <>
struct std::hash<tarnix::ClipSync> {
    std::size_t operator()(const tarnix::ClipSync& sync) const noexcept;
};
