#pragma once

#include <optional>
#include <string>

#include "media/media_source.h"

namespace tarnix {

// The media source of still photographs: a clip of no duration with one
// picture and no sound. JPEG through libturbojpeg, PNG through libpng,
// HEIC/HEIF through libheif, TIFF, WebP and BMP through FFmpeg's image
// decoders, camera raw files through the largest JPEG preview they carry;
// size, orientation, camera and dates come from their EXIF (libexiv2).
class StillImageMediaSource final : public MediaSource {
public:
    std::set<std::string> supportedExtensions() const override;
    MediaKind kind(const std::filesystem::path&) const override { return MediaKind::photo; }
    ClipProbe probe(const std::filesystem::path& file) const override;
    // One frame at time 0 however many times are asked for; none for none.
    // A still's data has no end in time to tell.
    std::optional<DataEnd> frames(const std::filesystem::path& file, const std::vector<double>& times,
                                  std::int64_t maxSize, double tolerance, const FrameSink& sink) const override;
    Picture picture(const std::filesystem::path& file, double time, std::int64_t maxSize,
                    std::stop_token stop) const override;
    // A still has no sound: always false, nothing written.
    bool extractAudio(const std::filesystem::path&, const std::filesystem::path&) const override { return false; }

    // The camera as people name it: the model alone when it already names
    // the maker's first word, else "make model"; nothing without a model.
    static std::optional<std::string> cameraModelName(const std::optional<std::string>& model,
                                                      const std::optional<std::string>& make);
    // An EXIF date "yyyy:MM:dd HH:mm:ss" in this computer's time zone.
    static std::optional<Date> exifDate(const std::string& text);
};

} // namespace tarnix
