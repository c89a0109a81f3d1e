#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "export/fcpxml_item.h"
#include "export/internal/fcpxml_time.h"

namespace tarnix::FCPXML {

// The resources block of one document: each format and asset is written the
// first time it is asked for and keeps its id afterwards.
struct Resources {
    std::vector<std::string> formats; // element texts without a final line feed
    std::vector<std::string> assets;
    std::unordered_map<ClipID, std::string> assetIDs;
    std::unordered_map<std::string, std::string> formatIDs; // by format key

    // The id of the format of a frame size at a frame duration (a still has
    // no duration and ignores frame and rate).
    std::string format(FrameDuration frame, bool still, std::int64_t width, std::int64_t height, double rate);
    // An asset for every clip without one, numbered in ascending clip id.
    void addAssets(const std::vector<Clip>& clips);
};

// A document's head up to its closed resources block: the XML declaration,
// the fcpxml element, the import options when a library (a path) is given,
// then the formats, the assets and any multicam media.
std::string documentHead(const std::optional<std::string>& library, const Resources& resources,
                         const std::vector<std::string>& media);

// The rate part of Final Cut Pro's format names ("2398" for 23.976).
std::optional<std::string> rateSuffix(double rate);
// Final Cut Pro's name of a standard video format (FFVideoFormat1080p25).
std::optional<std::string> formatName(std::int64_t width, std::int64_t height, double rate);

// The frame at which a clip's media starts by its own container timecode (a
// camera's, or a sound recorder's time reference); 0 for a still and for a
// clip without one.
std::int64_t sourceStart(const Clip& clip, FrameDuration frame);

// The frame an audio clip's media counts in: one sample when its timecode
// counts samples, so that a recorder's start stays exact; 25 a second
// otherwise.
FrameDuration soundFrame(const Clip& clip);

// "DF" for a clip whose container timecode counts drop frame, else "NDF".
std::string tcFormat(const Clip& clip);

struct SequenceFormat {
    std::string id;
    FrameDuration frame;
};
// The format of the sequence holding the items: the first video clip's rate
// (25 without one) at its size, else the first still's size, else 1920x1080.
SequenceFormat sequenceFormat(const std::vector<Item>& items, Resources& resources);

// Every item widened by the handles.
std::vector<Timeline> withHandles(const std::vector<Timeline>& timelines, const ExportHandles& handles);

} // namespace tarnix::FCPXML
