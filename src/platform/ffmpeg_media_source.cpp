#include "platform/ffmpeg_media_source.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <string_view>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}

#include "domain/base/cores.h"
#include "domain/base/dropped_failure.h"
#include "domain/base/stopping.h"
#include "media/broadcast_wave.h"
#include "media/caf_writer.h"
#include "media/media_error.h"
#include "media/sample_choice.h"
#include "media/sony_sidecar.h"
#include "media/whole_file.h"
#include "platform/ffmpeg_input.h"
#include "platform/still_image_media_source.h"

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

struct TrackTimecode {
    std::optional<SourceTimecode> timecode;
    std::optional<std::string> reel;
};

// Offsets of a box's contents in a QuickTime file.
struct BoxSpan {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

// Hands each box between the offsets to visit, in order, until it answers
// false; a box that claims more than its parent holds ends the walk.
void eachBox(std::istream& in, BoxSpan within, const std::function<bool(std::string_view, BoxSpan)>& visit) {
    for (std::uint64_t at = within.begin; within.end - at >= 8;) {
        std::uint8_t header[16];
        in.seekg(static_cast<std::streamoff>(at));
        if (!in.read(reinterpret_cast<char*>(header), 8)) return;
        std::uint64_t size = AV_RB32(header), headerSize = 8;
        if (size == 1) {
            if (!in.read(reinterpret_cast<char*>(header + 8), 8)) return;
            size = AV_RB64(header + 8);
            headerSize = 16;
        } else if (size == 0) {
            size = within.end - at;
        }
        if (size < headerSize || size > within.end - at) return;
        if (!visit(std::string_view(reinterpret_cast<const char*>(header + 4), 4), {at + headerSize, at + size}))
            return;
        at += size;
    }
}

std::optional<BoxSpan> firstBox(std::istream& in, BoxSpan within, std::string_view type) {
    std::optional<BoxSpan> found;
    eachBox(in, within, [&](std::string_view t, BoxSpan span) {
        if (t == type) found = span;
        return !found;
    });
    return found;
}

// The first sample description of a QuickTime track, from after its
// data-reference index. FFmpeg keeps it for 'tmcd' timecode tracks only,
// so for a 'tc64' one it is read from the file.
std::string sampleDescription(const std::filesystem::path& file, int trackID) {
    // Read again by path, which may no longer name a regular file.
    std::optional<OpenedFile> opened;
    try {
        opened.emplace(file);
    } catch (const std::filesystem::filesystem_error&) {
        return {};
    }
    std::ifstream in(opened->path(), std::ios::binary);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size <= 0) return {};
    const auto movie = firstBox(in, {0, static_cast<std::uint64_t>(size)}, "moov");
    if (!movie) return {};
    std::string description;
    eachBox(in, *movie, [&](std::string_view type, BoxSpan track) {
        if (type != "trak") return true;
        const auto header = firstBox(in, track, "tkhd");
        std::uint8_t fields[24] = {};
        if (!header || header->end - header->begin < sizeof fields) return true;
        in.seekg(static_cast<std::streamoff>(header->begin));
        if (!in.read(reinterpret_cast<char*>(fields), sizeof fields)) return false;
        // Version 1 widens the two dates before the track ID.
        if (static_cast<int>(AV_RB32(fields[0] == 1 ? fields + 20 : fields + 12)) != trackID) return true;
        std::optional<BoxSpan> box = track;
        for (const char* inner : {"mdia", "minf", "stbl", "stsd"})
            if (!(box = firstBox(in, *box, inner))) return false;
        // Version and flags, the entry count, then the first entry: its size,
        // its type, six reserved bytes and the data-reference index.
        std::uint8_t entry[4];
        in.seekg(static_cast<std::streamoff>(box->begin + 8));
        if (!in.read(reinterpret_cast<char*>(entry), 4)) return false;
        const std::uint64_t begin = box->begin + 8 + 16;
        const std::uint64_t end = std::min(box->begin + 8 + AV_RB32(entry), box->end);
        if (end <= begin || end - begin > 4096) return false;
        description.resize(end - begin);
        in.seekg(static_cast<std::streamoff>(begin));
        if (!in.read(description.data(), static_cast<std::streamsize>(description.size()))) description.clear();
        return false;
    });
    return description;
}

