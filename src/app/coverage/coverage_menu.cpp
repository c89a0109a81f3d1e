/*
 * Fills the context menu of the sheet's moment rows. RowsMenu gathers the rows' keys and moments
 * once, and the add functions build items whose callbacks carry copies of them, so a choice acts
 * on what was there when the menu was filled. Each callback holds the view through a QPointer and
 * does nothing once the view is gone or, where it calls one of the view's actions, while that
 * action is not set. Check marks are worked out during filling only and do not follow later
 * changes.
 */
#include "app/coverage/coverage_menu.h"

#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <algorithm>
#include <array>
#include <functional>

#include "app/coverage/coverage_view.h"
#include "app/kit/block_action.h"
#include "app/kit/theme.h"

namespace tarnix {

namespace {

// A limit that is not listed, such as 5, leaves all the entries unchecked.
constexpr std::array<std::int64_t, 7> selectCounts{1, 2, 3, 4, 6, 8, 12};

enum class State { off, on, mixed };

// On when every row has the value, mixed when some do, off when none.
template <class Has>
State stateOf(const std::vector<MomentCoverage>& rows, Has has) {
    // With three rows, two matches give mixed and three give on. The zero test comes first, so an
    // empty list is off and not on.
    const auto count = std::count_if(rows.begin(), rows.end(), has);
    if (count == 0) return State::off;
    return count == static_cast<std::ptrdiff_t>(rows.size()) ? State::on : State::mixed;
}

// QAction has no mixed state: the dash stands for it.
const QIcon& dashIcon() {
    // Made on the first call, since a QPixmap needs the application to exist, and kept from then
    // on with the text colour resolved at that moment.
    static const QIcon icon = [] {
        QPixmap dash(16, 16);
        dash.fill(Qt::transparent);
        QPainter painter(&dash);
        painter.setPen(QPen(Theme::text().resolve(), 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(4, 8), QPointF(12, 8));
        return QIcon(dash);
    }();
    return icon;
}

// The item is returned so that the caller can still give it a check state or disable it.
QAction* addItem(QMenu& menu, const QString& title, std::function<void()> run) {
    QAction* item = menu.addAction(title);
    new BlockAction(*item, std::move(run));
    return item;
}

void showState(QAction& item, State state) {
    // Qt flips the mark of a checkable item when it is chosen. The callbacks never read that mark:
    // they set a fixed value or toggle by key.
    item.setCheckable(true);
    item.setChecked(state == State::on);
    item.setProperty("mixed", state == State::mixed);
    if (state == State::mixed) item.setIcon(dashIcon());
}

// The rows a menu acts on, and the view their choices go to.
struct RowsMenu {
    // The rows are held by reference and serve only while the menu is filled. Anything a callback
    // needs later has to be copied from keys or moments.
    QPointer<CoverageView> view;
    const std::vector<MomentCoverage>& rows;
    std::vector<std::string> keys;
    std::vector<Moment> moments;

    // Both lists follow the order of the rows, so front() is the one row when there is just one.
    RowsMenu(CoverageView& view, const std::vector<MomentCoverage>& rows) : view(&view), rows(rows) {
        for (const MomentCoverage& row : rows) {
            keys.push_back(row.moment.key);
            moments.push_back(row.moment);
        }
    }

    // Every setting goes to all rows at once, in one call.
    std::function<void()> setAll(std::function<void(Moment&)> change) const {
        // The captured moments stay untouched and a fresh copy is changed, so the other settings
        // go out as they were when the menu was filled. For rows with limits 2 and 4, choosing 6
        // sends both moments in one list, each with limit 6.
        return [self = view, moments = moments, change] {
            if (!self || !self->actions.onSetMoments) return;
            std::vector<Moment> changed = moments;
            for (Moment& moment : changed) change(moment);
            self->actions.onSetMoments(changed);
        };
    }

    // The mark comes from asking each row with has, while choosing writes to the moments through
    // change. The two must speak of the same setting, or the mark tells something else than the
    // choice does.
    template <class Has>
    void addChoice(QMenu& menu, const QString& title, std::function<void(Moment&)> change, Has has) const {
        showState(*addItem(menu, title, setAll(std::move(change))), stateOf(rows, has));
    }
};

void addRowActions(QMenu& menu, const RowsMenu& chosen) {
    const QPointer<CoverageView> self = chosen.view;
    const std::size_t count = chosen.rows.size();
    // The callback takes a single moment, so the item is there for one row only.
    if (count == 1)
        addItem(menu, QStringLiteral("Show Shots in Cull"), [self, moment = chosen.moments.front()] {
            if (self && self->actions.onShowInCull) self->actions.onShowInCull(moment);
        });
    QAction* include = addItem(menu, QStringLiteral("Include in Make Stacks"), [self, keys = chosen.keys] {
        if (self) self->toggleMoments(keys);
    });
    // The view is used unchecked here because this predicate runs at once, while the caller's
    // reference is still good. The callbacks above and below run later and have to check.
    showState(*include, stateOf(chosen.rows, [&](const MomentCoverage& row) {
        return !self->state.unchecked.contains(row.moment.key);
    }));
    QAction* make = addItem(
        menu, count == 1 ? QStringLiteral("Make Stacks From This Row") : QStringLiteral("Make Stacks From These Rows"),
        [self, keys = chosen.keys] {
            if (self && self->actions.onMakeStacks) self->actions.onMakeStacks(keys);
        });
    // One row with picks is enough. Of two rows where one has none, the item is enabled and the
    // keys of both are sent.
    make->setEnabled(std::any_of(chosen.rows.begin(), chosen.rows.end(),
                                 [](const MomentCoverage& row) { return !row.picks.empty(); }));
}

void addSelectsMenu(QMenu& menu, const RowsMenu& chosen) {
    QMenu* selects = menu.addMenu(QStringLiteral("Selects Each"));
    selects->setTitle(QStringLiteral("Selects Each"));
    selects->setObjectName(QStringLiteral("Selects"));
    // The limit is captured by value, since the callbacks run after the loop has ended.
    for (std::int64_t limit : selectCounts)
        chosen.addChoice(
            *selects, QString::number(limit), [limit](Moment& moment) { moment.policy.limit = limit; },
            [limit](const MomentCoverage& row) { return row.moment.policy.limit == limit; });
}

void addPartsMenu(QMenu& menu, const RowsMenu& chosen, const std::vector<Chapter>& chapters) {
    QMenu* parts = menu.addMenu(QStringLiteral("Part of the Day"));
    parts->setObjectName(QStringLiteral("Part of the Day"));
    // These marks go by the chapter of the row, the last choice's by the chapter set on the moment
    // itself. A row can therefore be marked under a chapter and under the last choice at once,
    // when its moment has no chapter of its own.
    for (const Chapter& chapter : chapters)
        chosen.addChoice(
            *parts, QString::fromStdString(chapter.name), [key = chapter.key](Moment& moment) { moment.chapter = key; },
            [&](const MomentCoverage& row) { return row.chapter == chapter.key; });
    if (!chapters.empty()) parts->addSeparator();
    chosen.addChoice(
        *parts, QStringLiteral("Where Its Footage Is"), [](Moment& moment) { moment.chapter.reset(); },
        [](const MomentCoverage& row) { return !row.moment.chapter; });
}

// Serves takes and angles alike: the member pointer says which field of the policy is read for the
// mark and written by the choice.
void addPicksMenu(QMenu& menu, const RowsMenu& chosen, const QString& title, const QString& best, const QString& all,
                  MomentPolicy::Pick MomentPolicy::*field) {
    QMenu* submenu = menu.addMenu(title);
    submenu->setObjectName(title);
    for (const auto& [name, pick] :
         {std::pair{best, MomentPolicy::Pick::best}, std::pair{all, MomentPolicy::Pick::all}})
        chosen.addChoice(
            *submenu, name, [field, pick = pick](Moment& moment) { moment.policy.*field = pick; },
            [field, pick = pick](const MomentCoverage& row) { return row.moment.policy.*field == pick; });
}

void addListActions(QMenu& menu, const RowsMenu& chosen) {
    const QPointer<CoverageView> self = chosen.view;
    addItem(menu, QStringLiteral("Edit as List"), [self] {
        if (self && self->actions.onEditList) self->actions.onEditList();
    });
    menu.addSeparator();
    // Several moments go out in one call with the whole list, not in one call each.
    if (chosen.rows.size() == 1)
        addItem(menu, QStringLiteral("Remove Moment"), [self, moment = chosen.moments.front()] {
            if (self && self->actions.onRemoveMoment) self->actions.onRemoveMoment(moment);
        });
    else
        addItem(menu, QStringLiteral("Remove %1 Moments").arg(chosen.rows.size()), [self, moments = chosen.moments] {
            if (self && self->actions.onRemoveMoments) self->actions.onRemoveMoments(moments);
        });
}

} // namespace

void fillCoverageRowMenu(QMenu& menu, const std::vector<MomentCoverage>& rows, const std::vector<Chapter>& chapters,
                         CoverageView& view) {
    // Without this return an empty list would still get its submenus and an item to remove 0
    // moments.
    if (rows.empty()) return;
    // This object ends with the function while the menu's items live on, which is why the
    // callbacks must not refer to it.
    const RowsMenu chosen(view, rows);
    addRowActions(menu, chosen);
    menu.addSeparator();
    addSelectsMenu(menu, chosen);
    addPartsMenu(menu, chosen, chapters);
    addPicksMenu(menu, chosen, QStringLiteral("Takes"), QStringLiteral("Best Take"), QStringLiteral("Every Take"),
                 &MomentPolicy::takes);
    addPicksMenu(menu, chosen, QStringLiteral("Angles"), QStringLiteral("Best Angle"), QStringLiteral("Every Angle"),
                 &MomentPolicy::angles);
    menu.addSeparator();
    addListActions(menu, chosen);
}

} // namespace tarnix
