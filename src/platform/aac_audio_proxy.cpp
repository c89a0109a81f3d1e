/*
 * Turns the first audio track of a media file into a small AAC file, written under a partial name
 * and renamed once complete. Decoded 16-bit samples reach AACFile::append, which gathers them into
 * frames of the encoder's size; encode stamps and sends each frame, and writePackets moves what
 * the encoder has ready into the container. finish has to come once, after the last append, since
 * it drains the encoder and writes the trailer.
 */
#include "platform/aac_audio_proxy.h"

#include <exception>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "domain/base/stopping.h"
#include "media/media_error.h"
#include "media/proxy_layout.h"
#include "platform/ffmpeg_input.h"

namespace tarnix {

namespace {

constexpr int proxySampleRate = 16000;
constexpr int proxyBitRate = 32000;

// The encoder and the m4a file it feeds, closed and freed on every path.
class AACFile {
public:
    AACFile(const std::filesystem::path& media, const std::filesystem::path& file) : media_(media) {
        const std::string url = "file:" + file.string();
        check(avformat_alloc_output_context2(&output_, nullptr, "ipod", url.c_str()));
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec) throw MediaError::unreadable(media_, "no AAC encoder");
        encoder_ = avcodec_alloc_context3(codec);
        encoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        encoder_->sample_rate = proxySampleRate;
        encoder_->bit_rate = proxyBitRate;
        encoder_->time_base = AVRational{1, proxySampleRate};
        av_channel_layout_default(&encoder_->ch_layout, 1);
        // Such a container keeps the encoder's setup data in its own header, so the flag has to be
        // set before the encoder opens and its parameters are copied to the stream.
        if (output_->oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(avcodec_open2(encoder_, codec, nullptr));
        AVStream* stream = avformat_new_stream(output_, nullptr);
        if (!stream) throw MediaError::unreadable(media_, "audio proxy");
        // Only a wish: writing the header may change the stream's time base, which is why
        // writePackets rescales every packet.
        stream->time_base = encoder_->time_base;
        check(avcodec_parameters_from_context(stream->codecpar, encoder_));
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        const int opened = avio_open2(&output_->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &options);
        av_dict_free(&options);
        check(opened);
        check(avformat_write_header(output_, nullptr));
    }

    ~AACFile() {
        // After a completed finish the output is already closed and its pointer null, so this
        // closes only a file that was given up.
        if (output_ && output_->pb) avio_closep(&output_->pb);
        avformat_free_context(output_);
        avcodec_free_context(&encoder_);
    }

    AACFile(const AACFile&) = delete;
    AACFile& operator=(const AACFile&) = delete;

    void append(std::span<const std::int16_t> samples) {
        // Scales to the range from -1 up to just below 1: -32768 becomes -1.0 and 16384 becomes
        // 0.5.
        for (std::int16_t sample : samples) pending_.push_back(static_cast<float>(sample) / 32768.0f);
        const auto frameSize = static_cast<std::size_t>(encoder_->frame_size);
        std::size_t used = 0;
        // With a frame size of 1024 and 2500 samples pending, two frames go out and 452 samples
        // wait for the next call. The sent ones are erased once, after the loop, so that the rest
        // is moved only once.
        while (pending_.size() - used >= frameSize) {
            encode(pending_.data() + used, frameSize);
            used += frameSize;
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
    }

    void finish() {
        // A frame shorter than the frame size is accepted only as the last one, so the remainder
        // is sent here and not in append.
        if (!pending_.empty()) encode(pending_.data(), pending_.size());
        // The null frame tells the encoder that no more sound follows, so it releases the packets
        // it still holds back; they have to be written before the trailer.
        check(avcodec_send_frame(encoder_, nullptr));
        writePackets();
        check(av_write_trailer(output_));
        // Closing writes out what is still buffered, so its status is checked here, where a full
        // disk can still fail the proxy.
        check(avio_closep(&output_->pb));
    }

private:
    void check(int status) const {
        if (status < 0) throw MediaError::unreadable(media_, ffmpegErrorText(status));
    }

    void encode(const float* samples, std::size_t count) {
        const std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(),
                                                                 [](AVFrame* f) { av_frame_free(&f); });
        frame->nb_samples = static_cast<int>(count);
        frame->format = encoder_->sample_fmt;
        frame->sample_rate = proxySampleRate;
        check(av_channel_layout_copy(&frame->ch_layout, &encoder_->ch_layout));
        check(av_frame_get_buffer(frame.get(), 0));
        std::copy_n(samples, count, reinterpret_cast<float*>(frame->data[0]));
        // One tick is one sample, so the timestamp is the count of samples sent before this frame:
        // frames of 1024 start at 0, 1024 and 2048, and 16000 is one second.
        frame->pts = sent_;
        sent_ += static_cast<std::int64_t>(count);
        check(avcodec_send_frame(encoder_, frame.get()));
        writePackets();
    }

    void writePackets() {
        const FFmpegPacket packet;
        // A frame may yield no packet yet and the final drain several, so this reads until the
        // encoder has none ready.
        while (avcodec_receive_packet(encoder_, packet.get()) >= 0) {
            av_packet_rescale_ts(packet.get(), encoder_->time_base, output_->streams[0]->time_base);
            packet->stream_index = 0;
            check(av_interleaved_write_frame(output_, packet.get()));
        }
    }

    std::filesystem::path media_;
    AVFormatContext* output_ = nullptr;
    AVCodecContext* encoder_ = nullptr;
    std::vector<float> pending_;
    std::int64_t sent_ = 0;
};

} // namespace

bool writeAACAudioProxy(const std::filesystem::path& media, const std::filesystem::path& destination,
                        std::stop_token stop) {
    const FFmpegInput input(media);
    // Asked before the folder is created, so media without audio leaves nothing on disk.
    if (input.firstStream(AVMEDIA_TYPE_AUDIO) < 0) return false;
    std::filesystem::create_directories(destination.parent_path());
    const ProxyLayout::Writing writing(destination.parent_path());
    const std::filesystem::path partial = ProxyLayout::partialURL(destination, "m4a");
    try {
        AACFile file(media, partial);
        std::exception_ptr encoderFailure;
        const auto append = [&](std::span<const std::int16_t> samples) {
            throwIfStopped(stop);
            try {
                file.append(samples);
            } catch (...) {
                // Decoder and encoder both fail with MediaError, so the type cannot tell them
                // apart; this record marks a failure that came from the encoder.
                encoderFailure = std::current_exception();
                throw;
            }
        };
        try {
            decodeMonoAudio(input, proxySampleRate, append);
        } catch (const MediaError&) {
            // A source that stops decoding early still gives the proxy of
            // what it delivered; only a failed encoder fails the proxy.
            if (encoderFailure) throw;
        }
        file.finish();
    } catch (...) {
        // The error code form does not throw, so a failed removal cannot replace the exception
        // being passed on. The AACFile is already destroyed here.
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        throw;
    }
    std::filesystem::rename(partial, destination);
    return true;
}

} // namespace tarnix
