#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/base/bytes.h"

namespace tarnix {

// A media file an import found.
struct FoundFile {
    std::filesystem::path url;
    std::optional<Bytes> bookmark;
    std::optional<std::int64_t> bytes; // absent when it cannot be read
    // Seconds since 1970; absent when it cannot be read.
    std::optional<double> modifiedAt;

    bool operator==(const FoundFile&) const = default;
};

struct MediaWalk {
    std::vector<FoundFile> files; // in ascending path order
    // Per lower-case extension: files that mark themselves as media but that
    // no media source here reads.
    std::map<std::string, std::int64_t> skipped;

    bool operator==(const MediaWalk&) const = default;
};

// The extensions of camera, audio and still files, whether or not a source
// of this computer reads them.
const std::set<std::string>& cameraMediaExtensions();

// The media files among the files and folders given, folders walked to any
// depth. Hidden entries inside a folder are passed over, and project and
// studio packages met inside one are neither entered nor taken; what is
// given directly is judged by its extension alone. What is neither a
// regular file nor a folder (a FIFO, a device, a link to one) is not
// taken, and counted in `skipped` when named like media. Never fails:
// whatever cannot be read is left out.
MediaWalk mediaFiles(const std::vector<std::filesystem::path>& urls, const std::set<std::string>& extensions);

} // namespace tarnix
