#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "domain/footage/clip.h"
#include "domain/footage/frame_matrix.h"
#include "domain/footage/shot.h"

namespace tarnix {

// Search-index entries: one searchable shot as the search index holds it.
struct IndexEntry {
    Shot shot;
    Clip clip;
    std::vector<float> embedding;
    // The clip's frames inside the shot: rows of the clip's frame matrix,
    // which all the clip's entries share.
    FrameRows frames;
    std::map<std::string, double> numeric;
    std::map<std::string, std::string> text;
    bool unused = true;
    bool annotated = false;
    bool seen = false;
    std::vector<std::string> tags; // the clip's, by byte order
    std::vector<std::vector<float>> rerank; // by frame time
    std::optional<std::int64_t> bytes;

    // Names the media file, so that one file imported twice is known:
    // "bytes:milliseconds:recorded" or "bytes:milliseconds:filename".
    std::optional<std::string> fileKey() const;
    // One of the numeric attributes, if the shot has it.
    std::optional<double> number(const std::string& key) const;
    // Views into the shared frame matrix, valid while it lives.
    std::vector<std::span<const float>> centreEmbeddings() const;
};

} // namespace tarnix
