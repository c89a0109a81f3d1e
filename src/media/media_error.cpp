/*
 * Builds media errors through named factories, which set the kind, path, reason and sentence
 * together. The sentence carries only the file name, while the stored path stays as given.
 */
#include "media/media_error.h"

#include <utility>

namespace tarnix {

MediaError::MediaError(Kind kind, std::filesystem::path file, std::string reason, const std::string& sentence)
    : Error(sentence), kind_(kind), file_(std::move(file)), reason_(std::move(reason)) {}

MediaError MediaError::noTracks(const std::filesystem::path& file) {
    return MediaError(Kind::noTracks, file, {}, "No video or audio track: " + file.filename().string());
}

// For a/clip.mov and "truncated" the sentence is "Unreadable clip.mov: truncated".
MediaError MediaError::unreadable(const std::filesystem::path& file, const std::string& reason) {
    return MediaError(Kind::unreadable, file, reason, "Unreadable " + file.filename().string() + ": " + reason);
}

MediaError MediaError::unsupported(const std::filesystem::path& file) {
    return MediaError(Kind::unsupported, file, {}, "Unsupported file: " + file.filename().string());
}

} // namespace tarnix
