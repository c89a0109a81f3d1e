#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "domain/base/id.h"
#include "domain/editorial/stack.h"
#include "domain/footage/shot.h"
#include "domain/search/shot_result.h"
#include "domain/time/time_range.h"

class QWidget;

namespace tarnix {

class QueryField;
class ResultsGridController;
class SearchFlow;
class SearchHost;
class StudioLink;

// What the editor does to the shot chosen in the results grid (or the
// select chosen in the stack drawer) with one key: look for shots like it,
// open its takes, reject or unreject it with its takes, and keep its marked
// part in the current stack. Each goes through the window's search run: the
// two searches by rewriting the query, the reject by hiding the shots until
// the studio has stored it, the keep by moving the grid on to the next
// shot. The grid's menu items act through it too. One per main view; on
// the GUI thread.
class ResultActions {
public:
    ResultActions(SearchHost& host, StudioLink& studio, QueryField& queryField, SearchFlow& search,
                  ResultsGridController& grid);
    ResultActions(const ResultActions&) = delete;
    ResultActions& operator=(const ResultActions&) = delete;
    ~ResultActions();

    void moreLikeThis();
    // Rewrites the query to look for shots like this one and runs it.
    void searchLike(const Shot& shot);
    void showTakes();
    // When all of the selected result and its takes are rejected this
    // unrejects them all.
    void rejectSelected();
    void addShownRangeToStack();

    // The query kept but for its sort word and shot references, with the
    // word ("like:" or "takes:") and the shot at its end.
    static QString queryAround(const QString& text, std::string_view word, ShotID shot);
    // The query without its last "like:" or "takes:" word, the rest joined
    // by single spaces; nothing when it has none.
    static std::optional<QString> withoutLastShotWord(const QString& text);
    // What a hit dragged out of the grid carries: the marks of the viewer
    // when it shows that shot with marks, else the hit's range, else its
    // shot's.
    TimeRange dragRange(const ShotResult& result) const;

private:
    void rewriteAround(std::string_view word, ShotID shot);
    void showStatus(const QString& sentence);

    SearchHost& host_;
    StudioLink& studio_;
    QueryField& queryField_;
    SearchFlow& search_;
    ResultsGridController& grid_;
    // The receiver of the commands' answers: they drop with the actions.
    QObject receiver_;
};

} // namespace tarnix
