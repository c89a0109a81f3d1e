/*
 * Tells a clip whose file cannot be reached now from one whose stage failed though its file can be
 * read, by opening the file and trying its first byte.
 */
#include "core/indexing/clip_file.h"

#include <fstream>

#include "core/studio/user_message.h"

namespace tarnix {

std::filesystem::path openClipFile(const Clip& clip) { return std::filesystem::path(clip.path); }

bool clipIsUnreachable(const Clip& clip, std::exception_ptr error) {
    if (isMissingFileError(error)) return true;
    try {
        const std::filesystem::path file = openClipFile(clip);
        if (!std::filesystem::is_regular_file(file)) return true;
        std::ifstream stream(file, std::ios::binary);
        char byte = 0;
        // An empty file gives no byte either, yet it is within reach, so a failed read counts only
        // when the size is above zero.
        return !stream || (!stream.read(&byte, 1) && std::filesystem::file_size(file) > 0);
    } catch (...) {
        return true;
    }
}

} // namespace tarnix
