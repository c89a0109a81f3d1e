#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/search/search_flow.h"
#include "domain/search/completion.h"
#include "domain/search/filter_predicate.h"
#include "domain/search/search_response.h"
#include "domain/search/search_scope.h"

class QAction;
class QMenu;

namespace tarnix {

class CompletionList;
class SearchHost;
class QueryField;
class ResultsGridController;
class Studio;
class StudioLink;

// The most values of one attribute the "+ filter" menu offers.
inline constexpr int filterMenuValues = 14;

// Adding to a query without typing it all: the "+ filter" menu of the
// values the last answer counted, the completions of the token under the
// caret, and the keys of the query field. Completions are asked once the
// typing rests for 0.06 s, and again as each answer of the search shows,
// only while the query's other filters are those of the answer on show (so
// that they count what the editor sees); an answer that a newer request
// superseded, or that comes after the field lost the keyboard, is dropped.
// GUI thread only.
class CompletionFlow final : private SearchFollower {
public:
    CompletionFlow(SearchHost& host, StudioLink& studio, QueryField& queryField, CompletionList& list,
                   SearchFlow& search, ResultsGridController& grid);
    CompletionFlow(const CompletionFlow&) = delete;
    CompletionFlow& operator=(const CompletionFlow&) = delete;
    ~CompletionFlow();

    // The completion command; tests put their own in its place.
    std::function<std::vector<Completion>(Studio&, const std::string& token, const SearchScope& scope,
                                          const std::vector<Facet>& facets)>
        command;

    // Fills the "+ filter" menu as it is about to open.
    void menuNeedsUpdate(QMenu& menu);
    // The filter a menu item carries goes at the end of the query, which
    // runs at once.
    void addChip(const QAction& item);
    // Asks again for the token under the caret, or empties the list.
    void refreshCompletions();
    void acceptCompletion(const Completion& completion);
    // The field's editing commands ("moveDown:", "insertTab:", ...); true
    // when used here.
    bool handleQueryCommand(std::string_view selector);
    // A request waits for the typing to rest.
    bool waiting() const { return waiting_.isActive(); }

private:
    void answerShown() override;

    void ask(std::uint64_t request, const std::string& token);

    SearchHost& host_;
    StudioLink& studio_;
    QueryField& queryField_;
    CompletionList& list_;
    SearchFlow& search_;
    ResultsGridController& grid_;
    QTimer waiting_;
    std::string waitingToken_;
    // Counts requests: only the latest one's answer is shown.
    std::uint64_t latest_ = 0;
    QObject receiver_;
};

} // namespace tarnix

Q_DECLARE_METATYPE(tarnix::FilterPredicate)
