/*
 * Opens one regular file for FFmpeg and decodes its video to upright RGBA pictures or its sound to
 * mono samples. FFmpegInput owns the descriptor, the reader and the format context; a video
 * decoder keeps a reference to it, so the input must outlive the decoder. For video the caller
 * reads the packets and passes them to decode(), whose sink can turn each frame into a Picture
 * with picture(). For sound, decodeMonoAudio() reads to the end of the file itself. The read
 * position and the choice of streams belong to the input, so everything that reads from it shares
 * them.
 */
#include "platform/ffmpeg_input.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "media/media_error.h"
#include "platform/still_codec.h"

namespace tarnix {

namespace {

// Demuxers that read nothing but the file they are given. Left out on
// purpose: hls, dash, concat, imf, image2 sequences and every network
// demuxer, which open further files or URLs named inside the file.
constexpr const char* allowedDemuxers = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,mxf,mpegts,avi,wav,aiff,caf,mp3,aac,"
                                        "flac,asf,ogg,mpeg";

constexpr int ioBufferSize = 1 << 16;

// The opaque pointer is the address of the input's descriptor_, which stays put because an
// FFmpegInput cannot be copied or moved. A short read is a valid answer, but the end of the file
// must be reported as AVERROR_EOF, not as 0. A read interrupted by a signal is tried again.
int readDescriptor(void* opaque, std::uint8_t* buffer, int size) {
    const int descriptor = *static_cast<const int*>(opaque);
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, static_cast<std::size_t>(size));
        if (count > 0) return static_cast<int>(count);
        if (count == 0) return AVERROR_EOF;
        if (errno != EINTR) return AVERROR(errno);
    }
}

std::int64_t seekDescriptor(void* opaque, std::int64_t offset, int whence) {
    const int descriptor = *static_cast<const int*>(opaque);
    // FFmpeg asks for the file's size through the seek callback; this must not move the read
    // position.
    if (whence & AVSEEK_SIZE) {
        struct stat found {};
        return ::fstat(descriptor, &found) == 0 ? static_cast<std::int64_t>(found.st_size) : AVERROR(errno);
    }
    // AVSEEK_FORCE is FFmpeg's own flag and means nothing to lseek, so it is taken out.
    const off_t at = ::lseek(descriptor, offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
}

void quietFFmpeg() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

struct AVFreeDeleter {
    void operator()(void* memory) const { av_free(memory); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct ResamplerDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct CodecDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};

// The clockwise quarter turns that set a stream's pictures upright.
int quarterTurns(const AVStream* stream) {
    const auto* matrix =
        reinterpret_cast<const std::int32_t*>(av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix) return 0;
    const double counterClockwise = av_display_rotation_get(matrix);
    if (std::isnan(counterClockwise)) return 0;
    // FFmpeg gives the angle counterclockwise, hence the sign: -90 becomes 1 turn, while 90
    // becomes -1.
    const long turns = std::lround(-counterClockwise / 90.0);
    // The remainder of a negative number is negative in C++, so 4 is added: -1 becomes 3. The
    // result is always 0 to 3 and can index a table.
    return static_cast<int>(((turns % 4) + 4) % 4);
}

} // namespace

FFmpegPacket::FFmpegPacket() : packet_(av_packet_alloc()) {
    if (!packet_) throw std::bad_alloc();
}

FFmpegPacket::~FFmpegPacket() { av_packet_free(&packet_); }

std::string ffmpegErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

FFmpegInput::FFmpegInput(const std::filesystem::path& file, const char* demuxer) : file_(file) {
    quietFFmpeg();
    // Opening a FIFO (or a device) waits for a writer that may never come:
    // the file is opened without waiting and judged by the descriptor, so
    // that nothing swapped in after a look at the path can hold a pump.
    descriptor_ = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor_ < 0) throw MediaError::unreadable(file, ffmpegErrorText(AVERROR(errno)));
    struct stat found {};
    if (::fstat(descriptor_, &found) != 0 || !S_ISREG(found.st_mode)) {
        // The destructor does not run when a constructor throws, so each failure from here on
        // releases by hand.
        release();
        throw MediaError::unreadable(file, "not a regular file");
    }
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(ioBufferSize));
    // The 0 makes the reader read-only, which is why there is no write callback. On success the
    // buffer belongs to io_.
    io_ = buffer ? avio_alloc_context(buffer, ioBufferSize, 0, &descriptor_, readDescriptor, nullptr, seekDescriptor)
                 : nullptr;
    context_ = io_ ? avformat_alloc_context() : nullptr;
    if (!context_) {
        // Without a reader nothing else owns the buffer; with one, release() frees it.
        if (!io_) av_free(buffer);
        release();
        throw std::bad_alloc();
    }
    context_->pb = io_;
    // Tells FFmpeg that the reader is ours: closing the format context leaves io_ alone, and
    // release() has to free it.
    context_->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* options = nullptr;
    // Applies to what a demuxer would open by itself; the file's own bytes already come through
    // io_.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", demuxer ? demuxer : allowedDemuxers, 0);
    const AVInputFormat* format = demuxer ? av_find_input_format(demuxer) : nullptr;
    // The name only guides the demuxer's guess; the "file:" prefix keeps a
    // colon in the path from reading as a protocol.
    const std::string url = "file:" + file.string();
    const int status = avformat_open_input(&context_, url.c_str(), format, &options);
    // avformat_open_input leaves the options it did not use in the dictionary, so it is freed on
    // success and failure alike.
    av_dict_free(&options);
    if (status < 0) {
        // A failed open has freed the format context but not our reader.
        release();
        // FFmpeg answers a demuxer outside the allowed list with EINVAL.
        if (status == AVERROR(EINVAL)) throw MediaError::unsupported(file);
        throw MediaError::unreadable(file, ffmpegErrorText(status));
    }
}

