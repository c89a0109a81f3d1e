/*
 * Carries out what a person does with a search result: searching for similar shots or for takes,
 * rejecting, and adding a marked range to the current stack. The constructor connects the grid's
 * row actions to these methods. The searches rewrite the query field and then start the search
 * themselves, because setText tells no one of the change. Rejecting and adding go through the
 * studio link with one callback for success and one for failure; a rejection changes the grid at
 * once and runs the search again if the command fails.
 */
#include "app/search/result_actions.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/kit/theme.h"
#include "app/link/studio_link.h"
#include "app/search/query_field.h"
#include "app/search/results_grid_controller.h"
#include "app/search/search_flow.h"
#include "app/search/search_host.h"
#include "core/search/query_parser.h"
#include "core/search/reject_commands.h"
#include "core/stacks/range_commands.h"

namespace tarnix {

ResultActions::ResultActions(SearchHost& host, StudioLink& studio, QueryField& queryField, SearchFlow& search,
                             ResultsGridController& grid)
    : host_(host), studio_(studio), queryField_(queryField), search_(search), grid_(grid) {
    grid.rowActions.onAddToStack = [this] { addShownRangeToStack(); };
    grid.rowActions.onMoreLikeThis = [this] {
        if (const std::optional<ShotResult> selected = grid_.selectedResult()) searchLike(selected->shot);
    };
    grid.rowActions.onReject = [this] { rejectSelected(); };
    grid.rowActions.onShowTakes = [this] { showTakes(); };
    grid.rowActions.onRevealInFinder = [this] { host_.revealInFinder(); };
    grid.rowActions.dragRange = [this](const ShotResult& result) { return dragRange(result); };
}

ResultActions::~ResultActions() = default;

QString ResultActions::queryAround(const QString& text, std::string_view word, ShotID shot) {
    // Tokens go back as typed, case and quotes kept; the free words first,
    // then the negations, then the filters.
    QStringList words;
    QStringList negatives;
    QStringList filters;
    // Like, takes and order tokens match no branch and drop out, so the new word is the one shot
    // reference left. If "tag:a" is a filter, "tag:a like:3 cat" with "like:" and shot 7 becomes
    // "cat tag:a like:7".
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

// Searches from the end and cuts out one token: "cat like:3 dog" becomes "cat dog". No value means
// there was no such token, while an empty string means it was all the query held.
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

void ResultActions::rewriteAround(std::string_view word, ShotID shot) {
    queryField_.setText(queryAround(queryField_.text(), word, shot));
    // Runs on the next turn of the event loop, and is dropped if receiver_ is destroyed before
    // then.
    QTimer::singleShot(0, &receiver_, [this] { search_.runSearch(true); });
}

void ResultActions::searchLike(const Shot& shot) { rewriteAround("like:", shot.id); }

// A chosen select in the open drawer goes first while the stack has the keys. If none is chosen,
// the grid's selection is used as usual.
void ResultActions::moreLikeThis() {
    if (host_.drawerOpen() && host_.stackHasKeys())
        if (const std::optional<Shot> chosen = host_.chosenSelect()) {
            searchLike(*chosen);
            return;
        }
    if (const std::optional<ShotResult> selected = grid_.selectedResult()) searchLike(selected->shot);
}

void ResultActions::showTakes() {
    const std::optional<ShotResult> selected = grid_.selectedResult();
    // A result with a single take has nothing further to show, so the query stays as it is.
    if (selected && selected->takeCount() >= 2) rewriteAround("takes:", selected->shot.id);
}

void ResultActions::rejectSelected() {
    if (host_.stackHasKeys() && host_.drawerOpen()) return;
    const std::optional<ShotResult> selected = grid_.selectedResult();
    if (!selected) return;
    std::vector<ShotID> ids{selected->shot.id};
    for (const ShotResult& take : selected->takes) ids.push_back(take.shot.id);
    // The action is a toggle over the whole group: it reverses the rejection when allTakesRejected
    // holds, and otherwise rejects the shot and all its takes, even if some were rejected before.
    const bool reject = !allTakesRejected(*selected);
    // Opens a pending rejection that one of the two callbacks below closes with the same ids.
    search_.rejectSent(ids);
    // The shots leave before the command is sent, so that no answer
    // arriving meanwhile can show them again.
    grid_.removeShots({ids.begin(), ids.end()}, reject);
    studio_.call(
        receiver_, [ids, reject](Studio& studio) { rejectShots(studio, ids, reject); },
        [this, ids] { search_.rejectStored(ids); },
        [this, ids](const QString& sentence) {
            // The pending mark is cleared before the new search, whose answer can then bring the
            // removed shots back.
            search_.rejectFailed(ids);
            showStatus(sentence);
            search_.runSearch(true);
        });
}

void ResultActions::showStatus(const QString& sentence) {
    // Without a hold: the next search answer clears it.
    search_.showStatus(sentence, 0);
}

void ResultActions::addShownRangeToStack() {
    const std::optional<Stack> stack = host_.currentStack();
    const std::optional<ShotResult> viewed = host_.shownShot();
    if (!stack || !viewed) return;
    const std::optional<TimeRange> range = host_.markedRange();
    if (!range) return;
    const ShotResult shown = *viewed;
    // Held in a box the answer can take it out of; dropped with the answer
    // when nothing flies.
    auto layer = std::make_shared<std::unique_ptr<QWidget>>();
    if (!Theme::reduceMotion()) *layer = host_.makeFlyingLayer(shown);
    const QString query = search_.lastQuery();
    // Stack, shot, range and query are captured by value now, so moving on in the grid meanwhile
    // does not change what is stored. An empty query is passed as no query.
    studio_.call(
        receiver_,
        [stack = stack->id, shot = shown.shot.id, range = *range,
         query = query.isEmpty() ? std::nullopt : std::optional<std::string>(query.toStdString())](Studio& studio) {
            addRange(studio, stack, shot, range.start, range.end, query);
        },
        [this, layer] {
            const auto landed = [this, layer] {
                host_.keepLanded(Theme::reduceMotion() ? nullptr : std::move(*layer));
                // On to the next shot, so that the same key keeps it next.
                grid_.moveSelection(1);
            };
            // The reload takes a bare callback without a receiver, so the guard checks that
            // receiver_ still exists before landed touches this object.
            host_.reloadStack([guard = QPointer<QObject>(&receiver_), landed] {
                if (guard) landed();
            });
        },
        [this](const QString& sentence) { showStatus(sentence); });
}

// The marked range counts when the dragged result is the shot being viewed. Otherwise the range of
// the search hit is used, and without one the whole shot.
TimeRange ResultActions::dragRange(const ShotResult& result) const {
    if (const std::optional<ShotResult> viewed = host_.shownShot(); viewed && viewed->shot.id == result.shot.id)
        if (const std::optional<TimeRange> marked = host_.markedRange()) return *marked;
    return result.hitRange.value_or(result.shot.range);
}

} // namespace tarnix
