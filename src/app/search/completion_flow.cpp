#include "app/search/completion_flow.h"

#include <QAction>
#include <QLocale>
#include <QMenu>
#include <algorithm>

#include "app/link/studio_link.h"
#include "app/search/completion_list.h"
#include "app/search/query_field.h"
#include "app/search/results_grid_controller.h"
#include "app/search/saved_search_flow.h"
#include "app/search/search_flow.h"
#include "app/search/search_host.h"
#include "core/search/completions.h"
#include "core/search/query_parser.h"
#include "domain/labels/label_category.h"
#include "domain/search/attribute.h"

namespace tarnix {

namespace {

constexpr int restBeforeAsking = 60;

std::vector<FilterPredicate> filtersOf(const QString& text) {
    return QueryParser::parse(text.toStdString()).predicates;
}

} // namespace

CompletionFlow::CompletionFlow(SearchHost& host, StudioLink& studio, QueryField& queryField, CompletionList& list,
                               SearchFlow& search, ResultsGridController& grid)
    : command(
          [](Studio& service, const std::string& token, const SearchScope& scope, const std::vector<Facet>& facets) {
              return complete(service, token, scope, {}, facets, completionLimit);
          }),
      host_(host), studio_(studio), queryField_(queryField), list_(list), search_(search), grid_(grid) {
    waiting_.setSingleShot(true);
    waiting_.setInterval(restBeforeAsking);
    QObject::connect(&waiting_, &QTimer::timeout, &receiver_, [this] { ask(latest_, waitingToken_); });
    search_.follow(*this);
}

CompletionFlow::~CompletionFlow() { search_.unfollow(*this); }

void CompletionFlow::answerShown() { refreshCompletions(); }

void CompletionFlow::menuNeedsUpdate(QMenu& menu) {
    menu.clear();
    const std::vector<FilterPredicate> chosen = filtersOf(queryField_.text());
    const QLocale locale;
    for (const std::string_view word : Attribute::faceted) {
        std::vector<const Facet*> values;
        for (const Facet& facet : search_.lastFacets())
            if (facet.attribute == word) values.push_back(&facet);
        if (values.empty()) continue;
        // A lone value already filtered on narrows nothing further.
        const bool filtered =
            std::ranges::any_of(chosen, [&](const FilterPredicate& p) { return p.attribute == word; });
        if (values.size() == 1 && filtered) continue;
        const QString title = QString::fromUtf8(word.data(), qsizetype(word.size()));
        QMenu* submenu = menu.addMenu(title);
        for (std::size_t index = 0; index < values.size() && index < std::size_t(filterMenuValues); ++index) {
            const Facet& facet = *values[index];
            QAction* item = submenu->addAction(QString::fromStdString(facet.value).replace('&', "&&") + "  ·  " +
                                               locale.toString(qint64(facet.count)));
            item->setData(QVariant::fromValue(FilterPredicate(std::string(word), facet.value)));
            QObject::connect(item, &QAction::triggered, &receiver_, [this, item] { addChip(*item); });
        }
        if (LabelCategory::named(word)) {
            submenu->addSeparator();
            QAction* edit = submenu->addAction("Edit " + title + " Labels");
            QObject::connect(edit, &QAction::triggered, &receiver_, [this] { host_.openLabels(); });
        }
    }
}

void CompletionFlow::addChip(const QAction& item) {
    if (!item.data().canConvert<FilterPredicate>() || item.data().typeId() != qMetaTypeId<FilterPredicate>()) return;
    const FilterPredicate predicate = item.data().value<FilterPredicate>();
    queryField_.appendToken(QString::fromStdString(QueryParser::predicateText(predicate)));
    QTimer::singleShot(0, &receiver_, [this] { search_.runSearch(true); });
}

void CompletionFlow::refreshCompletions() {
    ++latest_;
    waiting_.stop();
    FieldEditor& editor = *queryField_.textView;
    const QString text = queryField_.text();
    const std::optional<Completions::Fragment> typed =
        editor.hasFocus() ? Completions::fragment(text.toStdString(), editor.textCursor().selectionStart())
                          : std::nullopt;
    if (!typed) {
        list_.clear();
        return;
    }
    const qsizetype length = QString::fromStdString(typed->token).size();
    const QString rest = QString(text).remove(qsizetype(typed->start), length);
    // The answer on show counted other filters: its facets would mislead.
    // Its own arrival asks again.
    if (filtersOf(rest) != search_.lastParsed().predicates) return;
    waitingToken_ = typed->token;
    waiting_.start();
}

void CompletionFlow::ask(std::uint64_t request, const std::string& token) {
    studio_.call(
        receiver_,
        [command = command, token, scope = search_.scope(), facets = search_.lastFacets()](Studio& service) {
            return command(service, token, scope, facets);
        },
        [this, request, selectFirst = token.find(':') != std::string::npos](std::vector<Completion> offered) {
            if (request != latest_ || !queryField_.textView->hasFocus()) return;
            list_.setItems(std::move(offered), selectFirst);
            host_.overlaysChanged();
        },
        [this, request](const QString&) {
            if (request != latest_ || !queryField_.textView->hasFocus()) return;
            list_.setItems({}, false);
        });
}

void CompletionFlow::acceptCompletion(const Completion& completion) {
    const QString token = QString::fromStdString(completion.token);
    queryField_.completeToken(token);
    list_.clear();
    queryField_.textView->setFocus(Qt::OtherFocusReason);
    queryField_.resetScroll();
    // An attribute taken: its values are still to come.
    if (token.endsWith(':')) {
        refreshCompletions();
        return;
    }
    QTimer::singleShot(0, &receiver_, [this] { search_.runSearch(true); });
}

bool CompletionFlow::handleQueryCommand(std::string_view selector) {
    if (!list_.isHidden() && !list_.items.empty()) {
        if (selector == "moveDown:") {
            list_.moveSelection(+1);
            return true;
        }
        if (selector == "moveUp:") {
            list_.moveSelection(-1);
            return true;
        }
        if (selector == "insertTab:") {
            if (const std::optional<Completion> current = list_.current()) acceptCompletion(*current);
            return true;
        }
        if (selector == "cancelOperation:") {
            list_.clear();
            return true;
        }
        if (selector == "insertNewline:" && list_.selection) {
            if (const std::optional<Completion> chosen = list_.item(*list_.selection)) {
                acceptCompletion(*chosen);
                return true;
            }
        }
    }
    if (selector != "insertTab:" && selector != "moveDown:" && selector != "cancelOperation:" &&
        selector != "insertNewline:")
        return false;
    // Tab never leaves the query field.
    if (selector == "insertTab:") return true;
    if (selector == "insertNewline:") {
        SavedSearchFlow::recordRecentQuery(queryField_.text());
        host_.setReturnAddsArmed(false);
    } else if (selector == "moveDown:") {
        host_.setReturnAddsArmed(true);
    }
    list_.clear();
    host_.focusPanels();
    // The arrow keys go on in the grid.
    if (selector != "cancelOperation:") grid_.moveSelection(0);
    return true;
}

} // namespace tarnix
