#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/indexing/indexer.h"

namespace tarnix {

// Indexing gives way to the window and to other programs when they want a
// core: a visual lane, and the decoding threads it starts, run at nice 4,
// about 40% of their weight.
inline constexpr int visualNiceSteps = 4;

// The identity under which a file's volume keeps its lane count: the
// volume's UUID, else its mount path, else "/" (also when the file cannot
// be looked at).
std::string tuningVolume(const std::filesystem::path& file);

// At each start of the visual pump: follows the tuning stored for the
// volume of the first queued clip, or starts measuring afresh. Does nothing
// with a lane override or an empty queue; store failures are absorbed.
void tuneForVolume(Indexer& indexer);

// After each finished clip, with the generation of its lane and the footage
// seconds decoded for it: updates the visual rate and the tuner, and saves
// the count the tuner settles on for the volume.
void recordLaneSample(Indexer& indexer, std::int64_t generation, double footage);

// Once per indexer: the visual and audio rates of earlier runs, from the
// timing rows their pumps left.
void seedRates(Indexer& indexer);

} // namespace tarnix
