#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "domain/base/id.h"
#include "domain/coverage/moment.h"
#include "domain/editorial/reject_suggestions.h"

namespace tarnix {

class CoverageView;
struct KeyChord;
class CoverageHost;
class StudioLink;
class ThumbnailCache;

// Puts the current project's coverage sheet into the work area's story
// slot: one load at a time, with the wishes that come meanwhile folded into
// one more; the slot's spinner and empty states; searches for what is
// selected; and the studio commands the sheet asks for, each told in the
// status line.
class CoverageFlow final : public QObject {
public:
    CoverageFlow(CoverageHost& host, StudioLink& studio);
    ~CoverageFlow() override;

    CoverageHost& host;
    StudioLink& studio;
    // The window's one sheet, in the story slot once the slot is made.
    CoverageView* const coverage;
    bool coverageLoading = false;
    bool coverageAgain = false;
    // Loads begun, for diagnostics and tests.
    std::int64_t loadsStarted = 0;

    void refreshCoverage();
    // Indexing began or ended: the question about making stacks when it
    // finishes is asked only while it runs.
    void indexingChanged();
    void openCoverage(ProjectID project);
    void wireCoverage(ThumbnailCache& thumbnails);
    // The work area's keys on the grid while the story area is up: true
    // when the sheet took the chord.
    bool storyKey(const KeyChord& chord);
    void editShotList();
    void swapAlternate();

private:
    void load(ProjectID project);
    void finishLoad();
    // Shows the question about stacks while indexing runs and the studio
    // was never asked, then runs `then`.
    void refreshAsk(std::function<void()> then);
    // The project a change goes to, taken when its callback fires.
    std::optional<ProjectID> project() const;
    void search(const QString& text);
    void showInCull();
    void wireSearches();
    void wireEdits();
    void wireMomentEdits();
    void wireStackEdits();
    void wireListEdits();

    // The sheet goes with the flow, unless the window it sits in went
    // first.
    QPointer<QWidget> coverageAlive_;
};

} // namespace tarnix
