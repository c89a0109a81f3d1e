#include "core/footage/media_walk.h"

#include <algorithm>

#include "core/footage/clip_access.h"
#include "core/footage/file_settling.h"
#include "core/footage/folder_walk.h"
#include "media/media_source.h"

namespace tarnix {

namespace {

// A FIFO, socket or device (or a link to one) is no footage: opening it
// may wait for ever or never end. A folder named like a clip is judged by
// its name, as any item.
bool isSpecial(const std::filesystem::file_status& status) {
    return std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
           !std::filesystem::is_directory(status);
}

std::filesystem::file_status statusOf(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::status(file, error);
}

// Only a file named like media is asked for its status, which the caller
// may know already.
void judge(const std::filesystem::path& file, const std::set<std::string>& extensions,
           std::vector<std::filesystem::path>& taken, std::map<std::string, std::int64_t>& skipped,
           std::optional<std::filesystem::file_status> known = std::nullopt) {
    const std::string extension = lowercasedExtension(file);
    if (extension.empty() || (!cameraMediaExtensions().contains(extension) && !extensions.contains(extension))) return;
    const std::filesystem::file_status status = known ? *known : statusOf(file);
    // Named like media but unreadable as media: left out, and said so.
    if (isSpecial(status)) {
        ++skipped[extension];
        return;
    }
    if (!std::filesystem::exists(status)) return;
    if (extensions.contains(extension))
        taken.push_back(file);
    else if (cameraMediaExtensions().contains(extension))
        ++skipped[extension];
}

} // namespace

const std::set<std::string>& cameraMediaExtensions() {
    static const std::set<std::string> known{
        "mp4",  "mov", "m4v",  "mxf", "mts",  "m2ts", "avi",  "mkv",  "webm", "wmv",  "flv", "3gp", "mpg",
        "mpeg", "vob", "insv", "lrv", "braw", "r3d",  "crm",  "ari",  "arx",  "dng",  "mlv", "nev", "cine",
        "dpx",  "exr", "wav",  "aif", "aiff", "caf",  "mp3",  "m4a",  "aac",  "flac", "wma", "ogg", "opus",
        "bwf",  "jpg", "jpeg", "png", "tif",  "tiff", "heic", "heif", "webp", "bmp",  "gif", "arw", "cr2",
        "cr3",  "nef", "raf",  "orf", "rw2",  "srw",  "pef",  "x3f",  "3fr",  "iiq"};
    return known;
}

MediaWalk mediaFiles(const std::vector<std::filesystem::path>& urls, const std::set<std::string>& extensions) {
    MediaWalk walk;
    std::vector<std::filesystem::path> taken;
    for (const std::filesystem::path& url : urls) {
        const std::filesystem::file_status status = statusOf(url);
        if (!std::filesystem::exists(status)) continue;
        if (!std::filesystem::is_directory(status)) {
            judge(url, extensions, taken, walk.skipped, status);
            continue;
        }
        for (const std::filesystem::path& entry : folderItems(url)) judge(entry, extensions, taken, walk.skipped);
    }
    std::sort(taken.begin(), taken.end(),
              [](const std::filesystem::path& a, const std::filesystem::path& b) { return a.native() < b.native(); });
    walk.files.reserve(taken.size());
    for (std::filesystem::path& url : taken) {
        // The time beside the size: the indexer tells by them whether the
        // file is still being copied, and later whether it changed.
        const FileStamp stamp = fileStampOf(url).value_or(FileStamp{});
        std::optional<Bytes> bookmark = ClipAccess::makeBookmark(url);
        walk.files.push_back({std::move(url), std::move(bookmark), stamp.bytes, stamp.modifiedAt});
    }
    return walk;
}

} // namespace tarnix
