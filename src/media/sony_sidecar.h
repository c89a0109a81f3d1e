#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "domain/base/date.h"
#include "domain/time/source_timecode.h"

namespace tarnix {

// What Tarnix takes from the XML file a Sony camera writes beside each clip
// (C0001M01.XML beside C0001.MP4): the camera, the creation date and the
// timecode of the first frame.
struct SonySidecar {
    std::optional<std::string> manufacturer;
    std::optional<std::string> modelName;
    std::optional<Date> creationDate;
    std::optional<SourceTimecode> timecode; // origin sidecar

    // "maker model", the model alone without a maker, nothing without a model.
    std::optional<std::string> cameraModel() const;

    // The sidecar of a clip; nothing when there is none or it cannot be read.
    static std::optional<SonySidecar> read(const std::filesystem::path& clip);
    // True when a sidecar exists that this process may not read, so that the
    // clip's timecode is asked for again later instead of taken as absent.
    static bool isBlocked(const std::filesystem::path& clip);
    // Whatever the document yields up to its end or its first XML error.
    static SonySidecar parse(std::string_view document);

    bool operator==(const SonySidecar&) const = default;
};

} // namespace tarnix
