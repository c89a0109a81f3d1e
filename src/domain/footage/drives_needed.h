#pragma once

#include <string>
#include <vector>

#include "domain/base/error.h"
#include "domain/footage/clip.h"

namespace tarnix {

// An export needs footage that is offline; what() names the drives to
// connect, or the clip when no drive is known.
class DrivesNeeded : public Error {
public:
    DrivesNeeded(std::vector<std::string> drives, std::vector<Clip> clips);

    const std::vector<std::string>& drives() const { return drives_; }
    const std::vector<Clip>& clips() const { return clips_; }

    static std::string message(const std::vector<std::string>& drives, const std::vector<Clip>& clips);

private:
    std::vector<std::string> drives_;
    std::vector<Clip> clips_;
};

} // namespace tarnix
