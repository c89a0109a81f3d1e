#include "platform/ffmpeg_media_source.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <numeric>
#include <optional>
#include <system_error>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}

#include "domain/base/text.h"
#include "media/caf_writer.h"
#include "media/media_error.h"
#include "media/sample_choice.h"
#include "media/sony_sidecar.h"
#include "platform/ffmpeg_input.h"

namespace tarnix {

namespace {

constexpr int analysisSampleRate = 16000;

bool isValid(AVRational rate) { return rate.num > 0 && rate.den > 0; }

AVRational nominalRate(const AVStream* stream) {
    return isValid(stream->avg_frame_rate) ? stream->avg_frame_rate : stream->r_frame_rate;
}

const char* tag(const AVDictionary* metadata, const char* key) {
    const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
    return entry && *entry->value ? entry->value : nullptr;
}

// "2024-05-01T14:03:07.5+02:00", "...Z" or without a zone (taken as UTC,
// as FFmpeg writes its own creation times).
std::optional<Date> isoDate(const char* text) {
    std::tm fields{};
    double seconds = 0;
    int consumed = 0;
    if (std::sscanf(text, "%4d-%2d-%2d%*1[Tt ]%2d:%2d:%lf%n", &fields.tm_year, &fields.tm_mon, &fields.tm_mday,
                    &fields.tm_hour, &fields.tm_min, &seconds, &consumed) != 6)
        return std::nullopt;
    const char* zone = text + consumed;
    double offset = 0;
    if (*zone == '+' || *zone == '-') {
        int hours = 0, minutes = 0;
        if (std::sscanf(zone + 1, "%2d:%2d", &hours, &minutes) != 2 && std::sscanf(zone + 1, "%2d%2d", &hours, &minutes) != 2)
            return std::nullopt;
        offset = (*zone == '-' ? -1 : 1) * (hours * 3600.0 + minutes * 60.0);
    } else if (*zone != 'Z' && *zone != 'z' && *zone != '\0') {
        return std::nullopt;
    }
    fields.tm_year -= 1900;
    fields.tm_mon -= 1;
    fields.tm_sec = 0;
    const std::time_t whole = timegm(&fields);
    if (whole == -1 && fields.tm_year != 69) return std::nullopt;
    return Date{static_cast<double>(whole) + seconds - offset};
}

struct TrackTimecode {
    std::optional<SourceTimecode> timecode;
    std::optional<std::string> reel;
};

// The timecode of a QuickTime timecode track: its sample description gives
// the rate and the drop-frame flag, its first sample the start frame.
TrackTimecode readTimecodeTrack(const FFmpegInput& input, int stream) {
    const AVStream* track = input.context()->streams[stream];
    const AVCodecParameters* parameters = track->codecpar;
    if (parameters->extradata_size < 16) return {};
    const std::uint32_t flags = AV_RB32(parameters->extradata + 4);
    const std::int64_t timescale = AV_RB32(parameters->extradata + 8);
    const std::int64_t frameDuration = AV_RB32(parameters->extradata + 12);
    if (frameDuration < 1 || timescale < 1) return {};
    TrackTimecode result;
    if (const char* reel = tag(track->metadata, "reel_name")) result.reel = reel;

    const std::size_t sampleSize = parameters->codec_tag == MKTAG('t', 'c', '6', '4') ? 8 : 4;
    input.readOnly(stream);
    const FFmpegPacket packet;
    std::optional<std::uint64_t> startFrame;
    // Up to four samples of the track, and no further into the file than a
    // few dozen packets should the demuxer hand on others.
    for (int samples = 0, reads = 0; samples < 4 && reads < 64; ++reads) {
        if (av_read_frame(input.context(), packet.get()) < 0) break;
        const bool ours = packet->stream_index == stream;
        const int size = packet->size;
        if (ours && size > 0 && static_cast<std::size_t>(size) >= sampleSize)
            startFrame = sampleSize == 8 ? AV_RB64(packet->data) : AV_RB32(packet->data);
        av_packet_unref(packet.get());
        if (!ours) continue;
        ++samples;
        if (size > 0) break;
    }
    if (!startFrame) return result;
    const std::int64_t divisor = std::gcd(frameDuration, timescale);
    const std::int64_t rateNum = timescale / divisor, rateDen = frameDuration / divisor;
    const bool dropFrame = (flags & 1) != 0 && rateDen == 1001 && (rateNum == 30000 || rateNum == 60000);
    result.timecode = SourceTimecode(static_cast<std::int64_t>(*startFrame), rateNum, rateDen, dropFrame,
                                     SourceTimecode::Origin::container);
    return result;
}

int timecodeTrack(const FFmpegInput& input) {
    const AVFormatContext* context = input.context();
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters* parameters = context->streams[i]->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_DATA &&
            (parameters->codec_tag == MKTAG('t', 'm', 'c', 'd') || parameters->codec_tag == MKTAG('t', 'c', '6', '4')))
            return static_cast<int>(i);
    }
    return -1;
}

