/*
 * Names new files in a scratch folder and clears out old ones: newFile makes the folder, prunes
 * it, then builds a name with the prefix that prune looks for on later calls. Age is taken from
 * the modification date, not from the seconds in the name.
 */
#include "core/studio/hand_off.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "core/studio/file_dates.h"
#include "core/studio/studio_location.h"
#include "domain/base/random_uuid.h"

namespace tarnix {

namespace HandOff {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view prefix = "tarnix-";
constexpr double day = 86'400;

} // namespace

fs::path folder() { return StudioLocation::root() / ".handoff"; }

fs::path newFile(std::string_view extension, const fs::path& folder, Date now) {
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    prune(folder, now);
    // Two requests in one second differ by the random part.
    std::string name(prefix);
    name += std::to_string(static_cast<std::int64_t>(std::trunc(now.secondsSince1970)));
    name += "-";
    name += randomUUID(LetterCase::lower).substr(0, 8);
    name += ".";
    name += extension;
    return folder / StudioLocation::oneComponent(name);
}

void prune(const fs::path& folder, Date now) {
    std::error_code failed;
    // A folder that can't be opened sets failed, so the loop body doesn't run; an error on the way
    // ends it early.
    for (fs::directory_iterator entry(folder, failed), end; !failed && entry != end; entry.increment(failed)) {
        const fs::path& item = entry->path();
        if (!item.filename().string().starts_with(prefix)) continue;
        // An unreadable date counts as now, which gives an age of 0.
        const Date modified = modificationDate(item).value_or(now);
        if (now.secondsSince1970 - modified.secondsSince1970 <= day) continue;
        // remove_all takes a link away without following it.
        std::error_code ignored;
        fs::remove_all(item, ignored);
    }
}

} // namespace HandOff

} // namespace tarnix
