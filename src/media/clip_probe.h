#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "domain/base/date.h"
#include "domain/footage/clip.h"
#include "domain/time/source_timecode.h"

namespace tarnix {

// What probing a media file tells about it; a clip row is filled from it.
struct ClipProbe {
    double duration = 0;
    double fps = 0; // 0 without a picture track
    std::int64_t width = 0; // as displayed, after rotation; 0 without a picture
    std::int64_t height = 0;
    MediaKind kind = MediaKind::video;
    bool hasAudio = false;
    std::optional<std::string> cameraModel{};
    std::optional<Date> recordedAt{};
    std::optional<SourceTimecode> timecode{}; // of the first frame
    std::optional<std::string> reel{};
    // No timecode was found while a camera sidecar beside the file exists
    // but cannot be read: the question is open, not answered "none".
    bool timecodeWithheld = false;

    // Whether the probe settled the clip's timecode question.
    bool timecodeRead() const { return timecode.has_value() || !timecodeWithheld; }

    bool operator==(const ClipProbe&) const = default;
};

} // namespace tarnix