FFmpegInput::~FFmpegInput() {
    // Closed before the reader, which the demuxer may still use while it shuts down.
    avformat_close_input(&context_);
    release();
}

// Works at any stage of opening, since unset members are skipped. The buffer is taken from io_
// because FFmpeg may have replaced the one it was given.
void FFmpegInput::release() {
    if (io_) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
}

int FFmpegInput::firstStream(int mediaType) const {
    for (unsigned i = 0; i < context_->nb_streams; ++i) {
        const AVStream* stream = context_->streams[i];
        if (stream->codecpar->codec_type == mediaType && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return static_cast<int>(i);
    }
    return -1;
}

// Changes the shared format context although the method is const, and holds until the next call.
// Readers still compare the packet's stream index.
void FFmpegInput::readOnly(int stream, bool andSound) const {
    for (unsigned i = 0; i < context_->nb_streams; ++i) {
        const bool read = static_cast<int>(i) == stream ||
                          (andSound && context_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO);
        context_->streams[i]->discard = read ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
}

namespace {

// The caller owns the returned context and must free it. Until the decoder is open a unique_ptr
// holds it, so a throw does not leak it.
AVCodecContext* openDecoder(const FFmpegInput& input, int stream, int threads, std::int64_t maxPixels) {
    const AVCodecParameters* parameters = input.context()->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec)
        throw MediaError::unreadable(input.file(),
                                     "no decoder for " + std::string(avcodec_get_name(parameters->codec_id)));
    std::unique_ptr<AVCodecContext, CodecDeleter> context(avcodec_alloc_context3(codec));
    int status = avcodec_parameters_to_context(context.get(), parameters);
    // The codec parameters do not carry the unit of the packets' timestamps, so it is passed on
    // separately.
    context->pkt_timebase = input.context()->streams[stream]->time_base;
    // Fixed once avcodec_open2 has run, which is why restart() needs a new context to change it.
    context->thread_count = threads;
    if (maxPixels > 0) context->max_pixels = maxPixels;
    if (status >= 0) status = avcodec_open2(context.get(), codec, nullptr);
    if (status < 0) throw MediaError::unreadable(input.file(), ffmpegErrorText(status));
    return context.release();
}

} // namespace

FFmpegVideoDecoder::FFmpegVideoDecoder(const FFmpegInput& input, int stream, int threads, std::int64_t maxPixels)
    : input_(input), stream_(stream), threads_(threads), maxPixels_(maxPixels),
      quarterTurns_(quarterTurns(input.context()->streams[stream])),
      codec_(openDecoder(input, stream, threads, maxPixels)), frame_(av_frame_alloc()) {
    if (!frame_) {
        // The destructor will not run after this throw, so the decoder that is already open is
        // freed here.
        avcodec_free_context(&codec_);
        throw std::bad_alloc();
    }
}

FFmpegVideoDecoder::~FFmpegVideoDecoder() {
    av_frame_free(&frame_);
    avcodec_free_context(&codec_);
}

// True means go on, also after a packet the decoder refused. Once nullptr has drained the decoder
// it takes no more packets until restart().
bool FFmpegVideoDecoder::decode(const AVPacket* packet, const std::function<bool(AVFrame&)>& sink, bool wanted) {
    // Read per packet, and passed on to the decoding threads with it.
    codec_->skip_frame = wanted ? AVDISCARD_DEFAULT : AVDISCARD_NONREF;
    // A corrupt packet costs its picture, not the stream.
    if (avcodec_send_packet(codec_, packet) < 0 && packet) return true;
    // Takes every finished picture before the next packet is sent, so that the decoder has room
    // for it. One packet may complete none or several.
    while (avcodec_receive_frame(codec_, frame_) >= 0) {
        const bool more = sink(*frame_);
        // The frame is reused, so a sink that wants to keep the picture must copy it before
        // returning.
        av_frame_unref(frame_);
        if (!more) return false;
    }
    return true;
}

void FFmpegVideoDecoder::restart(int threads) {
    const AVCodecParameters* parameters = input_.context()->streams[stream_]->codecpar;
    const AVCodecDescriptor* codec = avcodec_descriptor_get(parameters->codec_id);
    const bool selfContained = parameters->extradata_size > 0 || (codec && (codec->props & AV_CODEC_PROP_INTRA_ONLY));
    // A flush keeps the open decoder and its thread count. threads_ stays unchanged with it, so a
    // later call compares against the count really in use.
    if (threads == threads_ || !selfContained) {
        avcodec_flush_buffers(codec_);
        return;
    }
    // Opened before the old one is freed: if this throws, the decoder still holds a valid context.
    AVCodecContext* fresh = openDecoder(input_, stream_, threads, maxPixels_);
    avcodec_free_context(&codec_);
    codec_ = fresh;
    threads_ = threads;
}

Picture FFmpegVideoDecoder::picture(const AVFrame& frame, std::int64_t maxSize) {
    const std::int64_t longer = std::max(frame.width, frame.height);
    // Only ever shrinks: 3840 x 2160 with a maxSize of 1280 becomes 1280 x 720. The limit is on
    // the longer side, so turning the picture afterwards does not break it.
    const double scale = longer > maxSize ? static_cast<double>(std::max<std::int64_t>(maxSize, 1)) / longer : 1.0;
    // A very narrow picture could round to 0 pixels; 1 is the least.
    const int width = std::max(1, static_cast<int>(std::lround(frame.width * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(frame.height * scale)));
    std::optional<Picture> picture = scaler_.picture(frame, width, height);
    if (!picture) throw MediaError::unreadable(input_.file(), "unsupported picture format");
    // EXIF orientations by clockwise quarter turns: none is 1, one is 6, two are 3 and three are
    // 8.
    constexpr int orientationOfTurns[4] = {1, 6, 3, 8};
    return StillCodec::oriented(std::move(*picture), orientationOfTurns[quarterTurns_]);
}

RgbaScaler::~RgbaScaler() { sws_freeContext(context_); }

RgbaScaler::Layout RgbaScaler::layout(int width, int height) {
    // The widest vector FFmpeg uses, AVX-512's: its x86 conversion to RGBA
    // stores 16 pixels at a time, up to 60 bytes past a row's last pixel.
    constexpr int vector = 64;
    // Rounds a row up to whole vectors: 100 pixels take 400 bytes and get a stride of 448. Ten
    // such rows need 4480 + 64 = 4544 bytes.
    const int stride = (width * 4 + vector - 1) / vector * vector;
    return {stride, static_cast<std::size_t>(stride) * static_cast<std::size_t>(height) + vector};
}

bool RgbaScaler::scale(const AVFrame& frame, int width, int height, std::span<std::uint8_t> destination) {
    const Layout layout = RgbaScaler::layout(width, height);
    if (destination.size() < layout.bytes) throw std::invalid_argument("destination smaller than the scaler's layout");
    // Returns the same context while sizes and format match; otherwise it frees the old one. The
    // result must therefore replace context_ even when it is null.
    context_ = sws_getCachedContext(context_, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
                                    width, height, AV_PIX_FMT_RGBA, SWS_AREA, nullptr, nullptr, nullptr);
    if (!context_) return false;
    std::uint8_t* planes[4] = {destination.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {layout.stride, 0, 0, 0};
    sws_scale(context_, frame.data, frame.linesize, 0, frame.height, planes, strides);
    return true;
}

std::optional<Picture> RgbaScaler::picture(const AVFrame& frame, int width, int height) {
    const Layout layout = RgbaScaler::layout(width, height);
    // av_malloc aligns the start as the scaler's vectors want it.
    const std::unique_ptr<std::uint8_t, AVFreeDeleter> scaled(static_cast<std::uint8_t*>(av_malloc(layout.bytes)));
    if (!scaled) throw std::bad_alloc();
    if (!scale(frame, width, height, std::span(scaled.get(), layout.bytes))) return std::nullopt;
    // A Picture's rows follow each other without gaps, so the padding of the scaler's rows is left
    // behind in the copy.
    const auto row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> rgba(row * static_cast<std::size_t>(height));
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y)
        std::memcpy(rgba.data() + y * row, scaled.get() + y * static_cast<std::size_t>(layout.stride), row);
    return Picture(width, height, std::move(rgba));
}

bool decodeMonoAudio(const FFmpegInput& input, int sampleRate,
                     const std::function<void(std::span<const std::int16_t>)>& sink) {
    const int stream = input.firstStream(AVMEDIA_TYPE_AUDIO);
    if (stream < 0) return false;
    input.readOnly(stream);
    const std::unique_ptr<AVCodecContext, CodecDeleter> codec(openDecoder(input, stream, 1, 0));
    const FFmpegPacket packet;
    const std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    std::unique_ptr<SwrContext, ResamplerDeleter> resampler;
    std::vector<std::int16_t> samples;

    // Resamples one decoded frame and hands the result on; a null frame instead drains what the
    // resampler still holds.
    const auto convert = [&](const AVFrame* decoded) {
        // Built from the first decoded frame, which states the format that really comes out of the
        // decoder, and then kept for the whole stream.
        if (!resampler) {
            AVChannelLayout in{};
            // Some files give only a number of channels; the mix to mono needs a layout, so
            // FFmpeg's default for that number is used.
            if (decoded->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
                av_channel_layout_default(&in, decoded->ch_layout.nb_channels);
            else
                av_channel_layout_copy(&in, &decoded->ch_layout);
            AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
            SwrContext* context = nullptr;
            const int status =
                swr_alloc_set_opts2(&context, &mono, AV_SAMPLE_FMT_S16, sampleRate, &in,
                                    static_cast<AVSampleFormat>(decoded->format), decoded->sample_rate, 0, nullptr);
            av_channel_layout_uninit(&in);
            // Takes ownership before the check below, so that a failed setup is freed too.
            resampler.reset(context);
            if (status < 0 || swr_init(context) < 0) throw MediaError::unreadable(input.file(), "audio format");
        }
        // An upper bound that includes samples held back from earlier frames. swr_convert returns
        // the real count, and only that many are handed on.
        const int capacity = swr_get_out_samples(resampler.get(), decoded ? decoded->nb_samples : 0);
        if (capacity <= 0) return;
        samples.resize(static_cast<std::size_t>(capacity));
        auto* out = reinterpret_cast<std::uint8_t*>(samples.data());
        const int count = swr_convert(resampler.get(), &out, capacity,
                                      decoded ? const_cast<const std::uint8_t**>(decoded->extended_data) : nullptr,
                                      decoded ? decoded->nb_samples : 0);
        if (count < 0) throw MediaError::unreadable(input.file(), "audio format");
        // The span points into a buffer that the next frame overwrites, so the sink must use or
        // copy the samples before it returns.
        sink(std::span<const std::int16_t>(samples.data(), static_cast<std::size_t>(count)));
    };
    const auto receive = [&] {
        while (avcodec_receive_frame(codec.get(), frame.get()) >= 0) {
            convert(frame.get());
            av_frame_unref(frame.get());
        }
    };

    for (;;) {
        const int status = av_read_frame(input.context(), packet.get());
        if (status == AVERROR_EOF) break;
        if (status < 0) throw MediaError::unreadable(input.file(), ffmpegErrorText(status));
        // A packet the decoder refuses is passed over; the sound goes on with the next one.
        if (packet->stream_index == stream && avcodec_send_packet(codec.get(), packet.get()) >= 0) receive();
        av_packet_unref(packet.get());
    }
    // The decoder is drained first, because its last frames still pass through the resampler,
    // which is emptied after it. If no frame was ever decoded there is no resampler, and the
    // result is true without a call to the sink.
    avcodec_send_packet(codec.get(), nullptr);
    receive();
    if (resampler) convert(nullptr);
    return true;
}

} // namespace tarnix
