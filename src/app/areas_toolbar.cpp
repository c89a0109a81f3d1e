/*
 * Builds the main window's toolbar and keeps it in step with the areas view. The constructor makes
 * the items through makeItem, which wires them to the areas view or to named actions and records
 * them by identifier; a change of area then shows or hides them through updateVisibility. Clicks
 * go out to the views, and the views' browse, result unit and Make Stacks callbacks come back to
 * set segments, check marks and enabling. Segment and menu positions serve as indexes into the
 * shared arrays of areas, browse modes and result units, so labels must keep those arrays' order.
 */
#include "app/areas_toolbar.h"

#include <QAction>
#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QSizePolicy>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "app/keys/keymap_center.h"
#include "app/kit/responder_chain.h"
#include "app/kit/system_symbols.h"
#include "app/kit/theme.h"

namespace tarnix {

namespace {

QStringList areaLabels() {
    QStringList labels;
    for (Area area : allAreas) labels << title(area);
    return labels;
}
// A chosen segment's position is looked up in allBrowseModes and in updateToolTips' action names,
// so a label moved here has to move in both.
QStringList browseLabels() { return {"Results", "Day", "Groups", "People", "Words", "Best"}; }

QWidget* addSpace(QToolBar& toolbar, QSizePolicy::Policy policy) {
    auto* space = new QWidget(&toolbar);
    space->setSizePolicy(policy, QSizePolicy::Preferred);
    toolbar.addWidget(space);
    return space;
}

// Keeps a toolbar's item at the toolbar's centre by the width of the space
// before it. Flexible spaces on both sides would centre it between the
// items beside it, which differ from area to area, and the area control
// would move under a pointer resting on it.
class Centring final : public QObject {
public:
    // The toolbar is the parent and deletes this object with itself. It watches three widgets,
    // because the right width depends on the toolbar's size, the space's position and the centred
    // item's size.
    Centring(QToolBar& toolbar, QWidget& space, QWidget& centred)
        : QObject(&toolbar), toolbar_(toolbar), space_(space), centred_(centred) {
        space.setFixedWidth(0);
        toolbar.installEventFilter(this);
        space.installEventFilter(this);
        centred.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        // The space moves when an item before it shows or hides, as the sidebar button does
        // between areas.
        if ((watched == &toolbar_ && type == QEvent::Resize) || (watched == &space_ && type == QEvent::Move) ||
            (watched == &centred_ && type == QEvent::Resize))
            recentre();
        // The widgets still have to handle these events themselves, so none is swallowed.
        return false;
    }

private:
    // From where the space starts, which its own width does not move: the
    // item follows it after the layout's spacing.
    void recentre() {
        // In a toolbar 1000 wide with an item 252 wide, the item should start at 374; a space
        // starting at 40 with a spacing of 4 gets 374 - 40 - 4 = 330. A toolbar too narrow for
        // that gives a negative number, which becomes 0.
        const int width =
            std::max(0, (toolbar_.width() - centred_.width()) / 2 - space_.x() - toolbar_.layout()->spacing());
        // A fixed width is also the minimum width, so this compares with the last width set.
        // Setting it only on a change keeps the resulting layout from setting off another round.
        if (width != space_.minimumWidth()) space_.setFixedWidth(width);
    }

