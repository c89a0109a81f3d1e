/*
 * Builds an undo step whose store writes and index updates share one map, so the index learns what
 * the writer reported and not what was asked for.
 */
#include "core/search/shot_marks_step.h"

#include <memory>
#include <utility>

#include "core/studio/studio.h"

namespace tarnix {

UndoStep shotMarksStep(Studio& studio, std::string actionName, const std::vector<ShotMark>& before, bool on,
                       ShotMarksWriter write, IndexMarker index) {
    std::vector<ShotMark> after = before;
    for (ShotMark& mark : after) mark.on = on;
    const auto written = std::make_shared<std::unordered_map<ShotID, bool>>();
    const auto replay = [&studio, write, written](const std::vector<ShotMark>& marks) {
        // Emptied first, so that a write that throws leaves no marks of an earlier replay behind.
        written->clear();
        *written = write(*studio.store, marks);
    };
    const auto toIndex = [&studio, index, written] { index(studio, *written); };
    return UndoStep{std::move(actionName), [replay, before] { replay(before); }, [replay, after] { replay(after); },
                    toIndex, toIndex};
}

} // namespace tarnix
