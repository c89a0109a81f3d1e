#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

#include "domain/footage/clip.h"
#include "domain/footage/picture.h"
#include "domain/footage/shot.h"
#include "domain/footage/transcript.h"

namespace tarnix {

class Studio;

// Read-only media queries about one clip, served from its offline copies
// when they are on disk so that footage on an unplugged drive still shows.
// None is a command.

// Whether the clip's first and last picture spans and, when it has sound,
// its audio copy are on disk.
bool hasProxy(const Studio& studio, const Clip& clip);

// The proxy frame nearest the time (a time before the start reads frame 0);
// none without a frame encoder or when the frame cannot be read.
std::optional<Picture> proxyPicture(const Studio& studio, const Clip& clip, double time);

// The proxy frame, else a picture decoded from the clip's file within 640 ×
// 640 pixels, holding one of the studio's decode slots. Never fails: any
// failure, or a stop request while waiting for a slot, gives none.
std::optional<Picture> picture(Studio& studio, const Clip& clip, double time, std::stop_token stop = {});

// The loudness of the shot's stretch (the whole clip when the shot has no
// length) in equal buckets, from 0 at -60 dB or below to 1 at 0 dB. Empty
// without an audio analyzer, without an audio copy, for fewer than one
// bucket or when the reading fails.
std::vector<float> waveform(const Studio& studio, const Shot& shot, const Clip& clip, std::int64_t buckets);

// Store errors pass to the caller.
std::vector<TranscriptSegment> transcript(const Studio& studio, ClipID clip);

} // namespace tarnix
