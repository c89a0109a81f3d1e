#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/kit/status_line.h"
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

    // The answer of the last applied run.
    std::vector<Facet> lastFacets;
    std::int64_t lastMatching = 0;
    std::vector<Facet> steeringFacets;
    std::int64_t steeringBase = 0;
    // The query the last applied answer was for, as the search read it.
    ParsedQuery lastParsed;
    // The text of the latest run, and the one whose answer is on show.
    QString lastQuery;
    std::optional<QString> shownQuery;
    bool loadingMore = false;
    // Shots whose reject is on its way: hidden from every answer until one
    // from a run started after the reject was stored.
    std::unordered_map<ShotID, std::int64_t> pendingRejects;
    std::optional<std::chrono::steady_clock::time_point> statusHeldUntil;
    // The drawer's trailing label, where statuses show.
    QPointer<StatusLine> trailingLabel;
    // The words of the query the viewer highlights in its transcript.
    std::set<std::string> queryWords;

    // The search command; tests put their own in its place.
    std::function<SearchAnswer(Studio&, const SearchRequest&)> command;

    void follow(SearchFollower& follower);
    void unfollow(SearchFollower& follower);

    // A run for the field's text: forced ones go even for the same text and
    // without waiting for the next keystroke.
    void runSearch(bool force);
    // After every edit of the query; a half-typed filter value that matches
    // no completion waits.
    void searchAfterEdit();
    // The grid came near its end: the next 240 when a full list shows.
    void loadMoreResults();
    void updateSteering();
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
    QObject receiver_;
};

} // namespace tarnix
