#include "domain/footage/drives_needed.h"

#include <utility>

namespace tarnix {

DrivesNeeded::DrivesNeeded(std::vector<std::string> drives, std::vector<Clip> clips)
    : Error(message(drives, clips)), drives_(std::move(drives)), clips_(std::move(clips)) {}

std::string DrivesNeeded::message(const std::vector<std::string>& drives, const std::vector<Clip>& clips) {
    if (drives.size() == 1) return "Export needs " + drives.front() + ".";
    if (drives.size() > 1) {
        std::string named = drives.front();
        for (std::size_t i = 1; i + 1 < drives.size(); ++i) named += ", " + drives[i];
        return "Export needs " + named + " and " + drives.back() + ".";
    }
    if (clips.size() == 1) return "Connect the drive " + clips.front().filename + " is on to export it.";
    return "Connect the drive to export. " + std::to_string(clips.size()) + " clips are offline.";
}

} // namespace tarnix
