/*
 * Builds the export error and its text, preferring named drives over clips.
 */
#include "domain/footage/drives_needed.h"

#include <utility>

#include "domain/base/name_list.h"

namespace tarnix {

// The base class is initialised first, so the message reads both vectors before they are moved
// into the members.
DrivesNeeded::DrivesNeeded(std::vector<std::string> drives, std::vector<Clip> clips)
    : Error(message(drives, clips)), drives_(std::move(drives)), clips_(std::move(clips)) {}

std::string DrivesNeeded::message(const std::vector<std::string>& drives, const std::vector<Clip>& clips) {
    if (!drives.empty()) return "Export needs " + nameList(drives) + ".";
    // A single clip is named; several are only counted.
    if (clips.size() == 1) return "Connect the drive " + clips.front().filename + " is on to export it.";
    return "Connect the drive to export. " + std::to_string(clips.size()) + " clips are offline.";
}

} // namespace tarnix
