#pragma once

#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/search/search_request.h"
#include "domain/base/id.h"
#include "domain/search/filter_predicate.h"
#include "domain/search/result_unit.h"
#include "domain/search/search_response.h"
#include "domain/search/search_scope.h"

namespace tarnix {

// How many completions the field offers for a word, whoever asks: the
// completion list, and the search that looks for an exact completion.
inline constexpr std::int64_t completionLimit = 8;

class SearchHost;
class QueryField;
class ResultsGridController;
class SteeringStrip;
class Studio;
class StudioLink;

// What follows each run of a search flow in the search area itself: the
// saved chip as a run starts, the completions once its answer shows. A
// follower is told from follow() until unfollow(), and goes before the flow.
class SearchFollower {
public:
    virtual ~SearchFollower() = default;

    virtual void runStarting() {}
    virtual void answerShown() {}
};

// The spine of a window's search: the query field's text becomes a list of
// shots in the results grid. An edit waits 0.12 s for the next keystroke,
// a forced run goes at once; a newer run makes an older answer drop. The
// first page is 60 results; reaching the end of a full list asks again for
// 240 more. Shots the editor has just rejected stay out of every answer
// until one arrives that reflects the reject. Used on the GUI thread.
class SearchFlow {
public:
    SearchFlow(SearchHost& host, StudioLink& studio, QueryField& queryField, ResultsGridController& grid,
               SteeringStrip& strip);
    SearchFlow(const SearchFlow&) = delete;
    SearchFlow& operator=(const SearchFlow&) = delete;
    ~SearchFlow();

    // The search command; tests put their own in its place.
    using Command = std::function<SearchAnswer(Studio&, const SearchRequest&)>;
    const Command& command() const { return command_; }
    void setCommand(Command command) { command_ = std::move(command); }

    // The answer of the last applied run.
    const std::vector<Facet>& lastFacets() const { return lastFacets_; }
    std::int64_t lastMatching() const { return lastMatching_; }
    const std::vector<Facet>& steeringFacets() const { return steeringFacets_; }
    std::int64_t steeringBase() const { return steeringBase_; }
    // The query the last applied answer was for, as the search read it.
    const ParsedQuery& lastParsed() const { return lastParsed_; }
    // The text of the latest run, and the one whose answer is on show.
    const QString& lastQuery() const { return lastQuery_; }
    const std::optional<QString>& shownQuery() const { return shownQuery_; }
    bool loadingMore() const { return loadingMore_; }
    const std::optional<std::chrono::steady_clock::time_point>& statusHeldUntil() const { return statusHeldUntil_; }

    // A reject of shots, by the result actions or the cull pass, hides them
    // from every answer from the moment it is sent until an answer reflects
    // it: one from a run started after the reject was stored, or any once
    // the index holds it. Sent, the shots leave at once, so that no answer
    // arriving meanwhile shows them again; stored, the next run started
    // will reflect it; failed, only the marks still on their way go.
    void rejectSent(const std::vector<ShotID>& shots);
    void rejectStored(const std::vector<ShotID>& shots);
    void rejectFailed(const std::vector<ShotID>& shots);
    // The index changed: a stored reject is in it now, which keeps the shot
    // out of every answer.
    void rejectsIndexed();
    // Shots hidden by a reject, each with how far its reject is: 0 on its
    // way, 1 stored, 2 stored before the latest run started.
    const std::unordered_map<ShotID, std::int64_t>& pendingRejects() const { return pendingRejects_; }

    void follow(SearchFollower& follower);
    void unfollow(SearchFollower& follower);

    // A run for the field's text: forced ones go even for the same text and
    // without waiting for the next keystroke. `answered` runs once the grid
    // shows the answer of this run or of a later one (an error or the empty
    // studio's state included), or at once when no run is asked for.
    void runSearch(bool force, std::function<void()> answered = {});
    // After every edit of the query; a half-typed filter value that matches
    // no completion waits.
    void searchAfterEdit();
    // The grid came near its end: the next 240 when a full list shows.
    void loadMoreResults();
    void updateSteering();
    // Through the host's status line: a status held for `seconds` outlasts
    // the answers that come meanwhile; the first after it clears the line.
    void showStatus(const QString& text, double seconds);
    void clearStatusUnlessHeld();
    // What searches cover now.
    SearchScope scope() const;
    // Whether a run waits for the typing to stop.
    bool waiting() const { return waiting_.isActive(); }

private:
    struct Run {
        std::uint64_t id = 0;
        QString text;
        std::int64_t limit = 60;
    };
    void ask(const Run& run);
    void apply(const Run& run, SearchAnswer answer);
    void whenAnswered(std::function<void()> answered);
    // The grid shows the outcome of this run, the latest.
    void shown(std::uint64_t run);

    Command command_;
    std::vector<Facet> lastFacets_;
    std::int64_t lastMatching_ = 0;
    std::vector<Facet> steeringFacets_;
    std::int64_t steeringBase_ = 0;
    ParsedQuery lastParsed_;
    QString lastQuery_;
    std::optional<QString> shownQuery_;
    // The scope of the answer shown last.
    std::optional<SearchScope> shownScope_;
    bool loadingMore_ = false;
    std::unordered_map<ShotID, std::int64_t> pendingRejects_;
    std::optional<std::chrono::steady_clock::time_point> statusHeldUntil_;
    // The words of the query the viewer highlights in its transcript.
    std::set<std::string> queryWords_;
    SearchHost& host_;
    StudioLink& studio_;
    QueryField& queryField_;
    ResultsGridController& grid_;
    SteeringStrip& strip_;
    // Restarted by every keystroke; the run it holds goes when it fires.
    QTimer waiting_;
    Run pending_;
    std::vector<SearchFollower*> followers_;
    // How many results the runs for the shown text ask for.
    std::int64_t resultLimit_ = 60;
    // Counts runs: an answer of any but the latest is dropped.
    std::uint64_t latest_ = 0;
    // The run whose outcome the grid shows, and what waits for a later one.
    std::uint64_t shownRun_ = 0;
    std::vector<std::function<void()>> awaitingAnswer_;
    QObject receiver_;
};

} // namespace tarnix
