#pragma once

#include <filesystem>
#include <string>

#include "domain/base/error.h"

namespace tarnix {

// The error of a media source; what() names the file by its last path
// component.
class MediaError : public Error {
public:
    enum class Kind { noTracks, unreadable, unsupported };

    // The file has neither a picture nor a sound track.
    static MediaError noTracks(const std::filesystem::path& file);
    // The file could not be read; the reason is a short text of the reader.
    static MediaError unreadable(const std::filesystem::path& file, const std::string& reason);
    // No media source opens files of this kind.
    static MediaError unsupported(const std::filesystem::path& file);

    Kind kind() const { return kind_; }
    const std::filesystem::path& file() const { return file_; }
    const std::string& reason() const { return reason_; }

private:
    MediaError(Kind kind, std::filesystem::path file, std::string reason, const std::string& sentence);

    Kind kind_;
    std::filesystem::path file_;
    std::string reason_;
};

} // namespace tarnix
