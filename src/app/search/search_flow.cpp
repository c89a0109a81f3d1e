/*
 * Turns the query field's text into rows of the grid by way of numbered runs. runSearch gives a
 * run its number, ask sends the request, and apply or the error branch shows the outcome unless a
 * newer number has been given meanwhile. Later pages and edits come in through the same runSearch.
 * The run number, the result limit and the marks on rejected shots are the state these steps
 * share. Each shown outcome ends in shown(), which releases the callers waiting for it.
 */
#include "app/search/search_flow.h"

#include <QTextCursor>
#include <algorithm>
#include <variant>

#include "app/link/studio_link.h"
#include "app/search/query_field.h"
#include "app/search/results_grid_controller.h"
#include "app/search/search_host.h"
#include "app/search/steering_strip.h"
#include "core/search/completions.h"
#include "core/search/query_parser.h"
#include "core/search/search_command.h"
#include "domain/search/search_words.h"
#include "domain/search/steering.h"

namespace tarnix {

namespace {

// In milliseconds, as QTimer takes it.
constexpr int typingPause = 120;
constexpr std::int64_t pageSize = 60;
constexpr std::int64_t deeperPage = 240;
constexpr std::int64_t steerLimit = 6;
constexpr std::int64_t summaryLimit = 3;

} // namespace

SearchFlow::SearchFlow(SearchHost& host, StudioLink& studio, QueryField& queryField, ResultsGridController& grid,
                       SteeringStrip& strip)
    : command_([](Studio& service, const SearchRequest& request) { return search(service, request); }), host_(host),
      studio_(studio), queryField_(queryField), grid_(grid), strip_(strip) {
    waiting_.setSingleShot(true);
    waiting_.setInterval(typingPause);
    // The timer sends what pending_ holds when it fires, so a burst of edits ends in one request
    // for the last text. receiver_ is the last member and is destroyed first, which cuts this
    // connection before the timer and pending_ go.
    QObject::connect(&waiting_, &QTimer::timeout, &receiver_, [this] { ask(pending_); });
}

SearchFlow::~SearchFlow() = default;

// Kept as a plain pointer, not owned. Neither follow nor unfollow may be called from runStarting
// or answerShown, because the loops that call those walk followers_ itself.
void SearchFlow::follow(SearchFollower& follower) { followers_.push_back(&follower); }

void SearchFlow::unfollow(SearchFollower& follower) { std::erase(followers_, &follower); }

SearchScope SearchFlow::scope() const {
    return SearchScope::focused(host_.searchFocus(), host_.currentProject()
                                                         ? std::optional<ProjectID>(host_.currentProject()->id)
                                                         : std::nullopt);
}

// Three cases end without a request: a browse view shows, an unforced call finds the text of the
// latest run, or there are no projects. Of these, the last alone takes a new run number.
void SearchFlow::runSearch(bool force, std::function<void()> answered) {
    // lastQuery_ is left alone here, so text edited during a browse still counts as new once the
    // results are back.
    if (host_.exploring()) {
        if (force) host_.reloadBrowse(true);
        if (answered) answered();
        return;
    }
    // Comes before the test for unchanged text, so followers are told even when that test ends the
    // call.
    for (SearchFollower* follower : followers_) follower->runStarting();
    const QString text = queryField_.text();
    if (!force && text == lastQuery_) return whenAnswered(std::move(answered));
    lastQuery_ = text;
    // Whatever ran before is superseded: its answer will be dropped.
    ++latest_;
    // A forced run made within the pause would otherwise be sent twice: at once, and again when
    // the timer fires and finds the same run in pending_.
    waiting_.stop();
    // Has to follow the new number, or the callback would take the answer already on show for its
    // own, and precede the return below, whose shown() releases it.
    whenAnswered(std::move(answered));
    if (!host_.projectsLoaded() || host_.projects().empty()) {
        grid_.setResults({}, EmptyStateView::FirstRun{}, false);
        return shown(latest_);
    }
    const ParsedQuery parsed = QueryParser::parse(text.toStdString());
    const std::vector<std::string> words = searchWords(parsed.text);
    // Compared as sets, so the same words reordered or repeated do not trouble the host.
    if (std::set<std::string> highlighted(words.begin(), words.end()); highlighted != queryWords_) {
        queryWords_ = std::move(highlighted);
        host_.queryWordsChanged(queryWords_);
    }
    // Measured against the text on show, as lastQuery_ is already overwritten. After two deeper
    // pages the limit is 60 + 240 + 240 = 540: a forced rerun of that text keeps 540, another text
    // starts again at 60.
    if (!shownQuery_ || *shownQuery_ != text) resultLimit_ = pageSize;
    // A mark of 1 becomes 2 here, since this run starts after the reject was stored. A mark of 0
    // stays, as the run may read before the reject is in.
    for (auto& [shot, count] : pendingRejects_)
        if (count >= 1) ++count;
    pending_ = Run{latest_, text, resultLimit_};
    if (force)
        ask(pending_);
    else
        waiting_.start();
}

// Text and limit were fixed when the run started, but scope and result unit are read now, so a
// change during the typing pause still reaches the request.
void SearchFlow::ask(const Run& run) {
    if (run.id != latest_) return;
    // A run with limit 300 sends limit 60 and above 240; a first page sends 60 and 0. The
    // difference is not negative, as resultLimit_ starts at one page and goes up from there.
    const SearchRequest asked{.query = run.text.toStdString(),
                              .scope = scope(),
                              .limit = pageSize,
                              .above = run.limit - pageSize,
                              .unit = host_.resultUnit()};
    // The command and the request are copied into the closure, so a setCommand meanwhile does not
    // alter a request under way.
    studio_.read(
        receiver_, [command = command_, asked](Studio& service) { return command(service, asked); },
        [this, run](SearchAnswer answer) {
            if (run.id == latest_) apply(run, std::move(answer));
        },
        [this, run](const QString& sentence) {
            // A failure is an outcome too: its sentence takes the place of the results and waiting
            // callers are released, while shownQuery_ and the reject marks stay.
            if (run.id != latest_) return;
            grid_.setResults({}, EmptyStateView::Message{sentence}, false);
            shown(run.id);
        });
}

// Both numbers start at 0, so a callback given before the first run is called at once.
void SearchFlow::whenAnswered(std::function<void()> answered) {
    if (!answered) return;
    if (shownRun_ == latest_) return answered();
    awaitingAnswer_.push_back(std::move(answered));
}

void SearchFlow::shown(std::uint64_t run) {
    // Set before the calls, so a callback that asks again for the same text finds it answered.
    shownRun_ = run;
    // A call may start another run, which waits for an answer of its own.
    for (const std::function<void()>& answered : std::exchange(awaitingAnswer_, {})) answered();
}

void SearchFlow::apply(const Run& run, SearchAnswer answer) {
    SearchResponse& response = answer.response;
    // Filtered where it lies: a browse answers with every shot in scope.
    std::vector<ShotResult> results = std::move(response.results);
    if (!pendingRejects_.empty())
        std::erase_if(results, [&](const ShotResult& result) { return pendingRejects_.contains(result.shot.id); });
    // Cleared after the filter above, so the marks still hide their shots in this answer. The test
    // is for 2 or more because a superseded run raises the mark without having its answer applied.
    std::erase_if(pendingRejects_, [](const auto& entry) { return entry.second >= 2; });
    lastFacets_ = std::move(response.facets);
    // The service's own count, not lowered by the shots filtered out above.
    lastMatching_ = response.matching;
    steeringFacets_ = std::move(response.steeringFacets);
    steeringBase_ = response.steeringBase;
    lastParsed_ = std::move(answer.parsed);

    EmptyStateView::State empty = EmptyStateView::NoMatch{};
    const bool noneInSearch = std::ranges::none_of(host_.projects(), [](const Project& p) { return p.inSearch; });
    if (host_.searchFocus() == SearchFocus::picked && !host_.currentProject() && noneInSearch)
        empty = EmptyStateView::NoProjectsInSearch{};
    else if (lastParsed_.isEmpty())
        empty = EmptyStateView::NothingIndexed{};

    // This and rejectedShown compare with the previous answer, so both must be worked out before
    // shownQuery_, shownScope_ and the grid are overwritten below.
    const bool fresh = !shownQuery_ || *shownQuery_ != run.text;
    // A list the user's rejects left empty (the grid says so) goes on saying
    // so while the same search over the same projects finds nothing more:
    // rejected shots no longer come back to it.
    const bool rejectedShown = !fresh && shownScope_ == answer.scope && grid_.results().empty() &&
                               std::holds_alternative<EmptyStateView::AllRejected>(grid_.empty->state());
    const bool saysNothing = std::holds_alternative<EmptyStateView::NoMatch>(empty) ||
                             std::holds_alternative<EmptyStateView::NothingIndexed>(empty);
    if (results.empty() && saysNothing && rejectedShown) empty = EmptyStateView::AllRejected{};
    shownQuery_ = run.text;
    shownScope_ = answer.scope;
    loadingMore_ = false;
    // results is moved from here; the steps below read the rows from the grid instead.
    grid_.setResults(std::move(results), std::move(empty), fresh);
    updateSteering();
    for (SearchFollower* follower : followers_) follower->answerShown();
    clearStatusUnlessHeld();
    host_.searched(run.text.toStdString(), answer.scope, grid_.results());
    // Last, because a released callback may start a new run, and this one must be fully shown by
    // then.
    shown(run.id);
}

void SearchFlow::loadMoreResults() {
    // Set until an answer is applied, so repeated reports from the grid raise the limit once.
    if (loadingMore_) return;
    const auto shown = std::int64_t(grid_.results().size());
    // With 60 rows at limit 60 and 500 matching, the limit goes to 300; with 45 rows the list is
    // not full and nothing is asked. The test against the matching count is left out for an empty
    // query.
    if (shown < resultLimit_) return;
    if (shown >= lastMatching_ && !lastParsed_.isEmpty()) return;
    loadingMore_ = true;
    resultLimit_ += deeperPage;
    QTimer::singleShot(0, &receiver_, [this] { runSearch(true); });
}

void SearchFlow::searchAfterEdit() {
    FieldEditor& editor = *queryField_.textView;
    std::optional<Completions::Fragment> typed;
    if (editor.hasFocus())
        typed = Completions::fragment(queryField_.text().toStdString(), editor.textCursor().selectionStart());
    // Plain words, and edits made while the editor lacks the focus, are searched without asking
    // for completions.
    if (!typed || typed->token.find(':') == std::string::npos) {
        runSearch(false);
        return;
    }
    // If sound:speech is offered, the typed sound:sp holds the search back and sound:speech lets
    // it go, in upper or lower case. A failed lookup searches as well. runSearch reads the field
    // afresh, so a late reply searches the text as it then stands.
    studio_.call(
        receiver_,
        [token = typed->token, scope = scope(), facets = lastFacets_](Studio& service) {
            return complete(service, token, scope, {}, facets, completionLimit);
        },
        [this, token = QString::fromStdString(typed->token).toLower()](const std::vector<Completion>& offered) {
            const bool exact = std::ranges::any_of(offered, [&](const Completion& completion) {
                return QString::fromStdString(completion.token).toLower() == token;
            });
            // A filter value half typed, matching nothing offered, waits.
            if (offered.empty() || exact) runSearch(false);
        },
        [this](const QString&) { runSearch(false); });
}

// The rows on show are not touched: a mark takes effect when the next answer is applied. A shot
// marked by an earlier reject starts over at 0.
void SearchFlow::rejectSent(const std::vector<ShotID>& shots) {
    for (const ShotID shot : shots) pendingRejects_[shot] = 0;
}

// Moves 0 to 1 and nothing else, so a mark already further on is not set back and an unmarked shot
// gets none.
void SearchFlow::rejectStored(const std::vector<ShotID>& shots) {
    for (const ShotID shot : shots)
        if (const auto pending = pendingRejects_.find(shot); pending != pendingRejects_.end() && pending->second == 0)
            pending->second = 1;
}

void SearchFlow::rejectFailed(const std::vector<ShotID>& shots) {
    // A reject that never happened must not hide the shots from every later
    // search; a later reject of them already stored keeps its mark.
    for (const ShotID shot : shots)
        if (const auto pending = pendingRejects_.find(shot); pending != pendingRejects_.end() && pending->second == 0)
            pendingRejects_.erase(pending);
}

void SearchFlow::rejectsIndexed() {
    // Only rejects still on their way stay held back.
    std::erase_if(pendingRejects_, [](const auto& entry) { return entry.second != 0; });
}

void SearchFlow::updateSteering() {
    strip_.showsSummary = !lastParsed_.isEmpty();
    strip_.summary->setVisible(strip_.showsSummary);
    const std::vector<ShotResult>& shown = grid_.results();
    const auto count = std::int64_t(shown.size());
    // The first row speaks for the whole list.
    const bool withMoments = !shown.empty() && shown.front().isClip();
    const auto strong = std::int64_t(std::ranges::count_if(shown, [](const ShotResult& r) { return !r.weak; }));
    const std::string summary =
        Steering::summary(steeringFacets_, lastMatching_, count, steeringBase_, summaryLimit,
                          withMoments ? std::optional<std::int64_t>(count) : std::nullopt, strong);
    strip_.update(QString::fromStdString(summary),
                  Steering::offer(steeringFacets_, steeringBase_, lastParsed_.predicates, steerLimit));
}

// Held by the steady clock, so a change of the system time does not matter. With 2.5 seconds, an
// answer after 1 second leaves the text and one after 3 clears it; a later call replaces the hold.
void SearchFlow::showStatus(const QString& text, double seconds) {
    host_.showStatus(text);
    statusHeldUntil_ =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

void SearchFlow::clearStatusUnlessHeld() {
    if (statusHeldUntil_ && *statusHeldUntil_ > std::chrono::steady_clock::now()) return;
    host_.showStatus({});
}

} // namespace tarnix