// A "timecode" tag (MXF and others without a timecode track), read at the
// picture rate.
std::optional<SourceTimecode> taggedTimecode(const FFmpegInput& input, int video) {
    if (video < 0) return std::nullopt;
    const AVStream* stream = input.context()->streams[video];
    const char* text = tag(stream->metadata, "timecode");
    if (!text) text = tag(input.context()->metadata, "timecode");
    const AVRational rate = nominalRate(stream);
    if (!text || !isValid(rate)) return std::nullopt;
    return SourceTimecode::parse(text, rate.num, rate.den);
}

std::optional<std::string> metadataModel(const AVFormatContext* context) {
    for (const char* key : {"com.apple.quicktime.model", "model"})
        if (const char* value = tag(context->metadata, key)) return std::string(value);
    return std::nullopt;
}

std::optional<Date> metadataDate(const AVFormatContext* context) {
    for (const char* key : {"com.apple.quicktime.creationdate", "creation_time"})
        if (const char* value = tag(context->metadata, key))
            if (auto date = isoDate(value)) return date;
    return std::nullopt;
}

// One sample of the video track: its presentation time on the clip's
// timeline, whether it is a key picture, and its stream timestamp.
struct Entry {
    double time = 0;
    bool isSync = false;
    std::int64_t pts = 0;
};

// Where the clip's timeline starts in the container's timestamps (MPEG-TS
// starts far from zero).
double timelineOrigin(const AVFormatContext* context) {
    return context->start_time != AV_NOPTS_VALUE && context->start_time > 0
               ? static_cast<double>(context->start_time) / AV_TIME_BASE
               : 0.0;
}

// The samples of the video track from the key picture before `from` to the
// first whose decoding time reaches `until`, in presentation order; nothing
// when the packets carry no timestamps. Reads packets without decoding.
std::optional<std::vector<Entry>> sampleTable(const FFmpegInput& input, int stream, double from, double until,
                                              double origin) {
    AVFormatContext* context = input.context();
    const double unit = av_q2d(context->streams[stream]->time_base);
    if (from > 0) av_seek_frame(context, stream, std::llround((from + origin) / unit), AVSEEK_FLAG_BACKWARD);
    const FFmpegPacket packet;
    std::vector<Entry> entries;
    for (;;) {
        const int status = av_read_frame(context, packet.get());
        if (status == AVERROR_EOF) break;
        if (status < 0) throw MediaError::unreadable(input.file(), ffmpegErrorText(status));
        const bool ours = packet->stream_index == stream && !(packet->flags & AV_PKT_FLAG_DISCARD);
        const std::int64_t pts = packet->pts, dts = packet->dts;
        const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        av_packet_unref(packet.get());
        if (!ours) continue;
        if (pts == AV_NOPTS_VALUE) return std::nullopt;
        entries.push_back({static_cast<double>(pts) * unit - origin, key, pts});
        // Every later packet decodes at or after this time, so shows after it.
        if (dts != AV_NOPTS_VALUE && static_cast<double>(dts) * unit - origin >= until) break;
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.pts < b.pts; });
    return entries;
}

