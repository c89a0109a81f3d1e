#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "domain/time/source_timecode.h"

namespace tarnix {

// The time reference of a Broadcast WAV file (RIFF, RF64 or BW64): the
// number of samples from midnight to the file's first sample, as its bext
// chunk gives it. Nothing for a file that is not a WAVE file, has no bext
// chunk, or whose bext chunk ends before the time reference.
std::optional<std::uint64_t> broadcastTimeReference(const std::filesystem::path& file);

// A sound recorder's time reference as the clip's source timecode. A WAV
// file has no picture rate, so the timecode counts at the rate audio clips
// are exported at, 25 frames a second without drop frames, and the first
// sample's frame is the one it falls in. Nothing for a sample rate below 1,
// for a time reference of 0 (what a writer without a clock leaves) and for
// one at or past the day's end: it counts from midnight.
std::optional<SourceTimecode> recorderTimecode(std::uint64_t samples, std::int64_t sampleRate);

// The frames a second of a recorder's timecode.
inline constexpr std::int64_t recorderTimecodeRate = 25;

} // namespace tarnix
