#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/footage/clip.h"

namespace tarnix {

// A clip whose indexing failed, with the stages that failed and the error
// each left.
struct FailedClip {
    enum class Stage { visual, audio, faces };

    Clip clip;
    std::vector<Stage> stages; // visual, audio, faces order
    std::map<Stage, std::string> errors;
    std::int64_t attempts = 0;

    bool operator==(const FailedClip&) const = default;
};

inline constexpr std::array<FailedClip::Stage, 3> allFailedStages{FailedClip::Stage::visual, FailedClip::Stage::audio,
                                                                  FailedClip::Stage::faces};

std::string_view toText(FailedClip::Stage stage);
std::optional<FailedClip::Stage> failedStageFromText(std::string_view text);

} // namespace tarnix
