/*
 * Keeps the browse mode and result unit of the work area and maps menu selectors onto them.
 * answers tells which selectors it takes, validate words the item, and perform ends in setBrowse
 * or setResultUnit, which store the value and then call the window's hook if one is set.
 */
#include "app/main_view_controller.h"

#include <QAction>
#include <optional>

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
    // Stored first, so a hook that reads browse() gets the new mode; choosing the mode already set
    // calls the hook again.
    browse_ = browse;
    if (onBrowseChanged) onBrowseChanged(browse);
}

void MainViewController::setResultUnit(ResultUnit unit) {
    resultUnit_ = unit;
    if (onResultUnitChanged) onResultUnitChanged(unit);
}

namespace {

// The View menu's item of each browse mode.
std::optional<Browse> browseOf(std::string_view selector) {
    // Must keep the order of allBrowseModes, as one index serves both: showGroupsView at 2 gives
    // Browse::groups.
    constexpr std::array<std::string_view, 6> selectors{"showResultsView", "showDayView",   "showGroupsView",
                                                        "showPeopleView",  "showWordsView", "showBestView"};
    for (std::size_t index = 0; index < selectors.size(); ++index)
        if (selectors[index] == selector) return allBrowseModes[index];
    return std::nullopt;
}

} // namespace

bool MainViewController::answers(std::string_view selector) const {
    return selector == "toggleResultUnit" || browseOf(selector).has_value();
}

bool MainViewController::validate(std::string_view selector, QAction& item) {
    // The text names what a click switches to: while clips are shown it reads "Show Moments".
    if (selector == "toggleResultUnit")
        item.setText(resultUnit_ == ResultUnit::clips ? "Show Moments" : "Show Whole Clips");
    return true;
}

// Call only with a selector that answers() accepts, since browseOf must find a mode here.
void MainViewController::perform(std::string_view selector, QAction&) {
    if (selector == "toggleResultUnit")
        setResultUnit(resultUnit_ == ResultUnit::clips ? ResultUnit::moments : ResultUnit::clips);
    else
        setBrowse(*browseOf(selector));
}

} // namespace tarnix
