#pragma once

#include <memory>
#include <vector>

#include "media/media_source.h"

namespace tarnix {

// The one media source the core holds: every call goes to the first source
// that declares the file's lower-cased extension. It opens nothing itself.
class CompositeMediaSource final : public MediaSource {
public:
    explicit CompositeMediaSource(std::vector<std::unique_ptr<MediaSource>> sources);

    // The union of the sources' extensions.
    std::set<std::string> supportedExtensions() const override;
    // video when no source declares the extension.
    MediaKind kind(const std::filesystem::path& file) const override;
    ClipProbe probe(const std::filesystem::path& file) const override;
    std::optional<DataEnd> frames(const std::filesystem::path& file, const std::vector<double>& times,
                                  std::int64_t maxSize, double tolerance, const FrameSink& sink) const override;
    Picture picture(const std::filesystem::path& file, double time, std::int64_t maxSize,
                    std::stop_token stop) const override;
    bool extractAudio(const std::filesystem::path& file, const std::filesystem::path& destination) const override;
    std::optional<std::int64_t> audioChannels(const std::filesystem::path& file) const override;

private:
    // Throws MediaError::unsupported when no source declares the extension.
    const MediaSource& source(const std::filesystem::path& file) const;

    std::vector<std::unique_ptr<MediaSource>> sources_;
};

} // namespace tarnix
