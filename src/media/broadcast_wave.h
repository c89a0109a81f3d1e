#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "domain/time/source_timecode.h"

namespace tarnix {

// What a Broadcast WAV file's bext chunk says of when it was recorded.
struct BroadcastExtension {
    std::string originationDate; // "yyyy-mm-dd" as written, NULs cut
    std::string originationTime; // "hh:mm:ss" as written, NULs cut
    // Samples from midnight to the file's first sample.
    std::uint64_t timeReference = 0;

    bool operator==(const BroadcastExtension&) const = default;
};

// The bext chunk of a Broadcast WAV file (RIFF, RF64 or BW64). Nothing for a
// file that is not a WAVE file, has no bext chunk, or whose bext chunk ends
// before the time reference.
std::optional<BroadcastExtension> broadcastExtension(const std::filesystem::path& file);

// A sound recorder's time reference as the clip's source timecode, counted
// in samples (one frame a sample) so that its start is exact. Nothing for a
// sample rate that SourceTimecode::plausibleSampleRate refuses, for a time
// reference of 0 (what a writer without a clock leaves) and for one at or
// past the day's end: it counts from midnight.
std::optional<SourceTimecode> recorderTimecode(std::uint64_t samples, std::int64_t sampleRate);

// The origination date and time as a camera's local date-time without a
// zone is written, "yyyy:mm:dd hh:mm:ss". Nothing when either field is empty
// or not of the form: four digits, two and two for the date, two each for
// the time, any one of "-_:. /" between.
std::optional<std::string> originationDateTime(const BroadcastExtension& extension);

} // namespace tarnix
