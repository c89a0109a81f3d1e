/*
 * Gathers hints about an import from the files themselves: recording dates sampled across the
 * list, and the names of the folders around the location. The two functions share no state.
 * Sampling opens files through the studio's access and media adapters, while the folder names come
 * from the path, the mounts passed in and the HOME variable.
 */
#include "core/footage/import_hints.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "core/footage/clip_access.h"
#include "core/studio/file_dates.h"
#include "core/studio/studio.h"
#include "core/studio/volume_identity.h"
#include "domain/base/dropped_failure.h"
#include "media/media_source.h"

namespace tarnix {

namespace {

std::string withoutTrailingSlash(std::string path) {
    if (path.size() > 1 && path.ends_with('/')) path.pop_back();
    return path;
}

} // namespace

std::vector<Date> sampleDates(Studio& studio, const std::vector<std::filesystem::path>& files, std::size_t count) {
    std::vector<Date> dates;
    if (files.empty()) return dates;
    // With 10 files and a count of 4 the step is 2, so files 0, 2, 4 and 6 are read. With fewer
    // files than the count the division gives 0, which is raised to 1 so that the loop advances.
    const std::size_t step = std::max<std::size_t>(files.size() / count, 1);
    for (std::size_t i = 0, taken = 0; i < files.size() && taken < count; i += step, ++taken) {
        std::optional<Date> date;
        // A file whose probe ended the process too often is not probed
        // again: its modification date stands in.
        dropFailure("probe a file", [&] {
            const ClipAccess::Scoped reading = studio.access->read(files[i], Reader::dates);
            date = studio.adapters.media->probe(reading.url).recordedAt;
        });
        if (!date) date = modificationDate(files[i]);
        if (date) dates.push_back(*date);
    }
    return dates;
}

std::vector<std::string> enclosingFolderNames(const std::vector<MountedVolume>& volumes,
                                              const std::optional<std::filesystem::path>& location) {
    std::vector<std::string> names;
    if (!location) return names;
    std::error_code error;
    std::filesystem::path folder = std::filesystem::absolute(*location).lexically_normal();
    // "/a/b/" has an empty filename, which would otherwise be pushed as the innermost name and
    // would keep the path from matching a stop.
    if (!folder.has_filename()) folder = folder.parent_path();
    if (!std::filesystem::is_directory(folder, error)) folder = folder.parent_path();

    std::set<std::string> stops{"/", "/media", "/run/media", "/mnt", "/home", "/Volumes", "/Users"};
    stops.insert(withoutTrailingSlash(volumeIdentity(volumes, folder).mount));
    if (const char* home = std::getenv("HOME"); home && *home) stops.insert(withoutTrailingSlash(home));

    // With a mount at /Volumes/CARD, /Volumes/CARD/Day1/A/x.mov gives "A", then "Day1", and ends
    // at the mount.
    while (names.size() < 4 && !stops.contains(folder.string()) && folder.has_relative_path()) {
        names.push_back(folder.filename().string());
        folder = folder.parent_path();
    }
    return names;
}

} // namespace tarnix
