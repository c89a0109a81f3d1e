#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/search/search_host.h"

namespace tarnix::testing {

// Stands in for the window around the search area: answers with what the
// test sets, as the other panels would, and writes down what the area tells
// it. The drawer's side answers at once; a kept shot's picture is a plain
// widget. The frame the area sits in takes the keys the field gives back
// and holds the overlays, as the window does.
struct RecordingSearchHost final : SearchHost {
    explicit RecordingSearchHost(QWidget& frame) : frame(frame) {}

    SearchFocus focus = SearchFocus::project;
    std::optional<Project> project;
    bool loaded = false;
    std::vector<Project> all;
    ResultUnit unit = ResultUnit::moments;
    bool browsing = false;
    bool stackKeys = false;
    std::optional<ShotResult> shown;
    std::optional<TimeRange> marked;
    bool drawerIsOpen = false;
    std::optional<Shot> select;
    std::optional<Stack> stack;
    QWidget& frame;

    // What the window's status line says.
    QString status;
    int stackReloads = 0;
    int layersMade = 0;
    // Each landed keep, with whether a picture came to fly.
    std::vector<bool> landings;
    std::vector<bool> browseReloads;
    std::vector<std::set<std::string>> highlighted;
    std::vector<std::string> searchedTexts;
    int labelsOpened = 0;
    // False: the window takes the query's edits for itself, as the words
    // mode does.
    bool editsSearch = true;
    int edits = 0;
    // What the query field told of its focus, in order.
    std::vector<bool> queryFocus;
    int picks = 0;
    int reveals = 0;
    // The empty grid's buttons and drops.
    int footageChosen = 0;
    std::vector<QList<QUrl>> dropped;
    int projectsShown = 0;
    int panelsFocused = 0;
    std::vector<bool> returnAdds;
    int overlayChanges = 0;

    SearchFocus searchFocus() const override { return focus; }
    const std::optional<Project>& currentProject() const override { return project; }
    bool projectsLoaded() const override { return loaded; }
    const std::vector<Project>& projects() const override { return all; }
    ResultUnit resultUnit() const override { return unit; }
    bool exploring() const override { return browsing; }
    bool stackHasKeys() const override { return stackKeys; }
    std::optional<ShotResult> shownShot() const override { return shown; }
    std::optional<TimeRange> markedRange() const override { return marked; }

    bool drawerOpen() const override { return drawerIsOpen; }
    std::optional<Shot> chosenSelect() const override { return select; }
    std::optional<Stack> currentStack() const override { return stack; }
    void reloadStack(std::function<void()> done) override {
        ++stackReloads;
        done();
    }
    std::unique_ptr<QWidget> makeFlyingLayer(const ShotResult&) override {
        ++layersMade;
        return std::make_unique<QWidget>();
    }
    void keepLanded(std::unique_ptr<QWidget> layer) override { landings.push_back(layer != nullptr); }

    void showStatus(const QString& text) override { status = text; }
    void reloadBrowse(bool coalesce) override { browseReloads.push_back(coalesce); }
    void queryWordsChanged(const std::set<std::string>& words) override { highlighted.push_back(words); }
    void searched(const std::string& text, const SearchScope&, const std::vector<ShotResult>&) override {
        searchedTexts.push_back(text);
    }
    void openLabels() override { ++labelsOpened; }
    bool queryEdited() override {
        ++edits;
        return editsSearch;
    }
    // The viewer it stands for shows the selected result, marked whole.
    void resultSelected(const std::optional<ShotResult>& result) override {
        shown = result;
        marked = result ? std::optional<TimeRange>(result->shot.range) : std::nullopt;
    }
    void resultPicked() override { ++picks; }
    void revealInFinder() override { ++reveals; }
    void chooseFootage() override { ++footageChosen; }
    void footageDropped(const QList<QUrl>& files) override { dropped.push_back(files); }
    void showProjects() override { ++projectsShown; }

    void focusPanels() override {
        ++panelsFocused;
        frame.setFocus(Qt::OtherFocusReason);
    }
    void queryFocusChanged(bool focused) override { queryFocus.push_back(focused); }
    void setReturnAddsArmed(bool armed) override { returnAdds.push_back(armed); }
    void overlaysChanged() override { ++overlayChanges; }
    QWidget& overlayParent() override { return frame; }
};

} // namespace tarnix::testing
