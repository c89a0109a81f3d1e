#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "domain/footage/clip.h"
#include "domain/footage/picture.h"
#include "media/clip_probe.h"

namespace tarnix {

// One decoded picture of a media file and its presentation time in seconds
// from the start of the media.
struct SampledFrame {
    double time = 0;
    Picture image;
};

// Receives the frames of a stream one at a time, in order; returning false
// stops the stream early.
using FrameSink = std::function<bool(const SampledFrame&)>;

// What a read of a file's frames found at the end of the file's data, in
// seconds from the start of the media. It tells a file cut short (a copy
// stopped part-way, a card pulled while the camera wrote), whose header still
// claims the length it was meant to have, from one whose pictures stop while
// its sound goes on (a screen recording, other variable-rate footage).
struct DataEnd {
    // How far the data of any of its tracks reaches.
    double tracks = 0;
    // The end of the last picture read whole: its time and its frame's
    // length. Nothing when none was.
    std::optional<double> pictures;

    bool operator==(const DataEnd&) const = default;
};

// The one way the core reads media files. Implementations hold no mutable
// state of their own and allow calls from several threads at once.
class MediaSource {
public:
    virtual ~MediaSource() = default;

    // Lower-case file extensions without the dot.
    virtual std::set<std::string> supportedExtensions() const = 0;
    // How a file of this name is indexed, from its extension alone; never
    // touches the file.
    virtual MediaKind kind(const std::filesystem::path& file) const = 0;
    virtual ClipProbe probe(const std::filesystem::path& file) const = 0;
    // At most one frame per requested time (times ascending), each within
    // the tolerance of its time, in ascending time order and no larger than
    // maxSize on its longer side. A failure is thrown after the frames
    // already delivered. Returns what the read found at the end of the
    // file's data; nothing when it stopped before it (every time answered,
    // or the sink said stop).
    virtual std::optional<DataEnd> frames(const std::filesystem::path& file, const std::vector<double>& times,
                                          std::int64_t maxSize, double tolerance, const FrameSink& sink) const = 0;
    // The picture at (or near) the time, no larger than maxSize on its
    // longer side. A stop request ends the decoding with
    // std::errc::operation_canceled.
    virtual Picture picture(const std::filesystem::path& file, double time, std::int64_t maxSize,
                            std::stop_token stop) const = 0;
    // Writes the file's audio as 16 kHz mono 16-bit linear-PCM CAF at the
    // destination; false, with nothing written, when there is no audio.
    virtual bool extractAudio(const std::filesystem::path& file, const std::filesystem::path& destination) const = 0;
    // The sound channels of the file's first audio track, read from its
    // header; nothing when it has none or the count cannot be told. Throws
    // as probe() does for a file that cannot be opened.
    virtual std::optional<std::int64_t> audioChannels(const std::filesystem::path& file) const;

    // The frames of the sample grid: the middle of every interval of the
    // clip after start, asked of frames() with half an interval's tolerance.
    std::optional<DataEnd> sampledFrames(const std::filesystem::path& file, double duration, double interval,
                                         std::int64_t maxSize, double start, const FrameSink& sink) const;
};

// The text after the last dot of the last path component, lower-cased;
// empty when there is no dot.
std::string lowercasedExtension(const std::filesystem::path& file);

} // namespace tarnix
