#pragma once

#include <functional>
#include <string>

#include "panel/platform/workflow_extension.h"

namespace tarnix {

// Hands each of the editor's timeline notifications, from whatever thread
// the editor sends it, to the GUI thread as its kind of change: "sequence",
// "playhead" or "range". Neither merged nor thinned: one call per
// notification, in the editor's order.
class TimelineObserver final : public WorkflowExtension::TimelineObserver {
public:
    explicit TimelineObserver(std::function<void(const std::string& kind)> changed) : changed_(std::move(changed)) {}

    void activeSequenceChanged() override { notify("sequence"); }
    void playheadTimeChanged() override { notify("playhead"); }
    void sequenceTimeRangeChanged() override { notify("range"); }

    void notify(const std::string& kind);

private:
    std::function<void(const std::string& kind)> changed_;
};

} // namespace tarnix
