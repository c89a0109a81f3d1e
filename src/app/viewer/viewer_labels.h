#pragma once

#include <map>
#include <string>
#include <vector>

class QObject;

namespace tarnix {

class StudioLink;
class ViewerState;
struct LabelScore;
struct ViewerViews;

// The labels of the shown result as quiet chips on the viewer's strip, and
// why the studio gave them, asked for once the pointer first comes over
// them for the result on screen. Answers are taken while the studio's
// receiver lives and only for the shot still shown.
class ViewerLabels final {
public:
    ViewerLabels(StudioLink& studio, QObject& receiver, ViewerState& state, const ViewerViews& views);
    ViewerLabels(const ViewerLabels&) = delete;
    ViewerLabels& operator=(const ViewerLabels&) = delete;

    // Chips for up to four labels; their explanation is asked for anew.
    void show(const std::vector<std::string>& labels);
    // The pointer entered the chips: asks once per shown result.
    void explain();
    // The studio's answer as each chip's tooltip.
    void applyExplanation(const std::map<std::string, std::vector<LabelScore>>& answer);

private:
    StudioLink& studio_;
    QObject& receiver_;
    ViewerState& state_;
    const ViewerViews& views_;
};

} // namespace tarnix
