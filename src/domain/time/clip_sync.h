#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "domain/base/id.h"
#include "domain/time/time_range.h"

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

    // The record of a group's reference clip on its own clock.
    static ClipSync reference(ClipID clipID);

    double toReference(double time) const { return offset + time * rate; }
    double fromReference(double time) const { return (time - offset) / rate; }

    // A time of this clip on the other clip; nothing when the two are on
    // different clocks.
    std::optional<double> map(double time, const ClipSync& other) const;
    // The stretch of the other clip that recorded start..end of this one,
    // clipped to 0..limit (the other clip's duration); nothing when the two
    // are on different clocks or nothing of the stretch is left.
    std::optional<TimeRange> mapRange(double start, double end, const ClipSync& other, double limit) const;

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
