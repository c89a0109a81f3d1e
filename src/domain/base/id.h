#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include <nlohmann/json_fwd.hpp>

namespace tarnix {

// A typed row identifier: the row id of one table, so that a clip's id can
// never be passed where a shot's is expected. Equal and hashed by raw, with
// no order, text form or arithmetic of its own.
template <class Tag>
struct Id {
    std::int64_t raw = 0;

    constexpr Id() = default;
    constexpr explicit Id(std::int64_t value) : raw(value) {}

    bool operator==(const Id&) const = default;
};

using ProjectID = Id<struct ProjectTag>;
using ClipID = Id<struct ClipTag>;
using ShotID = Id<struct ShotTag>;
using RangeID = Id<struct RangeTag>;
using StackID = Id<struct StackTag>;
using AnnotationID = Id<struct AnnotationTag>;
using RuleID = Id<struct RuleTag>;
using LabelID = Id<struct LabelTag>;
using PersonID = Id<struct PersonTag>;
using FaceID = Id<struct FaceTag>;
using SpeakerTurnID = Id<struct SpeakerTurnTag>;
using SavedSearchID = Id<struct SavedSearchTag>;
using VolumeID = Id<struct VolumeTag>;

// The one-key JSON form {"raw": n} shared by every identifier.
void writeRawId(nlohmann::json& json, std::int64_t raw);
std::int64_t readRawId(const nlohmann::json& json);

template <class Tag>
void to_json(nlohmann::json& json, const Id<Tag>& id) {
    writeRawId(json, id.raw);
}

template <class Tag>
void from_json(const nlohmann::json& json, Id<Tag>& id) {
    id.raw = readRawId(json);
}

} // namespace tarnix

template <class Tag>
struct std::hash<tarnix::Id<Tag>> {
    std::size_t operator()(const tarnix::Id<Tag>& id) const noexcept { return std::hash<std::int64_t>{}(id.raw); }
};