struct Pick {
    double time = 0;
    std::int64_t pts = 0;
    std::size_t key = 0;  // the entry of the key picture to decode from
};

std::vector<Pick> choosePicks(const std::vector<Entry>& entries, const std::vector<double>& times, double tolerance) {
    std::vector<Pick> picks;
    std::optional<double> previous;
    std::vector<SampleChoice::Sample> candidates;
    for (double target : times) {
        const bool bounded = std::isfinite(tolerance);
        const auto first = bounded ? std::lower_bound(entries.begin(), entries.end(), target - tolerance,
                                                      [](const Entry& e, double t) { return e.time < t; })
                                   : entries.begin();
        candidates.clear();
        for (auto entry = first == entries.begin() ? first : first - 1;
             entry != entries.end() && (!bounded || entry->time < target + tolerance); ++entry)
            candidates.push_back({entry->time, entry->isSync});
        std::optional<double> chosen;
        if (bounded) {
            chosen = SampleChoice::pickSample(candidates, previous, target, tolerance);
        } else {
            std::vector<double> times;
            for (const auto& candidate : candidates) times.push_back(candidate.time);
            chosen = SampleChoice::pickTime(times, previous, target, tolerance);
        }
        if (!chosen) continue;
        const auto entry = std::lower_bound(entries.begin(), entries.end(), *chosen,
                                            [](const Entry& e, double t) { return e.time < t; });
        std::size_t key = static_cast<std::size_t>(entry - entries.begin());
        while (key > 0 && !entries[key].isSync) --key;
        picks.push_back({*chosen, entry->pts, key});
        previous = chosen;
    }
    return picks;
}

[[noreturn]] void throwCancelled() { throw std::system_error(std::make_error_code(std::errc::operation_canceled)); }

} // namespace

FFmpegMediaSource::FFmpegMediaSource(int decodeThreads) : decodeThreads_(decodeThreads) {}

const std::set<std::string>& FFmpegMediaSource::videoExtensions() {
    static const std::set<std::string> extensions{"mp4", "mov", "m4v", "mxf", "mts", "m2ts", "avi"};
    return extensions;
}

const std::set<std::string>& FFmpegMediaSource::audioExtensions() {
    static const std::set<std::string> extensions{"wav", "aif", "aiff", "caf", "mp3", "m4a", "aac", "flac", "wma", "ogg"};
    return extensions;
}

std::set<std::string> FFmpegMediaSource::supportedExtensions() const {
    std::set<std::string> extensions = videoExtensions();
    extensions.insert(audioExtensions().begin(), audioExtensions().end());
    return extensions;
}

MediaKind FFmpegMediaSource::kind(const std::filesystem::path& file) const {
    return audioExtensions().contains(lowercasedExtension(file)) ? MediaKind::audio : MediaKind::video;
}

