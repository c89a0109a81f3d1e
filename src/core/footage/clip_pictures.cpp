/*
 * Answers picture, loudness and transcript queries about a clip, going to the offline copies
 * first. Only picture() falls back on the clip's own file, and then it takes a decode slot before
 * opening the file through the studio's access. Failures of the encoder, the decoder or the audio
 * analyzer end as an empty result, while transcript() lets store errors through.
 */
#include "core/footage/clip_pictures.h"

#include <algorithm>
#include <filesystem>

#include "core/footage/clip_access.h"
#include "core/footage/footage_state.h"
#include "core/studio/studio.h"
#include "domain/base/dropped_failure.h"
#include "media/audio_analyzer.h"
#include "media/frame_encoder.h"
#include "media/media_source.h"
#include "store/transcripts.h"

namespace tarnix {

namespace {

constexpr std::int64_t decodedPictureSize = 640;
// The quietest level a waveform shows; anything below reads as silence.
constexpr double waveformFloor = -60;

// An error while looking, such as a refused folder, counts as no file instead of throwing.
bool fileExists(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::exists(file, error);
}

} // namespace

bool hasProxy(const Studio& studio, const Clip& clip) {
    if (clip.kind != MediaKind::audio) {
        if (!studio.adapters.encoder) return false;
        const std::int64_t first = studio.proxy.spanIndex(0).value_or(0);
        // The last span is looked up half a second before the end, but never before 0: a clip of
        // 0.3 s asks for time 0 twice, so both checks name the same file.
        const std::int64_t last = studio.proxy.spanIndex(std::max(clip.duration - 0.5, 0.0)).value_or(0);
        // The spans between are not looked at: a clip written at both ends
        // was written through.
        if (!fileExists(studio.proxy.sequenceFile(clip.id, first)) ||
            !fileExists(studio.proxy.sequenceFile(clip.id, last)))
            return false;
    }
    // A silent video is complete with its pictures alone; an audio clip without sound has nothing
    // to copy and never counts as having a proxy.
    if (!clip.hasAudio) return clip.kind != MediaKind::audio;
    return studio.proxy.existingAudio(clip.id).has_value();
}

std::optional<Picture> proxyPicture(const Studio& studio, const Clip& clip, double time) {
    if (!studio.adapters.encoder) return std::nullopt;
    const std::optional<ProxyLayout::Location> place = studio.proxy.locate(time);
    if (!place) return std::nullopt;
    try {
        return studio.adapters.encoder->frame(place->index, studio.proxy.sequenceFile(clip.id, place->span));
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<Picture> picture(Studio& studio, const Clip& clip, double time, std::stop_token stop) {
    if (std::optional<Picture> stored = proxyPicture(studio, clip, time)) return stored;
    try {
        // The handle goes when the body returns, so the read's note ends before the slot is given
        // back. The outer catch takes what dropFailure does not cover: a stop while waiting for
        // the slot, and a read refused with ReadSpent.
        return studio.footage.decodes.withSlot(stop, [&] {
            const ClipAccess::Scoped opened = studio.access->read(clip, Reader::stills);
            std::optional<Picture> decoded;
            dropFailure("decode a picture",
                        [&] { decoded = studio.adapters.media->picture(opened.url, time, decodedPictureSize, stop); });
            opened.stop();
            return decoded;
        });
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<float> waveform(const Studio& studio, const Shot& shot, const Clip& clip, std::int64_t buckets) {
    if (!studio.adapters.audio || buckets < 1) return {};
    const std::optional<std::filesystem::path> audio = studio.proxy.existingAudio(clip.id);
    if (!audio) return {};
    // The floor of 0.01 keeps the windows from being empty when the clip's duration is 0.
    const TimeRange stretch =
        shot.range.start < shot.range.end ? shot.range : TimeRange{0, std::max(clip.duration, 0.01)};
    // A stretch from 10 to 14 in 8 buckets gives steps of 0.5, the last window being 13.5 to 14.
    // Edges are multiplied out from the start, so rounding does not add up and neighbours share
    // the same edge.
    const double step = (stretch.end - stretch.start) / static_cast<double>(buckets);
    std::vector<TimeRange> windows;
    windows.reserve(static_cast<std::size_t>(buckets));
    for (std::int64_t j = 0; j < buckets; ++j)
        windows.push_back(
            {stretch.start + step * static_cast<double>(j), stretch.start + step * static_cast<double>(j + 1)});
    std::vector<double> levels;
    try {
        levels = studio.adapters.audio->levels(*audio, windows);
    } catch (...) {
        return {};
    }
    std::vector<float> heights;
    heights.reserve(levels.size());
    // A level of -30 gives (-30 + 60) / 60 = 0.5; -75 gives -0.25, clamped to 0, and +3 gives
    // 1.05, clamped to 1.
    for (double level : levels)
        heights.push_back(static_cast<float>(std::clamp((level - waveformFloor) / -waveformFloor, 0.0, 1.0)));
    return heights;
}

std::vector<TranscriptSegment> transcript(const Studio& studio, ClipID clip) {
    return tarnix::transcript(*studio.store, clip);
}

} // namespace tarnix