    QToolBar& toolbar_;
    QWidget& space_;
    QWidget& centred_;
};

// Desktops lend no icon theme to count on: the toolbar's symbols are the
// application's own, in the text colour.
QIcon toolbarSymbol(std::string_view name) { return QIcon(systemSymbol(name, 16, Theme::text().resolve())); }

// The value's position in the array, or the array's size when the value is not in it.
template <typename Case, std::size_t count>
int indexOf(const std::array<Case, count>& cases, Case value) {
    return int(std::find(cases.begin(), cases.end(), value) - cases.begin());
}

} // namespace

// The sidebar button is not listed: the constructor makes it first, ahead of the space that
// centres the area control.
const std::vector<std::string>& AreasToolbar::defaultIdentifiers() {
    static const std::vector<std::string> identifiers{"tarnix.areas",  "tarnix.browse", "tarnix.add",
                                                      "tarnix.search", "tarnix.export", "tarnix.makeStacks"};
    return identifiers;
}

AreasToolbar::AreasToolbar(AreasViewController& shown) : toolbar(new QToolBar("TarnixAreas")), areas(&shown) {
    // AreasViewController looks the toolbar up by this object name to find the search field, so
    // the two must match.
    toolbar->setObjectName("TarnixAreas");
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The order of these calls is the order on screen: sidebar button, centring space, area
    // control, then a space that takes the spare width and pushes the remaining items to the far
    // end.
    makeItem("toggleSidebar");
    QWidget* leading = addSpace(*toolbar, QSizePolicy::Fixed);
    for (const std::string& identifier : defaultIdentifiers()) {
        makeItem(identifier);
        if (identifier == "tarnix.areas") addSpace(*toolbar, QSizePolicy::Expanding);
    }
    // Needs the loop to have run, since makeItem sets segments there; updateToolTips likewise uses
    // both segmented controls without a null check.
    new Centring(*toolbar, *leading, *segments);
    updateToolTips();
    KeymapCenter::shared().didChange.listen(*toolbar, [this] { updateToolTips(); });
    // The captured pointer turns null when the toolbar is deleted, which takes its controls and
    // actions with it; the callbacks then do nothing. The two below are guarded in the same way.
    shown.main.setOnBrowseChanged([this, owner = QPointer<QToolBar>(toolbar)](Browse browse) {
        if (owner) browseChanged(browse);
    });
    shown.main.setOnResultUnitChanged([this, owner = QPointer<QToolBar>(toolbar)](ResultUnit unit) {
        if (owner) resultUnitChanged(unit);
    });
    shown.main.setOnMakeStacksPossible([this, owner = QPointer<QToolBar>(toolbar)](bool possible) {
        if (owner) items.at("tarnix.makeStacks")->setEnabled(possible);
    });
}

void AreasToolbar::updateToolTips() {
    const KeymapCenter& keys = KeymapCenter::shared();
    // With "2" as the chord text, the title "Cull" becomes "Cull (2)"; an action with no chord
    // shows the bare title.
    const auto tip = [&](const QString& title, std::string_view action) {
        const QString chords = keys.keysText(action);
        return chords.isEmpty() ? title : title + " (" + chords + ")";
    };
    // Indexed by the enum's value, as the segments are here, while makeItem lays the segments out
    // in allAreas order. The enum, allAreas and these names must therefore agree in order.
    constexpr std::array<std::string_view, 3> areaActions{"area.library", "area.cull", "area.story"};
    for (Area area : allAreas)
        segments->segment(int(area)).setToolTip(tip(title(area), areaActions[std::size_t(area)]));
    constexpr std::array<std::string_view, 6> browseActions{"browse.results", "browse.day",   "browse.groups",
                                                            "browse.people",  "browse.words", "browse.best"};
    for (std::size_t index = 0; index < browseActions.size(); ++index)
        browseControl->segment(int(index)).setToolTip(tip(browseLabels()[qsizetype(index)], browseActions[index]));
}

// Cull stands in once the areas view is gone, so callers need no check of their own.
Area AreasToolbar::shownArea() const { return areas ? areas->area() : Area::cull; }

// Makes one item, wires it and files it under its identifier. An identifier that matches no branch
// leaves item null and adds nothing. The handlers check areas when they run, because the toolbar
// may outlive that view.
void AreasToolbar::makeItem(const std::string& identifier) {
    QAction* item = nullptr;
    if (identifier == "tarnix.areas") {
        segments = new SegmentedControl(areaLabels(), 84, toolbar);
        segments->setAccessibleName("Area");
        segments->setSelectedSegment(indexOf(allAreas, shownArea()));
        segments->onChosen = [this](int index) {
            if (index >= 0 && index < int(allAreas.size()) && areas) areas->setArea(allAreas[std::size_t(index)]);
        };
        item = toolbar->addWidget(segments);
    } else if (identifier == "tarnix.browse") {
        browseControl = new SegmentedControl(browseLabels(), 0, toolbar);
        browseControl->setAccessibleName("Show");
        browseControl->setSelectedSegment(areas ? indexOf(allBrowseModes, areas->main.browse()) : 0);
        browseControl->onChosen = [this](int index) {
            if (index >= 0 && index < int(allBrowseModes.size()) && areas)
                areas->main.setBrowse(allBrowseModes[std::size_t(index)]);
        };
        unitMenu = new QMenu(browseControl);
        // The tag is the unit's index in allResultUnits: it picks the unit on a click and decides
        // the check mark in resultUnitChanged.
        for (const auto& [title, tag] : {std::pair{"Moments", 0}, std::pair{"Whole Clips", 1}}) {
            QAction* unit = unitMenu->addAction(title);
            unit->setData(tag);
            unit->setCheckable(true);
            QObject::connect(unit, &QAction::triggered, [this, tag = tag] {
                if (!areas) return;
                areas->main.setResultUnit(allResultUnits[std::size_t(tag)]);
                // A result unit only shows in the results, so choosing one from another browse
                // mode goes there too, after the unit is set.
                if (areas->main.browse() != Browse::results) areas->main.setBrowse(Browse::results);
            });
        }
        // Segment 0 is "Results", the mode the units belong to.
        browseControl->setMenu(0, unitMenu);
        // Sets the first check marks; it has to come after unitMenu is assigned, as
        // resultUnitChanged returns early without a menu.
        resultUnitChanged(areas ? areas->main.resultUnit() : ResultUnit::moments);
        item = toolbar->addWidget(browseControl);
    } else if (identifier == "tarnix.add") {
        auto* button = new QToolButton(toolbar);
        button->setIcon(toolbarSymbol("plus"));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setText("Add");
        button->setAccessibleName("Add");
        button->setToolTip("Add Media or an Archive");
        // The button has no action of its own, so a press opens the menu at once.
        button->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(button);
        // Sent by name through the responder chain, so the toolbar needs no reference to whatever
        // answers it.
        QObject::connect(menu->addAction("Add Media…"), &QAction::triggered,
                         [] { ResponderChain::sendAction("addMedia"); });
        QObject::connect(menu->addAction("Add Archive…"), &QAction::triggered,
                         [] { ResponderChain::sendAction("addArchive"); });
        button->setMenu(menu);
        item = toolbar->addWidget(button);
    } else if (identifier == "tarnix.search") {
        auto* field = new QLineEdit(toolbar);
        field->setPlaceholderText("Search projects");
        field->setAccessibleName("Search");
        field->setClearButtonEnabled(true);
        field->setMaximumWidth(220);
        // The signal also comes when the clear button empties the field, so the filter is then
        // given empty text.
        QObject::connect(field, &QLineEdit::textChanged, field, [this](const QString& text) {
            if (areas) areas->library.filterProjects(text);
        });
        item = toolbar->addWidget(field);
    } else if (identifier == "toggleSidebar") {
        // The library's sidebar shows and hides from the toolbar's start.
        item = toolbar->addAction(toolbarSymbol("sidebar.left"), "Toggle Sidebar");
        QObject::connect(item, &QAction::triggered, toolbar, [this] {
            if (areas) areas->library.setSidebarCollapsed(!areas->library.sidebarCollapsed());
        });
    } else if (identifier == "tarnix.export") {
        item = toolbar->addAction("Export…");
        QObject::connect(item, &QAction::triggered, [] { ResponderChain::sendAction("exportStack"); });
    } else if (identifier == "tarnix.makeStacks") {
        // Enabled only while the coverage sheet has an included moment,
        // which the story area has none of before the sheet comes.
        item = toolbar->addAction("Make Stacks");
        item->setEnabled(false);
        QObject::connect(item, &QAction::triggered, toolbar, [this] {
            if (areas) areas->main.makeStacks();
        });
    }
    if (item == nullptr) return;
    // The search field is found again by this name from AreasViewController, through the action
    // and not the widget.
    item->setObjectName(QString::fromStdString(identifier));
    items[identifier] = item;
    // Applied at once, so that an item made for another area does not appear before the first
    // change of area.
    updateVisibility(shownArea(), identifier, *item);
}

// Works on the action, because a toolbar shows and hides an embedded widget through its action and
// not through the widget itself. The area control matches no branch and so stays visible in all
// areas.
void AreasToolbar::updateVisibility(Area area, const std::string& identifier, QAction& item) {
    if (identifier == "tarnix.add" || identifier == "tarnix.search" || identifier == "toggleSidebar")
        item.setVisible(area == Area::library);
    else if (identifier == "tarnix.browse")
        item.setVisible(area == Area::cull);
    else if (identifier == "tarnix.export" || identifier == "tarnix.makeStacks")
        item.setVisible(area == Area::story);
}

void AreasToolbar::areaChanged(Area area) {
    if (segments != nullptr) segments->setSelectedSegment(indexOf(allAreas, area));
    for (auto& [identifier, item] : items) updateVisibility(area, identifier, *item);
}

void AreasToolbar::browseChanged(Browse browse) {
    if (browseControl != nullptr) browseControl->setSelectedSegment(std::max(0, indexOf(allBrowseModes, browse)));
    for (auto& [identifier, item] : items) updateVisibility(shownArea(), identifier, *item);
}

// With the unit at index 1 of allResultUnits, "Whole Clips" (tag 1) is checked and "Moments" (tag
// 0) is unchecked.
void AreasToolbar::resultUnitChanged(ResultUnit unit) {
    if (unitMenu == nullptr) return;
    for (QAction* item : unitMenu->actions()) item->setChecked(item->data().toInt() == indexOf(allResultUnits, unit));
}

} // namespace tarnix
