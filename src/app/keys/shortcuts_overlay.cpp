/*
 * Draws the keyboard map as a dimmed layer with a centred panel of shortcut columns. groups()
 * joins the keymap's bound actions with a few fixed rows, and reload() spreads the result over the
 * columns, writes the header texts and has placePanel measure it all. The panel is in no layout of
 * the overlay, so both reload() and each resize place it by hand. A later change of keymap shows
 * only after another reload().
 */
#include "app/keys/shortcuts_overlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "app/keys/bound_chord.h"
#include "app/keys/keymap_center.h"
#include "app/kit/elided_label.h"
#include "app/kit/style_colours.h"
#include "app/kit/theme.h"

namespace tarnix {

namespace {

// These insets and the header gap serve twice, in the panel's layout and in placePanel's sums, so
// both must use the same values.
constexpr int panelInsetX = 26;
constexpr int panelInsetY = 22;
constexpr int headerGap = 18;

// One inner list per column, its groups from top to bottom. The titles must equal the names in
// KeyAction::groups(): a group not listed here is not shown, and a title without a group is passed
// over.
const std::vector<std::vector<QString>>& columnLayout() {
    static const std::vector<std::vector<QString>> layout{{"Find", "Mark"}, {"Watch"}, {"Keep", "Arrange"}, {"Window"}};
    return layout;
}

// Rows every keymap has: what the query field and the stack lanes do with
// keys and clicks of their own.
const std::vector<std::pair<QString, ShortcutsOverlay::Entry>>& fixedEntries() {
    // The first string is the title of the group that takes the row; groups() compares it exactly.
    static const std::vector<std::pair<QString, ShortcutsOverlay::Entry>> rows{
        {"Find", {"Return", "Run the search"}},
        {"Find", {"Esc  Down", "Leave the field for the results"}},
        {"Arrange", {"Shift+click", "Select a run of selects"}},
        {"Arrange", {"Ctrl+click", "Add or drop one select"}},
        {"Arrange", {"drag", "Move the selection, within a lane or into another"}},
    };
    return rows;
}

QFont digits(double points, QFont::Weight weight) {
    QFont font = Theme::digitsFont();
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

} // namespace

ShortcutsOverlay::ShortcutsOverlay() {
    // The overlay never takes the keyboard focus, by click or by Tab.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoMousePropagation);
    presetName_ = themedLabel({}, Theme::smallFont(), Theme::tertiary());

    auto* title = themedLabel("Keyboard", Theme::largeTitleFont(), Theme::text());
    hint_ = themedLabel({}, Theme::smallFont(), Theme::tertiary());

    header_ = new QWidget;
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    headerRow->addWidget(title, 0, Qt::AlignBottom);
    headerRow->addWidget(presetName_, 0, Qt::AlignBottom);
    headerRow->addStretch(1);
    headerRow->addWidget(hint_, 0, Qt::AlignBottom);

    panel_ = new QWidget(this);
    applySurface(*panel_, Theme::panel(), Theme::border(), 6);

    content_ = new QWidget;
    columns_ = new QHBoxLayout(content_);
    columns_->setContentsMargins(0, 0, 0, 0);
    columns_->setSpacing(28);

    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setWidget(content_);
    // The columns paint the panel's own fill: a see-through layer there let
    // the window's widgets repaint over the map.
    for (QWidget* layer : {static_cast<QWidget*>(scroll_), scroll_->viewport(), content_}) {
        QPalette fill = layer->palette();
        fill.setColor(QPalette::Window, Theme::panel().resolve());
        layer->setPalette(fill);
        layer->setAutoFillBackground(true);
    }

    auto* stack = new QVBoxLayout(panel_);
    stack->setContentsMargins(panelInsetX, panelInsetY, panelInsetX, panelInsetY);
    stack->setSpacing(headerGap);
    stack->addWidget(header_);
    stack->addWidget(scroll_, 1);

    hide();
    // Comes last, as it fills the columns and labels made above and then measures them.
    reload();
}

std::vector<ShortcutsOverlay::Group> ShortcutsOverlay::groups() {
    const KeymapCenter& center = KeymapCenter::shared();
    std::vector<Group> made;
    for (const std::string& name : KeyAction::groups()) {
        const QString title = QString::fromStdString(name);
        Group group{title, {}};
        for (const KeyAction& action : KeyAction::all()) {
            if (action.group != name) continue;
            const QString keys = center.keysText(action.id);
            if (keys.isEmpty()) continue;
            group.entries.push_back({keys, center.titleWithStep(action)});
        }
        // Fixed rows follow the bound actions of their group and show even when none of those has
        // a key.
        for (const auto& [owner, entry] : fixedEntries())
            if (owner == title) group.entries.push_back(entry);
        made.push_back(std::move(group));
    }
    return made;
}

void ShortcutsOverlay::reload() {
    std::map<QString, Group> byTitle;
    for (Group& group : groups()) byTitle.emplace(group.title, std::move(group));
    // takeAt gives up the layout item, and deleting that does not delete the column it holds, so
    // the column is disposed of separately. It is hidden at once because deleteLater waits for the
    // event loop.
    while (QLayoutItem* item = columns_->takeAt(0)) {
        if (QWidget* column = item->widget()) {
            column->hide();
            column->deleteLater();
        }
        delete item;
    }
    for (const std::vector<QString>& titles : columnLayout()) {
        auto* column = new QWidget;
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(22);
        for (const QString& title : titles)
            if (const auto found = byTitle.find(title); found != byTitle.end())
                stack->addWidget(groupView(found->second));
        stack->addStretch(1);
        // Equal stretch gives the columns equal widths, which placePanel counts on; a short column
        // stays at the top.
        columns_->addWidget(column, 1, Qt::AlignTop);
    }
    // Unbound, the map still closes with Esc: "Esc or Esc to close".
    const std::optional<KeyChord> chord = boundChord("shortcuts.show", KeyContext::any);
    hint_->setText((chord ? chord->displayText() : QString("Esc")) + " or Esc to close");
    presetName_->setText(
        QString::fromStdString(KeymapCenter::shared().presetName(KeymapCenter::shared().keymap().presetID)));
    // Needs the new columns and header texts in place, because it measures both.
    placePanel();
    scroll_->verticalScrollBar()->setValue(0);
}

QWidget* ShortcutsOverlay::groupView(const Group& group) const {
    auto* view = new QWidget;
    auto* stack = new QVBoxLayout(view);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(7);
    stack->addWidget(themedLabel(group.title, digits(11, QFont::DemiBold), Theme::accent()));
    // The layout's spacing of 7 applies as well, so 4 more puts the first row 11 below the
    // heading.
    stack->addSpacing(11 - 7);
    for (const Entry& entry : group.entries) stack->addWidget(entryRow(entry));
    return view;
}

QWidget* ShortcutsOverlay::entryRow(const Entry& entry) const {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    QLabel* keys = themedLabel(entry.keys, digits(12, QFont::Normal), Theme::text());
    keys->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Short keys share a width of 64 and, aligned right, end at the same edge. Keys that need 90
    // get 90, so they are not cut off.
    keys->setMinimumWidth(std::max(64, keys->sizeHint().width()));
    keys->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The description gives way first when a column is narrow, ending in
    // an ellipsis; its tool tip keeps the whole text.
    auto* what = new ElidedLabel(entry.what, Qt::ElideRight);
    what->setFont(Theme::bodyFont());
    QPalette palette = what->palette();
    palette.setColor(QPalette::WindowText, Theme::secondary().resolve());
    what->setPalette(palette);
    what->setMinimumWidth(40);
    line->addWidget(keys);
    line->addWidget(what);
    // A row shorter than its column keeps to the column's leading edge, its
    // description right after its keys: room left over goes after it, not
    // around it.
    line->addStretch(1);
    return row;
}

void ShortcutsOverlay::placePanel() {
    content_->adjustSize();
    const QSize wanted = content_->sizeHint();
    // The columns share the width equally, so the map wants every column
    // as wide as its widest.
    int widestColumn = 0;
    for (int i = 0; i < columns_->count(); ++i)
        widestColumn = std::max(widestColumn, columns_->itemAt(i)->sizeHint().width());
    // Four columns with a widest of 200 want 4 * 200 + 3 * 28 = 884, even if the others are
    // narrower.
    const int wantedWidth = columns_->count() * widestColumn + std::max(0, columns_->count() - 1) * columns_->spacing();
    // Before the overlay has a real size the difference can be negative, hence the floor of 0.
    const int maxWidth = std::max(0, width() - 80);
    const int maxHeight = std::max(0, height() - 60);
    // For the 884 above this is 884 + 52 + 16 = 952. An overlay 1000 wide allows 920, so the panel
    // gets 920, its content 868, and 40 stay free on each side.
    const int panelWidth = std::min(wantedWidth + 2 * panelInsetX + 16, maxWidth);
    const int innerWidth = panelWidth - 2 * panelInsetX;
    // Uses the height at the final width when the layout's height depends on it, else the plain
    // hint.
    const int contentHeight = content_->hasHeightForWidth() ? content_->heightForWidth(innerWidth) : wanted.height();
    // A header of 30 and content of 500 want 30 + 18 + 500 + 44 = 592. In an overlay 600 high the
    // limit is 540; the header keeps its height and the columns scroll in the rest.
    const int panelHeight =
        std::min(header_->sizeHint().height() + headerGap + contentHeight + 2 * panelInsetY, maxHeight);
    panel_->setGeometry((width() - panelWidth) / 2, (height() - panelHeight) / 2, panelWidth, panelHeight);
}

void ShortcutsOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor dim = QColor::fromRgbF(0.04f, 0.04f, 0.04f);
    // Nearly opaque, so the window shows through only faintly around the panel.
    dim.setAlphaF(0.94f);
    painter.fillRect(rect(), dim);
}

void ShortcutsOverlay::mousePressEvent(QMouseEvent* event) {
    // Plain widgets and labels pass a press on to their parent, so one on the panel's text arrives
    // here too and dismisses the map; a press that the scroll bar uses does not.
    event->accept();
    if (onDismiss) onDismiss();
}

void ShortcutsOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placePanel();
}

} // namespace tarnix
