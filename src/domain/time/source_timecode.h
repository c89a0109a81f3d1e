#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarnix {

// The timecode stamped on a clip's first frame, as a frame count at the
// timecode's rate with drop-frame labels already taken out.
struct SourceTimecode {
    enum class Origin { container, sidecar };

    std::int64_t startFrame = 0;
    std::int64_t rateNum = 0;
    std::int64_t rateDen = 1;
    bool dropFrame = false; // only ever true at 30000/1001 and 60000/1001
    Origin origin = Origin::container;

    SourceTimecode() = default;
    SourceTimecode(std::int64_t startFrame, std::int64_t rateNum, std::int64_t rateDen, bool dropFrame, Origin origin);

    // The one drop-frame rule: only 30000/1001 and 60000/1001 count in
    // drop-frame labels, whatever a file's flag says.
    static bool isNTSC(std::int64_t rateNum, std::int64_t rateDen);
    // Whether a rate is one a camera writes: a positive fraction of 1 to
    // maxRate frames a second. Every timecode read from outside (a file, a
    // sidecar, a database row, typed text) must pass it.
    static bool plausibleRate(std::int64_t rateNum, std::int64_t rateDen);
    // Above every SMPTE rate (at most 120) and the timecode of high-speed
    // cameras, and small enough that a day of frames cannot overflow.
    static constexpr std::int64_t maxRate = 1000;

    // A sound recorder's timecode counts samples, one frame a sample, so
    // that its start is as exact as the file: a whole rate above every frame
    // rate, up to a WAV file's 32-bit sample rate. A database row or a file
    // that counts samples must pass it.
    static bool plausibleSampleRate(std::int64_t rateNum, std::int64_t rateDen);
    bool countsSamples() const { return rateDen == 1 && rateNum > maxRate; }
    // Samples are labelled at the rate sound counts in everywhere else.
    static constexpr std::int64_t sampleLabelRate = 25;

    double rate() const;
    // The whole rate the labels count in (30 for 29.97), kept within
    // 1...maxRate.
    std::int64_t nominal() const;
    std::int64_t timebase() const { return nominal(); }
    double startSeconds() const;

    static std::pair<std::int64_t, std::int64_t> rational(std::int64_t timebase, bool pulledDown);

    // Frame number of a label; drop-frame skips tb/15 labels at each minute
    // but every tenth.
    static std::int64_t frame(std::int64_t hours, std::int64_t minutes, std::int64_t seconds, std::int64_t frames,
                              std::int64_t timebase, bool dropFrame);

    // HH:MM:SS:FF (";" before the frames when dropFrame); hours wrap at 24
    // and a negative frame prints as zero. A timebase outside 1...maxRate
    // prints as the nearest one inside.
    static std::string label(std::int64_t frame, std::int64_t timebase, bool dropFrame);
    std::string label(std::int64_t offset) const;
    // The label of the frame that the moment `seconds` after the first frame
    // falls in (a negative time counts as 0); samples at sampleLabelRate.
    std::string labelAt(double seconds) const;
    std::string description() const { return labelAt(0); }
    // The start as the nearest frame at a frame rate, halves up.
    std::int64_t nearestFrame(std::int64_t rateNum, std::int64_t rateDen) const;

    // Typed timecode at a rate; nothing for anything that is not four whole
    // fields in range. Without a hint, ";" or "," in the text means drop-frame.
    static std::optional<SourceTimecode> parse(std::string_view text, std::int64_t rateNum, std::int64_t rateDen,
                                               std::optional<bool> dropFrame = std::nullopt);

    bool operator==(const SourceTimecode&) const = default;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::SourceTimecode> {
    std::size_t operator()(const tarnix::SourceTimecode& timecode) const noexcept;
};
