/*
 * Maps failed stages to text and back, the reverse lookup searching allFailedStages.
 */
#include "domain/footage/failed_clip.h"

#include "domain/base/closed_set.h"

namespace tarnix {

std::string_view toText(FailedClip::Stage stage) {
    switch (stage) {
    case FailedClip::Stage::visual:
        return "visual";
    case FailedClip::Stage::audio:
        return "audio";
    case FailedClip::Stage::faces:
        return "faces";
    }
    // Reached only by a value outside the enum, which reads as visual.
    return "visual";
}

std::optional<FailedClip::Stage> failedStageFromText(std::string_view text) {
    return caseFromText(allFailedStages, text);
}

} // namespace tarnix
