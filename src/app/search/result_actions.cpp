#include "app/search/result_actions.h"

#include <QKeyEvent>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/main_window/main_view_controller.h"
#include "app/search/query_field.h"
#include "app/search/results_grid_controller.h"
#include "app/search/search_flow.h"
#include "app/theme.h"
#include "app/viewer/viewer_controller.h"
#include "core/search/query_parser.h"
#include "core/search/reject_commands.h"
#include "core/stacks/range_commands.h"

namespace tarnix {

ResultActions::ResultActions(MainViewController& main) : main_(main) {}

ResultActions::~ResultActions() = default;

QString ResultActions::queryAround(const QString& text, std::string_view word, ShotID shot) {
    // Tokens go back as typed, case and quotes kept; the free words first,
    // then the negations, then the filters.
    QStringList words;
    QStringList negatives;
    QStringList filters;
    for (const QueryToken& token : QueryParser::tokenize(text.toStdString())) {
        const QString typed = text.mid(qsizetype(token.start), qsizetype(token.end - token.start));
        if (std::holds_alternative<TokenRole::Text>(token.role.value))
            words << typed;
        else if (std::holds_alternative<TokenRole::Negative>(token.role.value))
            negatives << typed;
        else if (std::holds_alternative<FilterPredicate>(token.role.value))
            filters << typed;
    }
    QStringList parts = words + negatives + filters;
    parts << QString::fromUtf8(word.data(), qsizetype(word.size())) + QString::number(shot.raw);
    parts.removeAll(QString());
    return parts.join(' ');
}

std::optional<QString> ResultActions::withoutLastShotWord(const QString& text) {
    const std::vector<QueryToken> tokens = QueryParser::tokenize(text.toStdString());
    const auto last = std::find_if(tokens.rbegin(), tokens.rend(), [](const QueryToken& token) {
        return std::holds_alternative<TokenRole::Like>(token.role.value) ||
               std::holds_alternative<TokenRole::Takes>(token.role.value);
    });
    if (last == tokens.rend()) return std::nullopt;
    const QString rest = text.left(qsizetype(last->start)) + " " + text.mid(qsizetype(last->end));
    return rest.split(' ', Qt::SkipEmptyParts).join(' ');
}

bool ResultActions::drawerExpanded() const { return drawer.isExpanded && drawer.isExpanded(); }

void ResultActions::rewriteAround(std::string_view word, ShotID shot) {
    main_.queryField->setText(queryAround(main_.queryField->text(), word, shot));
    QTimer::singleShot(0, &receiver_, [this] { main_.search->runSearch(true); });
}

void ResultActions::searchLike(const Shot& shot) { rewriteAround("like:", shot.id); }

void ResultActions::moreLikeThis() {
    if (drawerExpanded() && main_.focus() == MainViewController::Focus::stack) {
        const std::optional<int> index = drawer.selectedIndex ? drawer.selectedIndex() : std::nullopt;
        if (index && drawer.item)
            if (const std::optional<Shot> chosen = drawer.item(*index)) {
                searchLike(*chosen);
                return;
            }
    }
    if (const std::optional<ShotResult> selected = main_.grid->selectedResult()) searchLike(selected->shot);
}

void ResultActions::showTakes() {
    const std::optional<ShotResult> selected = main_.grid->selectedResult();
    if (selected && selected->takeCount() >= 2) rewriteAround("takes:", selected->shot.id);
}

void ResultActions::rejectSelected() {
    if (main_.focus() == MainViewController::Focus::stack && drawerExpanded()) return;
    const std::optional<ShotResult> selected = main_.grid->selectedResult();
    if (!selected) return;
    std::vector<ShotID> ids{selected->shot.id};
    for (const ShotResult& take : selected->takes) ids.push_back(take.shot.id);
    const bool reject = !allTakesRejected(*selected);
    SearchFlow& flow = *main_.search;
    for (const ShotID id : ids) flow.pendingRejects[id] = 0;
    // The shots leave before the command is sent, so that no answer
    // arriving meanwhile can show them again.
    main_.grid->removeShots({ids.begin(), ids.end()});
    main_.studio.call(
        receiver_, [ids, reject](Studio& studio) { rejectShots(studio, ids, reject); },
        [this, ids] {
            for (const ShotID id : ids)
                if (const auto pending = main_.search->pendingRejects.find(id);
                    pending != main_.search->pendingRejects.end() && pending->second == 0)
                    pending->second = 1;
        },
        [this, ids](const QString& sentence) {
            for (const ShotID id : ids) main_.search->pendingRejects.erase(id);
            showStatus(sentence);
            main_.search->runSearch(true);
        });
}

void ResultActions::showStatus(const QString& sentence) {
    // Without a hold: the next search answer clears it.
    main_.search->showStatus(sentence, 0);
}

void ResultActions::addShownRangeToStack() {
    const std::optional<Stack> stack = drawer.currentStack ? drawer.currentStack() : std::nullopt;
    ViewerController* viewer = main_.viewer;
    if (!stack || viewer == nullptr || !viewer->current) return;
    const std::optional<TimeRange> range = viewer->markedRange();
    if (!range) return;
    const ShotResult shown = *viewer->current;
    // Held in a box the answer can take it out of; dropped with the answer
    // when nothing flies.
    auto layer = std::make_shared<std::unique_ptr<QWidget>>();
    if (!Theme::reduceMotion() && drawer.makeFlyingLayer) *layer = drawer.makeFlyingLayer(shown);
    const QString query = main_.search->lastQuery;
    main_.studio.call(
        receiver_,
        [stack = stack->id, shot = shown.shot.id, range = *range,
         query = query.isEmpty() ? std::nullopt : std::optional<std::string>(query.toStdString())](Studio& studio) {
            addRange(studio, stack, shot, range.start, range.end, query);
        },
        [this, layer] {
            const auto landed = [this, layer] {
                if (!Theme::reduceMotion() && *layer && drawer.landingRect && drawer.animateKeep)
                    if (const std::optional<QRect> target = drawer.landingRect())
                        drawer.animateKeep(std::move(*layer), *target);
                if (drawer.lastFilmFrame && drawer.flashBorder)
                    if (QWidget* frame = drawer.lastFilmFrame()) drawer.flashBorder(*frame);
                // On to the next shot, so that the same key keeps it next.
                main_.grid->moveSelection(1);
            };
            if (!drawer.reload) {
                landed();
                return;
            }
            drawer.reload([guard = QPointer<QObject>(&receiver_), landed] {
                if (guard) landed();
            });
        },
        [this](const QString& sentence) { showStatus(sentence); });
}

TimeRange ResultActions::dragRange(const ShotResult& result) const {
    if (const ViewerController* viewer = main_.viewer;
        viewer != nullptr && viewer->current && viewer->current->shot.id == result.shot.id)
        if (const std::optional<TimeRange> marked = viewer->markedRange()) return *marked;
    return result.hitRange.value_or(result.shot.range);
}

void installResultActions(MainViewController& main) {
    main.actions = std::make_unique<ResultActions>(main);
    ResultActions& actions = *main.actions;
    actions.drawer.isExpanded = [&main] { return main.drawerExpanded(); };
    const auto always = [](std::function<void()> run) {
        return [run = std::move(run)](const KeyChord&, const QKeyEvent&) {
            run();
            return true;
        };
    };
    main.setActionHandler("shot.moreLike", always([&actions] { actions.moreLikeThis(); }));
    main.setActionHandler("shot.reject", always([&actions] { actions.rejectSelected(); }));
    main.setActionHandler("shot.takes", always([&actions] { actions.showTakes(); }));
    main.setActionHandler("stack.add", [&main, &actions](const KeyChord& chord, const QKeyEvent&) {
        // Return right after Return in the query field adds nothing.
        if (chord.key == "return" && !main.returnAddsArmed) return false;
        actions.addShownRangeToStack();
        return true;
    });

    ResultsGridController& grid = *main.grid;
    grid.onAddToStack = [&actions] { actions.addShownRangeToStack(); };
    grid.onMoreLikeThis = [&main, &actions] {
        if (const std::optional<ShotResult> selected = main.grid->selectedResult()) actions.searchLike(selected->shot);
    };
    grid.onReject = [&actions] { actions.rejectSelected(); };
    grid.onShowTakes = [&actions] { actions.showTakes(); };
    grid.dragRange = [&actions](const ShotResult& result) { return actions.dragRange(result); };
}

} // namespace tarnix
