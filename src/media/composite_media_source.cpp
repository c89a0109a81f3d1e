/*
 * Forwards calls on a file through source(), which asks the sources in the order the constructor
 * received them; that order decides who serves an extension that two of them declare. The choice
 * rests on the file's name alone, and a failure of the chosen source is not retried on the next
 * one.
 */
#include "media/composite_media_source.h"

#include <utility>

#include "media/media_error.h"

namespace tarnix {

CompositeMediaSource::CompositeMediaSource(std::vector<std::unique_ptr<MediaSource>> sources)
    : sources_(std::move(sources)) {}

// The reference points into sources_, so it is good only while this object lives.
const MediaSource& CompositeMediaSource::source(const std::filesystem::path& file) const {
    const std::string extension = lowercasedExtension(file);
    for (const auto& source : sources_)
        if (source->supportedExtensions().contains(extension)) return *source;
    throw MediaError::unsupported(file);
}

std::set<std::string> CompositeMediaSource::supportedExtensions() const {
    std::set<std::string> extensions;
    // An extension already present stays behind in the temporary set and vanishes with it, so
    // duplicates do no harm.
    for (const auto& source : sources_) extensions.merge(source->supportedExtensions());
    return extensions;
}

MediaKind CompositeMediaSource::kind(const std::filesystem::path& file) const {
    // Covers a MediaError from the chosen source's own kind() as well as the one for an undeclared
    // extension.
    try {
        return source(file).kind(file);
    } catch (const MediaError&) {
        return MediaKind::video;
    }
}

ClipProbe CompositeMediaSource::probe(const std::filesystem::path& file) const { return source(file).probe(file); }

std::optional<DataEnd> CompositeMediaSource::frames(const std::filesystem::path& file, const std::vector<double>& times,
                                                    std::int64_t maxSize, double tolerance,
                                                    const FrameSink& sink) const {
    return source(file).frames(file, times, maxSize, tolerance, sink);
}

Picture CompositeMediaSource::picture(const std::filesystem::path& file, double time, std::int64_t maxSize,
                                      std::stop_token stop) const {
    return source(file).picture(file, time, maxSize, std::move(stop));
}

std::optional<std::int64_t> CompositeMediaSource::audioChannels(const std::filesystem::path& file) const {
    return source(file).audioChannels(file);
}

bool CompositeMediaSource::extractAudio(const std::filesystem::path& file,
                                        const std::filesystem::path& destination) const {
    return source(file).extractAudio(file, destination);
}

} // namespace tarnix
