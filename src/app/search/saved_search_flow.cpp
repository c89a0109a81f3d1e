/*
 * Ties the query field to saved searches and recent queries through a menu, a chip and a naming
 * pop-over. Menu items carry an id or the query text as their data, and the handlers turn that
 * back into a saved search or a query to run. Studio work goes through studio_.call, whose answers
 * replace the list, show a status or report back to the pop-over. The chip depends on both the
 * field's text and savedSearches, so it is rebuilt when either may have changed. Menu, pop-over
 * and chips belong to other widgets, so they are held weakly or looked up again when needed.
 */
#include "app/search/saved_search_flow.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <algorithm>

#include "app/kit/chip.h"
#include "app/kit/typed_children.h"
#include "app/kit/user_defaults.h"
#include "app/link/studio_link.h"
#include "app/search/query_field.h"
#include "app/search/results_grid_controller.h"
#include "app/search/search_flow.h"
#include "app/search/search_host.h"
#include "core/search/saved_search_commands.h"

namespace tarnix {

namespace {

constexpr int proposedNameLength = 40;
constexpr char recentKey[] = "recentQueries";

// Blanks are spaces and tabs; a query is one line.
QString trimmedBlanks(const QString& text) {
    // Only the ends are cut, so blanks between words stay. For text of nothing but blanks, from
    // climbs to meet to and the result is empty, which callers treat as no query.
    qsizetype from = 0;
    qsizetype to = text.size();
    const auto blank = [](QChar c) { return c == ' ' || c == '\t'; };
    while (from < to && blank(text[from])) ++from;
    while (to > from && blank(text[to - 1])) --to;
    return text.mid(from, to - from);
}

// The first characters, never half of a character made of two UTF-16 units.
QString firstCharacters(const QString& text, int count) {
    // Counts code points, while end counts UTF-16 units. With "a😀b" and a count of 2, end goes
    // from 0 to 1 to 3, and left(3) keeps the whole pair. A high surrogate at the very end counts
    // as one unit, so end never passes the text's size.
    qsizetype end = 0;
    for (int taken = 0; taken < count && end < text.size(); ++taken)
        end += text[end].isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
    return text.left(end);
}

// Menus read "&" as the mark of a mnemonic.
QString menuTitle(const std::string& text) { return QString::fromStdString(text).replace('&', "&&"); }

} // namespace

SavedSearchFlow::SavedSearchFlow(SearchHost& host, StudioLink& studio, QueryField& queryField, SearchFlow& search,
                                 ResultsGridController& grid, QWidget& savedChip)
    : host_(host), studio_(studio), queryField_(queryField), search_(search), grid_(grid), savedChip_(savedChip) {
    search_.follow(*this);
}

SavedSearchFlow::~SavedSearchFlow() {
    // Unfollowing comes first, so that the search no longer knows this object while the rest is
    // taken down.
    search_.unfollow(*this);
    // The pop-over outlives this flow among the window's children: it must
    // not call back into it as it closes.
    if (namerPopover) {
        namerPopover->onClosed = nullptr;
        delete namerPopover.data();
    }
    // The menu's parent is the host's overlay, so it would not go with this flow by itself. The
    // pointer is null if the menu has already been deleted, and deleting null does nothing.
    delete shownMenu.data();
}

std::unique_ptr<QMenu> SavedSearchFlow::savedSearchesMenu() {
    auto menu = std::make_unique<QMenu>("Search");
    // QMenu shows no tool tips by default; without this the query behind each saved name would
    // stay hidden.
    menu->setToolTipsVisible(true);
    menu->addAction("Saved Searches")->setEnabled(false);
    if (savedSearches.empty()) menu->addAction("No saved searches")->setEnabled(false);
    for (const SavedSearch& saved : savedSearches) {
        QAction* open = menu->addAction(menuTitle(saved.name));
        // The item keeps the id, not a position or a pointer, because savedSearches may be
        // replaced while the menu is open.
        open->setData(QVariant::fromValue(qint64(saved.id.raw)));
        open->setToolTip(QString::fromStdString(saved.query));
        QObject::connect(open, &QAction::triggered, &receiver_, [this, open] { openSavedSearch(*open); });
    }
    QObject::connect(menu->addAction("Save Search…"), &QAction::triggered, &receiver_, [this] { saveSearch(); });
    if (!savedSearches.empty()) {
        QMenu* edit = menu->addMenu("Edit Saved Searches");
        for (const SavedSearch& saved : savedSearches) {
            QMenu* one = edit->addMenu(menuTitle(saved.name));
            QAction* rename = one->addAction("Rename…");
            QAction* remove = one->addAction("Delete");
            for (QAction* item : {rename, remove}) item->setData(QVariant::fromValue(qint64(saved.id.raw)));
            QObject::connect(rename, &QAction::triggered, &receiver_, [this, rename] { renameSavedSearch(*rename); });
            QObject::connect(remove, &QAction::triggered, &receiver_, [this, remove] { deleteSavedSearch(*remove); });
        }
    }
    const QStringList recent = recentQueries();
    if (!recent.isEmpty()) {
        menu->addSeparator();
        menu->addAction("Recent Searches")->setEnabled(false);
        for (const QString& text : recent) {
            QAction* open = menu->addAction(QString(text).replace('&', "&&"));
            // The data keeps the text as typed while the label doubles its ampersands: "Q&A" is
            // labelled "Q&&A" but still runs as "Q&A".
            open->setData(text);
            QObject::connect(open, &QAction::triggered, &receiver_, [this, open] { openRecentSearch(*open); });
        }
    }
    return menu;
}

void SavedSearchFlow::popUpSavedSearches() {
    delete shownMenu.data();
    QMenu* menu = savedSearchesMenu().release();
    // The window flags are passed on because setParent with the parent alone would drop the pop-up
    // flag and turn the menu into an ordinary child widget.
    menu->setParent(&host_.overlayParent(), menu->windowFlags());
    // Gone once closed; an item's action has run by then.
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    shownMenu = menu;
    menu->popup(queryField_.mapToGlobal(QPoint(0, queryField_.height() + 4)));
}

std::optional<SavedSearch> SavedSearchFlow::savedSearchMatchingQuery() const {
    const QString query = trimmedBlanks(queryField_.text());
    if (query.isEmpty()) return std::nullopt;
    // Both sides are trimmed but the comparison minds case: " dog run " finds a saved "dog run",
    // while "Dog run" does not. Where several saved searches share a query, the first in the list
    // wins.
    const auto found = std::ranges::find_if(savedSearches, [&](const SavedSearch& saved) {
        return trimmedBlanks(QString::fromStdString(saved.query)) == query;
    });
    if (found == savedSearches.end()) return std::nullopt;
    return *found;
}

void SavedSearchFlow::updateSavedChip() {
    for (Chip* chip : childrenOfType<Chip>(savedChip_, {}, Qt::FindDirectChildrenOnly)) {
        // deleteLater leaves the old chip alive until the event loop comes round; hiding it at
        // once keeps it off the screen and lets savedChipView pass over it.
        chip->hide();
        chip->deleteLater();
    }
    const std::optional<SavedSearch> saved = savedSearchMatchingQuery();
    if (!saved) return;
    auto* chip = new Chip(QString::fromStdString(saved->name), "bookmark.fill", false, Theme::accent(), false,
                          Theme::bodyFont(), &savedChip_);
    chip->setToolTip("Saved search");
    chip->onTap = [this] { popUpSavedSearches(); };
    if (savedChip_.layout() != nullptr) savedChip_.layout()->addWidget(chip);
    // A child added to a parent already on show stays hidden until shown, and savedChipView would
    // skip it too.
    chip->show();
}

void SavedSearchFlow::runStarting() { updateSavedChip(); }

Chip* SavedSearchFlow::savedChipView() const {
    for (Chip* chip : childrenOfType<Chip>(savedChip_, {}, Qt::FindDirectChildrenOnly))
        if (!chip->isHidden()) return chip;
    return nullptr;
}

void SavedSearchFlow::reloadSavedSearches() {
    studio_.call(
        receiver_, [](Studio& studio) { return tarnix::savedSearches(studio); },
        [this](std::vector<SavedSearch> list) {
            savedSearches = std::move(list);
            updateSavedChip();
        },
        [this](const QString&) {
            // A failed load empties the list rather than keeping old entries, so the menu then
            // reads "No saved searches" and the chip goes.
            savedSearches.clear();
            updateSavedChip();
        });
}

QStringList SavedSearchFlow::recentQueries() { return userDefaults()->value(recentKey).toStringList(); }

void SavedSearchFlow::recordRecentQuery(const QString& text) {
    const QString query = trimmedBlanks(text);
    if (query.isEmpty()) return;
    QStringList list = recentQueries();
    // Removing before prepending moves a repeated query to the front instead of listing it twice:
    // recording "b" into a, b, c gives b, a, c. The cut to recentQueryLimit then drops the oldest.
    list.removeAll(query);
    list.prepend(query);
    userDefaults()->setValue(recentKey, list.mid(0, recentQueryLimit));
}

void SavedSearchFlow::saveSearch() {
    const QString query = trimmedBlanks(queryField_.text());
    if (query.isEmpty()) {
        showStatus("type a search to save");
        return;
    }
    const std::optional<SavedSearch> saved = savedSearchMatchingQuery();
    // A query that is already saved proposes its present name; otherwise the name starts as the
    // query's first 40 characters.
    const QString name = saved ? QString::fromStdString(saved->name) : firstCharacters(query, proposedNameLength);
    // The trimmed query is captured now, so editing the field while the pop-over is open does not
    // change what is stored. The answer is empty on success and carries the error sentence on
    // failure.
    presentNamer("Save Search", name, [this, query](const QString& typed, auto answer) {
        studio_.call(
            receiver_,
            [name = typed.toStdString(), query = query.toStdString()](Studio& studio) {
                return tarnix::saveSearch(studio, name, query);
            },
            [this, answer](const SavedSearch& stored) {
                showStatus("saved " + QString::fromStdString(stored.name));
                answer(std::nullopt);
            },
            [answer](const QString& sentence) { answer(sentence); });
    });
}

std::optional<SavedSearch> SavedSearchFlow::carried(const QAction& item) const {
    const QVariant data = item.data();
    // The type check tells saved items from recent ones. A recent query "12" is a string that
    // toLongLong would turn into 12, and so could be taken for the saved search with that id.
    if (data.typeId() != QMetaType::LongLong) return std::nullopt;
    const qint64 raw = data.toLongLong();
    const auto found = std::ranges::find_if(savedSearches, [&](const SavedSearch& s) { return s.id.raw == raw; });
    if (found == savedSearches.end()) return std::nullopt;
    return *found;
}

void SavedSearchFlow::renameSavedSearch(const QAction& item) {
    const std::optional<SavedSearch> saved = carried(item);
    if (!saved) return;
    presentNamer(
        "Rename Saved Search", QString::fromStdString(saved->name),
        [this, id = saved->id](const QString& typed, auto answer) {
            studio_.call(
                receiver_,
                [id, name = typed.toStdString()](Studio& studio) { tarnix::renameSavedSearch(studio, id, name); },
                [answer] { answer(std::nullopt); }, [answer](const QString& sentence) { answer(sentence); });
        });
}

void SavedSearchFlow::deleteSavedSearch(const QAction& item) {
    const std::optional<SavedSearch> saved = carried(item);
    if (!saved) return;
    studio_.call(
        receiver_, [id = saved->id](Studio& studio) { removeSavedSearch(studio, id); },
        [this, name = QString::fromStdString(saved->name)] { showStatus("deleted " + name); },
        [this](const QString& sentence) { showStatus(sentence); });
}

void SavedSearchFlow::openSavedSearch(const QAction& item) {
    if (const std::optional<SavedSearch> saved = carried(item)) runSavedSearch(QString::fromStdString(saved->query));
}

void SavedSearchFlow::openRecentSearch(const QAction& item) {
    if (item.data().typeId() == QMetaType::QString) runSavedSearch(item.data().toString());
}

void SavedSearchFlow::runSavedSearch(const QString& query) {
    queryField_.setText(query);
    host_.focusPanels();
    // The search and the selection wait for the next turn of the event loop, after the new text is
    // set and focusPanels has returned. With receiver_ as context, the call is dropped if
    // receiver_ is destroyed first.
    QTimer::singleShot(0, &receiver_, [this] {
        search_.runSearch(true);
        grid_.moveSelection(0);
    });
}

void SavedSearchFlow::presentNamer(const QString& heading, const QString& name, SavedSearchNamer::Commit commit) {
    // At most one naming pop-over is tracked; an earlier one is closed before its pointer is
    // overwritten.
    if (namerPopover) namerPopover->close();
    auto* named = new SavedSearchNamer(heading, name);
    named->onCommit = std::move(commit);
    auto* popover = new NamerPopover(named, &host_.overlayParent());
    // The callbacks hold a weak pointer, so one that runs after the pop-over has been deleted
    // finds null instead of a dangling address.
    const QPointer<NamerPopover> shown(popover);
    named->onDone = [shown] {
        if (shown) shown->close();
    };
    popover->onClosed = [this, shown] {
        // A pop-over that closes after another has taken its place must not clear the pointers to
        // the newer one.
        if (namerPopover == shown) {
            namerPopover.clear();
            namer.clear();
        }
        if (shown) shown->deleteLater();
        // After the pop-up's own hand-back of the keyboard, which would
        // otherwise win.
        QTimer::singleShot(0, &receiver_, [this] {
            queryField_.activateWindow();
            queryField_.textView->setFocus(Qt::PopupFocusReason);
            queryField_.resetScroll();
        });
    };
    namer = named;
    namerPopover = popover;
    popover->showUnder(queryField_);
}

void SavedSearchFlow::showStatus(const QString& text) {
    // Held for no time: the next search answer clears it.
    search_.showStatus(text, 0);
}

} // namespace tarnix
