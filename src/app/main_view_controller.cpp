#include "app/main_view_controller.h"

#include "app/theme.h"

namespace tarnix {

std::string_view toText(Browse browse) {
    switch (browse) {
    case Browse::results:
        return "results";
    case Browse::day:
        return "day";
    case Browse::groups:
        return "groups";
    case Browse::people:
        return "people";
    case Browse::words:
        return "words";
    case Browse::best:
        return "best";
    }
    return "results";
}

MainViewController::MainViewController(StudioLink& studio, QWidget* parent) : QWidget(parent), studio(studio) {
    applySurface(*this, Theme::background(), std::nullopt, 0);
}

void MainViewController::setStoryMode(bool story) { storyMode_ = story; }

void MainViewController::setBrowse(Browse browse) {
    browse_ = browse;
    if (onBrowseChanged) onBrowseChanged(browse);
}

void MainViewController::setResultUnit(ResultUnit unit) {
    resultUnit_ = unit;
    if (onResultUnitChanged) onResultUnitChanged(unit);
}

} // namespace tarnix
