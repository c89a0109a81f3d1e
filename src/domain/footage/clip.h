#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/time/source_timecode.h"

namespace tarnix {

enum class MediaKind { video, audio, photo };

inline constexpr std::array<MediaKind, 3> allMediaKinds{MediaKind::video, MediaKind::audio, MediaKind::photo};

std::string_view toText(MediaKind kind);
std::optional<MediaKind> mediaKindFromText(std::string_view text);
inline bool hasPicture(MediaKind kind) { return kind != MediaKind::audio; }

void to_json(nlohmann::json& json, MediaKind kind);
void from_json(const nlohmann::json& json, MediaKind& kind);

// The state of one indexing stage of a clip.
enum class IndexState { pending, indexing, indexed, failed };

std::string_view toText(IndexState state);
std::optional<IndexState> indexStateFromText(std::string_view text);

// The holder of clip claims: one worker of one process.
struct IndexerID {
    std::string token;
    std::int32_t pid = 0;

    bool operator==(const IndexerID&) const = default;
};

// One media file of a project. Claims, bookmarks, file sizes and the errors
// of the other stages stay in the store.
struct Clip {
    ClipID id;
    ProjectID projectID;
    std::string path;
    std::string filename;
    double duration = 0;
    double fps = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    MediaKind kind = MediaKind::video;
    bool hasAudio = false;
    std::optional<std::string> cameraModel;
    std::optional<Date> recordedAt;
    IndexState indexState = IndexState::pending;
    std::optional<std::string> indexError;
    double indexThrough = 0;
    IndexState audioState = IndexState::pending;
    IndexState faceState = IndexState::pending;
    std::optional<std::string> cameraLabel;
    bool excluded = false;
    double weight = 0;
    std::optional<SourceTimecode> timecode;
    bool timecodeRead = false;
    std::optional<std::string> reel;
    std::optional<VolumeID> volumeID;

    std::string url() const;
    bool hasPicture() const { return tarnix::hasPicture(kind); }

    bool operator==(const Clip& other) const;
};

// The camera angle a clip belongs to: its camera label, else its camera
// model, else its file name without extension and without the counter the
// camera numbers files with (A001_C003.MOV and A001_C004.MOV are angle
// "A001_C"); the bare file name when that leaves nothing.
std::string angleName(const Clip& clip);

} // namespace tarnix

template <>
struct std::hash<tarnix::IndexerID> {
    std::size_t operator()(const tarnix::IndexerID& id) const noexcept;
};

template <>
struct std::hash<tarnix::Clip> {
    std::size_t operator()(const tarnix::Clip& clip) const noexcept;
};
