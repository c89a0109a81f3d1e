#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "media/media_source.h"

namespace tarnix {

// The media source of video and audio files, on FFmpeg: probing, pictures
// at chosen times and audio extraction for analysis.
class FFmpegMediaSource final : public MediaSource {
public:
    // decodeThreads is the thread count of each video decoder. With 0, the
    // default, the decodes running at once share the cores this process may
    // use: a clip decoded alone gets them all, and each of the indexer's
    // lanes its part, taken up anew at each group of pictures as decodes
    // start and end.
    explicit FFmpegMediaSource(int decodeThreads = 0);

    static const std::set<std::string>& videoExtensions();
    static const std::set<std::string>& audioExtensions();

    std::set<std::string> supportedExtensions() const override;
    // audio for the audio extensions, video for every other name.
    MediaKind kind(const std::filesystem::path& file) const override;
    ClipProbe probe(const std::filesystem::path& file) const override;
    // Each time is served by a real picture of the track within the
    // tolerance, a key picture preferred (SampleChoice), stamped with its own
    // presentation time. Only the pictures needed are decoded: the decoder
    // jumps to the key picture before each chosen one when that skips work.
    // The sound's packets are read as well, never decoded, for where the
    // data of every track ends.
    std::optional<DataEnd> frames(const std::filesystem::path& file, const std::vector<double>& times,
                                  std::int64_t maxSize, double tolerance, const FrameSink& sink) const override;
    // The picture within half a second of the time.
    Picture picture(const std::filesystem::path& file, double time, std::int64_t maxSize,
                    std::stop_token stop) const override;
    // Written as <destination without extension>.partial.caf first and moved
    // into place once the whole track decoded.
    bool extractAudio(const std::filesystem::path& file, const std::filesystem::path& destination) const override;
    std::optional<std::int64_t> audioChannels(const std::filesystem::path& file) const override;

private:
    std::optional<DataEnd> decodeFrames(const std::filesystem::path& file, const std::vector<double>& times,
                                        std::int64_t maxSize, double tolerance, const FrameSink& sink,
                                        const std::stop_token& stop) const;

    // The video decodes running now across copies, and the bytes of their
    // files, by which they share the cores.
    struct Decoding {
        std::mutex mutex;
        std::int64_t bytes = 0;
    };

    int decodeThreads_;
    std::shared_ptr<Decoding> decoding_ = std::make_shared<Decoding>();
};

} // namespace tarnix
