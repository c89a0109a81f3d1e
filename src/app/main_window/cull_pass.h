#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "app/kit/responder_chain.h"
#include "core/stacks/cull.h"

class QAction;
class QWidget;

namespace tarnix {

enum class Area;
class CullPassBar;
class DrawerController;
class ExploreFlow;
class MainViewKeys;
class MainViewMaximize;
class MainViewState;
class ResultActions;
class ResultsGridController;
class SearchFlow;
class StudioLink;
class ViewerController;
class WorkSurface;

// One running cull pass: where it is among the shots it covers and what
// was answered so far.
struct CullPass {
    // The results not yet seen by an earlier pass when it started (all of
    // them when every one was seen), and the 1-based place of the shot
    // being answered.
    std::int64_t total = 0;
    std::int64_t at = 1;
    std::int64_t kept = 0;
    std::int64_t rejected = 0;
    // Results seen before the pass started; 0 when all of them were.
    std::int64_t seenBefore = 0;
    bool wasLooping = false;

    bool operator==(const CullPass&) const = default;
};

// The cull pass of a work area: the viewer fills the window and loops each
// shot of the grid in turn while one key keeps it in the current stack,
// rejects it with its takes, skips it or goes back, each answer stored by
// "cull_shot"; it ends with a one-line summary. Also the words mode's
// reject of the viewer's shot. Owned by the main view, on the GUI thread;
// the commands' answers are dropped once the flow is gone.
class CullPassFlow final : public Responder {
public:
    // The widgets and flows by their slots in the work area: the grid whose
    // shots the pass goes through, the viewer that loops them, the drawer
    // whose current stack keeps them, and the browse box the viewer covers;
    // the search run, whose marks keep a rejected shot out of later
    // searches, what the grid's reject does, and the browse modes' flow
    // with the pass's bar. The story area asks the window for the cull area
    // through the hook.
    CullPassFlow(StudioLink& studio, ResultsGridController* const& grid, ViewerController* const& viewer,
                 DrawerController* const& drawer, QWidget* const& browseBox, const std::unique_ptr<SearchFlow>& search,
                 const std::unique_ptr<ResultActions>& actions, const std::unique_ptr<ExploreFlow>& explore,
                 const std::function<void(Area)>& onWantsArea, const MainViewState& state, MainViewKeys& keys,
                 MainViewMaximize& maximize, WorkSurface& surface);
    CullPassFlow(const CullPassFlow&) = delete;
    CullPassFlow& operator=(const CullPassFlow&) = delete;
    ~CullPassFlow() override;

    std::optional<CullPass> cullPass;

    // Starts a pass over what the grid holds, or ends the running one.
    void startCullPass();
    // Asked first for every key action while the pass runs, with the
    // pressed chord's key name; true when the pass took it.
    bool handleCullPassAction(std::string_view action, std::string_view key);
    void answerCullShot(CullDecision decision);
    void endCullPass();
    void refreshCullPassBar();
    QString cullPassHint() const;
    // Loops the viewer's shot from its in point once the viewer shows it.
    void playCullShotSoon();
    // The viewer has the shot in the player.
    void shotReady(ShotID shot);
    // "shot.reject" in the words mode: flips the viewer's shot alone.
    void toggleRejectShown();

    bool answers(std::string_view selector) const override;
    void perform(std::string_view selector, QAction& item) override;

private:
    CullPassBar* bar() const;
    void goBackOne();
    QString keepNeedsStack() const;

    StudioLink& studio_;
    ResultsGridController* const& grid_;
    ViewerController* const& viewer_;
    DrawerController* const& drawer_;
    QWidget* const& browseBox_;
    const std::unique_ptr<SearchFlow>& search_;
    const std::unique_ptr<ResultActions>& actions_;
    const std::unique_ptr<ExploreFlow>& explore_;
    const std::function<void(Area)>& onWantsArea_;
    const MainViewState& state_;
    MainViewMaximize& maximize_;
    WorkSurface& surface_;

    // The shot to loop once the viewer has it in the player.
    std::optional<ShotID> waitingToPlay_;
    QObject receiver_;
};

} // namespace tarnix
