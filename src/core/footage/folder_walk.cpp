/*
 * Flattens a folder tree into a list of paths, and sums such a list up as one stamp of bytes and
 * latest time. Both uses share one recursive walk and differ only in whether hidden entries count,
 * so a change to how it treats packages or links reaches both.
 */
#include "core/footage/folder_walk.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "domain/projects/studio_package.h"

namespace tarnix {

namespace {

constexpr std::string_view projectPackageExtension = "tarnixproject";

// The text after the last dot of the name, as written: packages are known
// by their exact extension, case included.
std::string_view extensionAsWritten(std::string_view name) {
    // The name "a.b.mov" gives "mov"; "README" gives an empty text.
    const auto dot = name.find_last_of('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

void walk(const std::filesystem::path& folder, bool hidden, std::vector<std::filesystem::path>& items) {
    std::error_code error;
    std::vector<std::filesystem::directory_entry> entries;
    // The entries are read to the end before any subfolder is entered, so they can be sorted and
    // no folder stays open during the recursion. An error ends the reading but keeps the entries
    // already read.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename().native() < b.path().filename().native(); });
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        const std::string_view extension = extensionAsWritten(name);
        if ((!hidden && name.starts_with('.')) || extension == projectPackageExtension ||
            extension == StudioPackage::pathExtension)
            continue;
        items.push_back(entry.path());
        std::error_code kind;
        // is_directory follows links, so the link test must come first: a link to a parent folder
        // would otherwise lead the walk round in circles.
        if (!entry.is_symlink(kind) && entry.is_directory(kind)) walk(entry.path(), hidden, items);
    }
}

} // namespace

std::vector<std::filesystem::path> folderItems(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> items;
    walk(folder, false, items);
    return items;
}

std::optional<FileStamp> folderStamp(const std::filesystem::path& folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
    const auto seconds = [](const timespec& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
    };
    std::int64_t bytes = 0;
    // Starts from the folder's own times, so an empty folder still gives a stamp, with 0 bytes.
    double latest = std::max(seconds(status.st_mtim), seconds(status.st_ctim));
    std::vector<std::filesystem::path> items;
    walk(folder, true, items);
    for (const std::filesystem::path& item : items) {
        // The entry itself: a link's target may lie anywhere.
        if (::lstat(item.c_str(), &status) != 0) continue;
        if (S_ISREG(status.st_mode)) bytes += static_cast<std::int64_t>(status.st_size);
        // Subfolders and links count by their times alone: files of 100 and 50 bytes beside a
        // subfolder give 150 bytes.
        latest = std::max({latest, seconds(status.st_mtim), seconds(status.st_ctim)});
    }
    return FileStamp{bytes, latest};
}

} // namespace tarnix