// The timecode of a QuickTime timecode track: its sample description gives
// the rate and the drop-frame flag, its first sample the start frame.
TrackTimecode readTimecodeTrack(const FFmpegInput& input, int stream) {
    const AVStream* track = input.context()->streams[stream];
    const AVCodecParameters* parameters = track->codecpar;
    const bool wide = parameters->codec_tag == MKTAG('t', 'c', '6', '4');
    std::string description;
    if (wide)
        description = sampleDescription(input.file(), track->id);
    else if (parameters->extradata)
        description.assign(reinterpret_cast<const char*>(parameters->extradata),
                           static_cast<std::size_t>(parameters->extradata_size));
    if (description.size() < 16) return {};
    const auto* fields = reinterpret_cast<const std::uint8_t*>(description.data());
    const std::uint32_t flags = AV_RB32(fields + 4);
    const std::int64_t timescale = AV_RB32(fields + 8);
    const std::int64_t frameDuration = AV_RB32(fields + 12);
    if (frameDuration < 1 || timescale < 1) return {};
    TrackTimecode result;
    if (const char* reel = tag(track->metadata, "reel_name")) result.reel = reel;

    const std::size_t sampleSize = wide ? 8 : 4;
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
    if (!SourceTimecode::plausibleRate(rateNum, rateDen)) return result;
    // The flag is the file's word; SourceTimecode keeps it only at the rates
    // that count in drop-frame labels.
    result.timecode = SourceTimecode(static_cast<std::int64_t>(*startFrame), rateNum, rateDen, (flags & 1) != 0,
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

// A sound recorder's Broadcast WAV bext chunk: its time reference and
// origination date. FFmpeg's own reading of it runs past a short bext chunk
// into the next one, so the chunk is read here.
std::optional<BroadcastExtension> readBroadcastExtension(const FFmpegInput& input, int audio,
                                                         const std::filesystem::path& file) {
    if (audio < 0 || std::string_view(input.context()->iformat->name) != "wav") return std::nullopt;
    std::optional<BroadcastExtension> extension;
    dropFailure("read a recorder's bext chunk", [&] { extension = broadcastExtension(file); });
    return extension;
}

std::optional<std::string> metadataModel(const AVFormatContext* context) {
    for (const char* key : {"com.apple.quicktime.model", "model"})
        if (const char* value = tag(context->metadata, key)) return std::string(value);
    return std::nullopt;
}

std::optional<Date> metadataDate(const AVFormatContext* context) {
    for (const char* key : {"com.apple.quicktime.creationdate", "creation_time"})
        if (const char* value = tag(context->metadata, key))
            if (auto date = parseISODate(value, ISODateForm::media)) return date;
    return std::nullopt;
}

// Containers without a full header (MPEG-TS, some AVI) need a look at their
// first packets to know their duration, picture and where their timeline
// starts; QuickTime and MP4 files do not.
void completeHeader(const FFmpegInput& input) {
    AVFormatContext* context = input.context();
    const int video = input.firstStream(AVMEDIA_TYPE_VIDEO);
    const bool complete =
        context->duration != AV_NOPTS_VALUE &&
        (video < 0 || (context->streams[video]->codecpar->width > 0 && isValid(nominalRate(context->streams[video]))));
    if (!complete) avformat_find_stream_info(context, nullptr);
}

// Where the clip's timeline starts in the container's timestamps (MPEG-TS
// starts far from zero).
double timelineOrigin(const AVFormatContext* context) {
    return context->start_time != AV_NOPTS_VALUE && context->start_time > 0
               ? static_cast<double>(context->start_time) / AV_TIME_BASE
               : 0.0;
}

// How far the packets read reach on the clip's timeline: those of every
// track read, and the pictures read whole (the packet the end of a file cut
// short cuts off is marked corrupt, and the decoder passes it over).
class DataReach {
public:
    DataReach(const FFmpegInput& input, int video)
        : context_(input.context()), video_(video), origin_(timelineOrigin(input.context())) {
        const AVRational rate = nominalRate(context_->streams[video]);
        frame_ = isValid(rate) ? av_q2d(av_inv_q(rate)) : 0;
    }

    void note(const AVPacket& packet) {
        const std::int64_t start = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
        if (start == AV_NOPTS_VALUE) return;
        const double unit = av_q2d(context_->streams[packet.stream_index]->time_base);
        const bool picture = packet.stream_index == video_;
        const double length = packet.duration > 0 ? static_cast<double>(packet.duration) * unit : picture ? frame_ : 0;
        const double end = static_cast<double>(start) * unit - origin_ + length;
        end_.tracks = std::max(end_.tracks, end);
        if (picture && !(packet.flags & (AV_PKT_FLAG_CORRUPT | AV_PKT_FLAG_DISCARD)))
            end_.pictures = std::max(end_.pictures.value_or(end), end);
    }
    const DataEnd& end() const { return end_; }

private:
    const AVFormatContext* context_;
    int video_;
    double origin_;
    double frame_; // the nominal length of a picture, for packets that give none
    DataEnd end_;
};

// The next packet of the stream, noting every packet read; false at the end
// of the file.
bool readPacket(const FFmpegInput& input, int stream, AVPacket* packet, DataReach& reach) {
    for (;;) {
        const int status = av_read_frame(input.context(), packet);
        if (status == AVERROR_EOF) return false;
        if (status < 0) throw MediaError::unreadable(input.file(), ffmpegErrorText(status));
        reach.note(*packet);
        if (packet->stream_index == stream) return true;
        av_packet_unref(packet);
    }
}

// The timestamps of the key pictures in the container's own index, in
// order: QuickTime and MP4 list every sample, Matroska its cues, MPEG-TS
// nothing. They are decoding times, so they only say where a jump may land;
// the packets read after it say what was shown when.
std::vector<std::int64_t> indexedKeys(AVStream* stream) {
    std::vector<std::int64_t> keys;
    const int count = avformat_index_get_entries_count(stream);
    for (int i = 0; i < count; ++i)
        if (const AVIndexEntry* entry = avformat_index_get_entry(stream, i); entry->flags & AVINDEX_KEYFRAME)
            keys.push_back(entry->timestamp);
    return keys;
}

// Chooses the pictures for the requested times (SampleChoice) while reading
// the track once, in decoding order, and decodes only what the chosen
// pictures need. A time is settled once a packet decoding at or after the
// end of its window has been read, since no later packet shows earlier than
// it decodes. Packets wait until the times that could choose them are
// settled; one that was not chosen goes to the decoder as unwanted, and the
// decoder skips it when no other picture refers to it. The pictures after
// the last chosen one of a group are not decoded at all: the decoder starts
// again at the next key picture unless a picture it leads in is chosen.
// Where the container keeps an index, the walk jumps over a stretch between
// two windows to the key picture before the next window.
class FrameWalk {
public:
    FrameWalk(const FFmpegInput& input, int stream, const std::function<int()>& share, const std::vector<double>& times,
              double tolerance, std::int64_t maxSize, const FrameSink& sink, DataReach& reach)
        : input_(input), stream_(stream), share_(share), decoder_(input, stream, share()), times_(times),
          tolerance_(tolerance), maxSize_(maxSize), sink_(sink), reach_(reach),
          unit_(av_q2d(input.context()->streams[stream]->time_base)), origin_(timelineOrigin(input.context())),
          keys_(indexedKeys(input.context()->streams[stream])) {}

    // Starts with the first packet of the stream, already read. What the
    // read found at the end of the file; nothing when it stopped before.
    std::optional<DataEnd> run(AVPacket* packet, const std::stop_token& stop) {
        bool more = true;
        while (!stopped_ && more && (next_ < times_.size() || !chosen_.empty())) {
            throwIfStopped(stop);
            if (landing_ && !landedWell(*packet)) {
                av_packet_unref(packet);
            } else {
                take(packet);
                settle(false);
                send();
            }
            if (!stopped_ && !landing_ && next_ < times_.size() && waitsForNothing()) jump();
            more = readPacket(input_, stream_, packet, reach_);
        }
        if (more || stopped_) return std::nullopt;
        settle(true);
        send();
        if (!stopped_) decoder_.decode(nullptr, [&](AVFrame& frame) { return deliver(frame); });
        return reach_.end();
    }

private:
    struct Sample {
        double time = 0;
        bool isSync = false;
        std::int64_t pts = 0;
    };

    double seconds(std::int64_t timestamp) const { return static_cast<double>(timestamp) * unit_ - origin_; }
    bool bounded() const { return std::isfinite(tolerance_); }
    // Nothing at or before this time can answer a time not yet settled.
    double settledUpTo() const {
        const double windowStart = bounded() ? times_[next_] - tolerance_ : -INFINITY;
        return std::max(windowStart, previous_.value_or(-INFINITY)) + SampleChoice::epsilon;
    }

    void take(AVPacket* packet) {
        if (packet->dts != AV_NOPTS_VALUE) readTo_ = packet->dts;
        // Pictures the container marks as lead-in before the clip's start
        // are decoded for their successors but never shown.
        if (packet->pts != AV_NOPTS_VALUE && !(packet->flags & AV_PKT_FLAG_DISCARD)) {
            const Sample sample{seconds(packet->pts), (packet->flags & AV_PKT_FLAG_KEY) != 0, packet->pts};
            seen_.insert(std::upper_bound(seen_.begin(), seen_.end(), sample.time,
                                          [](double t, const Sample& s) { return t < s.time; }),
                         sample);
        }
        av_packet_move_ref(pending_.emplace_back().get(), packet);
    }

    // Decides every time that no unread packet can answer any more; at the
    // end of the file, all of them.
    void settle(bool ended) {
        const double readTo = readTo_ == AV_NOPTS_VALUE ? -INFINITY : seconds(readTo_);
        for (; next_ < times_.size(); ++next_) {
            const double target = times_[next_];
            std::optional<double> chosen;
            if (bounded()) {
                if (!ended && readTo < target + tolerance_) return;
                std::vector<SampleChoice::Sample> candidates;
                for (const Sample& sample : seen_)
                    if (std::abs(sample.time - target) < tolerance_) candidates.push_back({sample.time, sample.isSync});
                chosen = SampleChoice::pickSample(candidates, previous_, target, tolerance_);
            } else {
                std::vector<double> candidates;
                for (const Sample& sample : seen_) candidates.push_back(sample.time);
                chosen = SampleChoice::pickTime(candidates, previous_, target, tolerance_);
                // A picture after the time is the earliest only once nothing
                // unread can show before it.
                if (!ended && !(readTo > target + SampleChoice::epsilon && chosen && *chosen <= readTo)) return;
            }
            if (!chosen) continue;
            const auto sample =
                std::find_if(seen_.begin(), seen_.end(), [&](const Sample& s) { return s.time == *chosen; });
            chosen_.emplace(sample->pts, *chosen);
            previous_ = chosen;
        }
    }

    bool wanted(const AVPacket& packet) const { return packet.pts != AV_NOPTS_VALUE && chosen_.contains(packet.pts); }
    // Known to be chosen or not.
    bool decided(const AVPacket& packet) const {
        return wanted(packet) || packet.pts == AV_NOPTS_VALUE || (packet.flags & AV_PKT_FLAG_DISCARD) ||
               seconds(packet.pts) <= upTo_;
    }

    // Whether a picture still to be chosen may refer to the first waiting
    // packet's: one chosen before the next key picture, or one that key
    // picture leads in (decoded after it, shown before it, as in an open
    // group). Nothing when the packets read so far cannot tell.
    std::optional<bool> firstIsNeeded() const {
        const AVPacket* key = nullptr;
        for (std::size_t i = 1; i < pending_.size(); ++i) {
            const AVPacket& packet = *pending_[i].get();
            if (!key && (packet.flags & AV_PKT_FLAG_KEY) && packet.pts != AV_NOPTS_VALUE) {
                key = &packet;
                continue;
            }
            if (key && packet.pts != AV_NOPTS_VALUE && packet.pts >= key->pts) return false;
            if (wanted(packet)) return true;
            if (!decided(packet)) return std::nullopt;
        }
        // Every chosen picture has been read once every time is settled.
        if (next_ == times_.size()) return false;
        return std::nullopt;
    }

    // Every waiting packet is known to be unwanted: jumping over them loses
    // nothing.
    bool waitsForNothing() const {
        return std::ranges::all_of(pending_,
                                   [&](const FFmpegPacket& p) { return decided(*p.get()) && !wanted(*p.get()); });
    }

    // Hands the decoder every waiting packet whose picture is known to be
    // chosen or not, in decoding order, and leaves out those that no chosen
    // picture needs.
    void send() {
        upTo_ = next_ < times_.size() ? settledUpTo() : INFINITY;
        seen_.erase(seen_.begin(), std::lower_bound(seen_.begin(), seen_.end(), upTo_,
                                                    [](const Sample& s, double t) { return s.time <= t; }));
        while (!pending_.empty() && !stopped_) {
            const AVPacket* packet = pending_.front().get();
            if (!decided(*packet)) return;
            const bool chosen = wanted(*packet);
            if (!chosen) {
                const auto needed = firstIsNeeded();
                if (!needed) return;
                if (!*needed) {
                    // A key picture left out takes nothing from the pictures
                    // after it; any other breaks the chain the decoder holds.
                    // Once every time is settled nothing else would push out
                    // the chosen pictures still inside it.
                    if (!(packet->flags & AV_PKT_FLAG_KEY) || next_ == times_.size()) restartDecoder();
                    pending_.pop_front();
                    continue;
                }
            }
            decoder_.decode(
                packet, [&](AVFrame& frame) { return deliver(frame); }, chosen);
            restarted_ = false;
            pending_.pop_front();
        }
    }

    // Delivers the chosen pictures still inside the decoder and makes it
    // forget the others, so that the next picture it takes may be a key
    // picture whose predecessors it never saw. Between the two the decoder
    // holds nothing, so it takes up its share of the cores anew: a clip
    // opened while many decodes ran gets the cores they leave.
    void restartDecoder() {
        if (!restarted_) {
            decoder_.decode(nullptr, [&](AVFrame& frame) { return deliver(frame); });
            if (stopped_) return;
            decoder_.restart(share_());
            restarted_ = true;
        }
        // Chosen pictures not yet read stay; the others did not decode.
        std::erase_if(chosen_, [&](const auto& chosen) {
            return std::ranges::none_of(pending_, [&](const FFmpegPacket& p) { return p->pts == chosen.first; });
        });
    }

    bool deliver(AVFrame& frame) {
        const std::int64_t pts = frame.pts != AV_NOPTS_VALUE ? frame.pts : frame.best_effort_timestamp;
        // A chosen picture that did not decode leaves a gap.
        while (!chosen_.empty() && chosen_.begin()->first < pts) chosen_.erase(chosen_.begin());
        const auto chosen = chosen_.find(pts);
        if (chosen == chosen_.end()) return true;
        const double time = chosen->second;
        chosen_.erase(chosen);
        stopped_ = !sink_(SampledFrame{time, decoder_.picture(frame, maxSize_)});
        return !stopped_;
    }

    // Jumps to the last key picture at or before the next window when that
    // skips packets.
    void jump() {
        if (keys_.empty() || !bounded()) return;
        const double windowStart = times_[next_] - tolerance_;
        auto key = std::upper_bound(keys_.begin(), keys_.end(), windowStart,
                                    [&](double t, std::int64_t k) { return t < seconds(k); });
        if (key == keys_.begin()) return;
        --key;
        // A key picture already passed, or one a jump has tried before and
        // found shown too late, saves nothing.
        const std::size_t index = static_cast<std::size_t>(key - keys_.begin());
        if (*key <= readTo_ || (tried_ && index <= *tried_)) return;
        tried_ = index;
        if (av_seek_frame(input_.context(), stream_, *key, AVSEEK_FLAG_BACKWARD) < 0) return;
        pending_.clear();
        restartDecoder();
        seen_.clear();
        landing_ = index + 1;
    }

    // A jump lands well on a key picture shown no later than the window's
    // start: every picture shown after it then decodes after it. One shown
    // later (its own reordering, or an open group's leading pictures) sends
    // the walk one key picture further back.
    bool landedWell(const AVPacket& packet) {
        const bool well = (packet.flags & AV_PKT_FLAG_KEY) && packet.pts != AV_NOPTS_VALUE &&
                          seconds(packet.pts) <= times_[next_] - tolerance_ + SampleChoice::epsilon;
        const std::size_t key = *landing_ - 1;
        if (well || key == 0 || av_seek_frame(input_.context(), stream_, keys_[key - 1], AVSEEK_FLAG_BACKWARD) < 0) {
            landing_.reset();
            return true;
        }
        landing_ = key;
        return false;
    }

    const FFmpegInput& input_;
    int stream_;
    const std::function<int()>& share_;
    FFmpegVideoDecoder decoder_;
    const std::vector<double>& times_;
    double tolerance_;
    std::int64_t maxSize_;
    const FrameSink& sink_;
    DataReach& reach_;
    double unit_;
    double origin_;
    std::vector<std::int64_t> keys_;
    std::vector<Sample> seen_; // read and still a candidate, in time order
    std::deque<FFmpegPacket> pending_; // read, not yet decoded
    std::map<std::int64_t, double> chosen_; // chosen, not yet delivered: pts to time
    std::size_t next_ = 0; // the first time not settled
    std::optional<double> previous_;
    std::int64_t readTo_ = AV_NOPTS_VALUE; // decoding time of the last packet read
    std::optional<std::size_t> tried_; // the key the last jump aimed at
    std::optional<std::size_t> landing_; // 1 + the key of a jump not yet checked
    double upTo_ = -INFINITY; // every picture shown up to here is known to be chosen or not
    bool restarted_ = false; // nothing sent to the decoder since it last started again
    bool stopped_ = false;
};

// Without timestamps on the packets there is nothing to choose from ahead
// of decoding: each time takes the first decoded picture inside its window.
std::optional<DataEnd> decodeUntimed(const FFmpegInput& input, int stream, int threads,
                                     const std::vector<double>& times, double tolerance, std::int64_t maxSize,
                                     const FrameSink& sink, AVPacket* packet, DataReach& reach,
                                     const std::stop_token& stop) {
    FFmpegVideoDecoder decoder(input, stream, threads);
    const double unit = av_q2d(input.context()->streams[stream]->time_base);
    const double origin = timelineOrigin(input.context());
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
    bool more = true;
    do {
        throwIfStopped(stop);
        more = decoder.decode(packet, onFrame);
        av_packet_unref(packet);
    } while (more && readPacket(input, stream, packet, reach));
    if (!more) return std::nullopt;
    decoder.decode(nullptr, onFrame);
    return reach.end();
}

} // namespace

FFmpegMediaSource::FFmpegMediaSource(int decodeThreads) : decodeThreads_(decodeThreads) {}

const std::set<std::string>& FFmpegMediaSource::videoExtensions() {
    static const std::set<std::string> extensions{"mp4", "mov", "m4v", "mxf", "mts", "m2ts", "avi"};
    return extensions;
}

const std::set<std::string>& FFmpegMediaSource::audioExtensions() {
    static const std::set<std::string> extensions{"wav", "aif", "aiff", "caf", "mp3",
                                                  "m4a", "aac", "flac", "wma", "ogg"};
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
    const FFmpegInput input(file);
    AVFormatContext* context = input.context();
    completeHeader(input);
    const int video = input.firstStream(AVMEDIA_TYPE_VIDEO);
    const int audio = input.firstStream(AVMEDIA_TYPE_AUDIO);
    if (video < 0 && audio < 0) throw MediaError::noTracks(file);

    ClipProbe probe;
    probe.duration = context->duration != AV_NOPTS_VALUE ? static_cast<double>(context->duration) / AV_TIME_BASE : 0;
    const auto sidecar = SonySidecar::read(file);
    probe.recordedAt = sidecar ? sidecar->creationDate : std::nullopt;
    if (!probe.recordedAt) probe.recordedAt = metadataDate(context);
    const auto bext = video < 0 ? readBroadcastExtension(input, audio, file) : std::nullopt;
    // The recorder's clock, local time without a zone, as a camera's EXIF
    // date is read.
    if (const auto origination = bext ? originationDateTime(*bext) : std::nullopt; !probe.recordedAt && origination)
        probe.recordedAt = StillImageMediaSource::exifDate(*origination);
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
    if (!probe.timecode && bext)
        probe.timecode = recorderTimecode(bext->timeReference, context->streams[audio]->codecpar->sample_rate);
    if (!probe.timecode && sidecar) probe.timecode = sidecar->timecode;
    probe.timecodeWithheld = !probe.timecode && SonySidecar::isBlocked(file);
    return probe;
}

std::optional<DataEnd> FFmpegMediaSource::frames(const std::filesystem::path& file, const std::vector<double>& times,
                                                 std::int64_t maxSize, double tolerance, const FrameSink& sink) const {
    return decodeFrames(file, times, maxSize, tolerance, sink, {});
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

std::optional<DataEnd> FFmpegMediaSource::decodeFrames(const std::filesystem::path& file,
                                                       const std::vector<double>& times, std::int64_t maxSize,
                                                       double tolerance, const FrameSink& sink,
                                                       const std::stop_token& stop) const {
    // No picture lies strictly inside a window of no width.
    if (times.empty() || !(tolerance > 0)) return std::nullopt;
    const FFmpegInput input(file);
    completeHeader(input);
    const int stream = input.firstStream(AVMEDIA_TYPE_VIDEO);
    if (stream < 0) return std::nullopt;
    // The sound goes on where the pictures of a screen recording stop, and
    // ends with them in a file cut short.
    input.readOnly(stream, true);
    DataReach reach(input, stream);
    const FFmpegPacket packet;
    if (!readPacket(input, stream, packet.get(), reach)) return reach.end();
    // Each decode takes the share of the cores its file's bytes are of all
    // the files decoding: the longest or densest file, the one the others
    // wait for, gets the most threads, and a file decoding alone all of them.
    std::error_code unknown;
    const auto bytes = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::filesystem::file_size(file, unknown)));
    Decoding& decoding = *decoding_;
    {
        const std::lock_guard lock(decoding.mutex);
        decoding.bytes += bytes;
    }
    struct Leaving {
        Decoding& decoding;
        std::int64_t bytes;
        ~Leaving() {
            const std::lock_guard lock(decoding.mutex);
            decoding.bytes -= bytes;
        }
    } leaving{decoding, bytes};
    const std::function<int()> share = [&] {
        if (decodeThreads_ > 0) return decodeThreads_;
        const std::lock_guard lock(decoding.mutex);
        const double part = static_cast<double>(bytes) / static_cast<double>(decoding.bytes);
        return std::max(1, static_cast<int>(std::lround(static_cast<double>(usableCores()) * part)));
    };
    if (packet->pts == AV_NOPTS_VALUE)
        return decodeUntimed(input, stream, share(), times, tolerance, maxSize, sink, packet.get(), reach, stop);
    return FrameWalk(input, stream, share, times, tolerance, maxSize, sink, reach).run(packet.get(), stop);
}

std::optional<std::int64_t> FFmpegMediaSource::audioChannels(const std::filesystem::path& file) const {
    const FFmpegInput input(file);
    int audio = input.firstStream(AVMEDIA_TYPE_AUDIO);
    // Most containers name their channels in the header; a transport stream
    // shows its tracks only once packets are read.
    if (audio < 0 || input.context()->streams[audio]->codecpar->ch_layout.nb_channels < 1) {
        avformat_find_stream_info(input.context(), nullptr);
        audio = input.firstStream(AVMEDIA_TYPE_AUDIO);
    }
    if (audio < 0) return std::nullopt;
    const int channels = input.context()->streams[audio]->codecpar->ch_layout.nb_channels;
    if (channels < 1) return std::nullopt;
    return channels;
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