ClipProbe FFmpegMediaSource::probe(const std::filesystem::path& file) const {
    FFmpegInput input(file);
    AVFormatContext* context = input.context();
    int video = input.firstStream(AVMEDIA_TYPE_VIDEO);
    // Containers without a full header (MPEG-TS, some AVI) need a look at
    // their first packets; QuickTime and MP4 files do not.
    const bool headerComplete = context->duration != AV_NOPTS_VALUE &&
                                (video < 0 || (context->streams[video]->codecpar->width > 0 &&
                                               isValid(nominalRate(context->streams[video]))));
    if (!headerComplete) avformat_find_stream_info(context, nullptr);
    video = input.firstStream(AVMEDIA_TYPE_VIDEO);
    const int audio = input.firstStream(AVMEDIA_TYPE_AUDIO);
    if (video < 0 && audio < 0) throw MediaError::noTracks(file);

    ClipProbe probe;
    probe.duration = context->duration != AV_NOPTS_VALUE ? static_cast<double>(context->duration) / AV_TIME_BASE : 0;
    const auto sidecar = SonySidecar::read(file);
    probe.recordedAt = sidecar ? sidecar->creationDate : std::nullopt;
    if (!probe.recordedAt) probe.recordedAt = metadataDate(context);
    auto model = sidecar ? sidecar->modelName : std::nullopt;
    if (!model) model = metadataModel(context);
    if (model) probe.cameraModel = sidecar && sidecar->manufacturer ? *sidecar->manufacturer + " " + *model : *model;

    probe.hasAudio = audio >= 0;
    if (video >= 0) {
        const AVStream* stream = context->streams[video];
        const auto* matrix =
            reinterpret_cast<const std::int32_t*>(av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
        // A quarter turn either way, mirrored or not: both off-diagonal
        // entries of the 16.16 matrix are exactly one.
        const bool turned = matrix && std::abs(matrix[1]) == 1 << 16 && std::abs(matrix[3]) == 1 << 16;
        probe.width = turned ? stream->codecpar->height : stream->codecpar->width;
        probe.height = turned ? stream->codecpar->width : stream->codecpar->height;
        const AVRational rate = nominalRate(stream);
        // The nominal rate is a single-precision number on every platform
        // Tarnix has run on; keep its exact value.
        probe.fps = isValid(rate) ? static_cast<double>(static_cast<float>(av_q2d(rate))) : 0;
        probe.kind = MediaKind::video;
    } else {
        probe.kind = MediaKind::audio;
    }

    if (const int track = timecodeTrack(input); track >= 0) {
        auto read = readTimecodeTrack(input, track);
        probe.timecode = read.timecode;
        probe.reel = read.reel;
    } else {
        probe.timecode = taggedTimecode(input, video);
    }
    if (!probe.timecode && sidecar) probe.timecode = sidecar->timecode;
    probe.timecodeWithheld = !probe.timecode && SonySidecar::isBlocked(file);
    return probe;
}

void FFmpegMediaSource::frames(const std::filesystem::path& file, const std::vector<double>& times,
                               std::int64_t maxSize, double tolerance, const FrameSink& sink) const {
    decodeFrames(file, times, maxSize, tolerance, sink, {});
}

Picture FFmpegMediaSource::picture(const std::filesystem::path& file, double time, std::int64_t maxSize,
                                   std::stop_token stop) const {
    std::optional<Picture> found;
    decodeFrames(
        file, {time}, maxSize, 0.5,
        [&](const SampledFrame& frame) {
            found = frame.image;
            return false;
        },
        stop);
    if (!found) throw MediaError::unreadable(file, "no picture at that time");
    return std::move(*found);
}

void FFmpegMediaSource::decodeFrames(const std::filesystem::path& file, const std::vector<double>& times,
                                     std::int64_t maxSize, double tolerance, const FrameSink& sink,
                                     const std::stop_token& stop) const {
    if (times.empty()) return;
    const FFmpegInput input(file);
    AVFormatContext* context = input.context();
    const int stream = input.firstStream(AVMEDIA_TYPE_VIDEO);
    if (stream < 0) return;
    input.readOnly(stream);
    const double origin = timelineOrigin(context);
    const double unit = av_q2d(context->streams[stream]->time_base);
    const double reach = std::isfinite(tolerance) ? tolerance : INFINITY;
    const auto table = sampleTable(input, stream, std::max(times.front() - reach, 0.0), times.back() + reach, origin);

    FFmpegVideoDecoder decoder(input, stream, decodeThreads_);
    const FFmpegPacket packet;
    bool more = true;

    if (!table) {
        // Without timestamps on the packets there is nothing to choose from
        // ahead of decoding: each time takes the first decoded picture inside
        // its window.
        av_seek_frame(context, stream, 0, AVSEEK_FLAG_BACKWARD);
        std::size_t next = 0;
        std::optional<double> previous;
        const auto onFrame = [&](AVFrame& frame) {
            const double time = static_cast<double>(frame.best_effort_timestamp) * unit - origin;
            while (next < times.size() && time - times[next] >= tolerance - SampleChoice::epsilon) ++next;
            if (next == times.size()) return false;
            if (times[next] - time < tolerance - SampleChoice::epsilon &&
                (!previous || time > *previous + SampleChoice::epsilon)) {
                previous = time;
                ++next;
                if (!sink(SampledFrame{time, decoder.picture(frame, maxSize)})) return false;
            }
            return next < times.size();
        };
        while (more) {
            if (stop.stop_requested()) throwCancelled();
            const int status = av_read_frame(context, packet.get());
            if (status == AVERROR_EOF) break;
            if (status < 0) throw MediaError::unreadable(file, ffmpegErrorText(status));
            if (packet->stream_index == stream) more = decoder.decode(packet.get(), onFrame);
            av_packet_unref(packet.get());
        }
        if (more) decoder.decode(nullptr, onFrame);
        return;
    }

    const std::vector<Entry>& entries = *table;
    const std::vector<Pick> picks = choosePicks(entries, times, tolerance);
    if (picks.empty()) return;
    std::size_t next = 0;
    const auto onFrame = [&](AVFrame& frame) {
        const std::int64_t pts = frame.pts != AV_NOPTS_VALUE ? frame.pts : frame.best_effort_timestamp;
        // A chosen picture that did not decode leaves a gap.
        while (next < picks.size() && picks[next].pts < pts) ++next;
        if (next == picks.size()) return false;
        if (picks[next].pts == pts) {
            const double time = picks[next].time;
            ++next;
            if (!sink(SampledFrame{time, decoder.picture(frame, maxSize)})) return false;
        }
        return next < picks.size();
    };
    // The newest key picture read since the last jump: a chosen picture
    // whose key picture lies beyond it is reached faster by jumping there.
    std::int64_t readKey = INT64_MIN;
    while (more && next < picks.size()) {
        if (stop.stop_requested()) throwCancelled();
        const Entry& key = entries[picks[next].key];
        if (key.pts > readKey) {
            av_seek_frame(context, stream, key.pts, AVSEEK_FLAG_BACKWARD);
            decoder.flush();
            readKey = key.pts;
        }
        const int status = av_read_frame(context, packet.get());
        if (status == AVERROR_EOF) break;
        if (status < 0) throw MediaError::unreadable(file, ffmpegErrorText(status));
        if (packet->stream_index == stream) {
            if ((packet->flags & AV_PKT_FLAG_KEY) && packet->pts != AV_NOPTS_VALUE)
                readKey = std::max(readKey, packet->pts);
            more = decoder.decode(packet.get(), onFrame);
        }
        av_packet_unref(packet.get());
    }
    if (more && next < picks.size()) decoder.decode(nullptr, onFrame);
}

bool FFmpegMediaSource::extractAudio(const std::filesystem::path& file,
                                     const std::filesystem::path& destination) const {
    const FFmpegInput input(file);
    if (input.firstStream(AVMEDIA_TYPE_AUDIO) < 0) return false;
    std::filesystem::create_directories(destination.parent_path());
    std::filesystem::path partial = destination;
    partial.replace_extension("partial.caf");
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    CAFWriter writer(partial, analysisSampleRate);
    decodeMonoAudio(input, analysisSampleRate, [&](std::span<const std::int16_t> samples) { writer.append(samples); });
    writer.finish();
    // rename() replaces the old file in one step: readers see the old
    // analysis audio or the new one, never none.
    std::filesystem::rename(partial, destination);
    return true;
}

} // namespace tarnix
