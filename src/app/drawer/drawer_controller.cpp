/*
 * Builds the drawer's widgets, ties their callbacks to the drawer's methods and keeps its height.
 * The constructor makes the widgets, then loadView lays them out, wires them and fills them, in
 * that order. Taps, drags and key changes come in through the callbacks set in wireViews; the
 * methods behind them work on `state` and `heights` and pass previews, seeks and status texts to
 * the host. Sizes go through `heights`: applyExpanded and resize write the drawer's height there,
 * and invalidateLayout puts it on the widgets. Block pictures are pulled by the blocks view
 * through blockFrame, which answers from a cache before it asks for a thumbnail.
 */
#include "app/drawer/drawer_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/drawer/coverage_entry.h"
#include "app/drawer/drawer_grip.h"
#include "app/drawer/drawer_host.h"
#include "app/drawer/selects_filmstrip.h"
#include "app/drawer/stack_list.h"
#include "app/drawer/stack_progress_view.h"
#include "app/keys/keymap_center.h"
#include "app/kit/edge_fade_scroll_view.h"
#include "app/kit/segmented_control.h"
#include "app/kit/status_line.h"
#include "app/kit/theme.h"
#include "app/kit/user_defaults.h"
#include "app/link/studio_link.h"
#include "app/pieces/nle_drag.h"
#include "app/pieces/thumbnail_cache.h"

namespace tarnix {

namespace {

// Equals the default of Heights::drawer, which loadView applies before applyExpanded has ever run;
// change both together, or the strip changes height the first time the drawer shuts.
constexpr int closedHeight = 40;

QLabel* label(const QFont& font, const QColor& colour, QWidget* parent) {
    auto* made = new QLabel(parent);
    // A QLabel otherwise guesses whether its text is rich: a name with an HTML tag in it would be
    // rendered instead of shown as typed.
    made->setTextFormat(Qt::PlainText);
    made->setFont(font);
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText, colour);
    made->setPalette(palette);
    return made;
}

// A bold plus, drawn here while the bundled symbols have none.
QIcon plusSymbol(const QColor& tint) {
    // The pixmap has 20 by 20 pixels, which the painter addresses as 10 by 10 because the ratio is
    // set before it opens. The arms run from 1 to 9 and the round caps add half the pen, 0.9, so
    // the ink spans 0.1 to 9.9 and nothing is cut off.
    const qreal ratio = 2;
    QPixmap pixmap(QSize(10, 10) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's pixels are undefined until filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(tint, 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(5, 1), QPointF(5, 9));
    painter.drawLine(QPointF(1, 5), QPointF(9, 5));
    return QIcon(pixmap);
}

} // namespace

// The designated initialisers must keep the order of the fields in Views. strip, body, tableScroll
// and lanesColumn stay null until loadView and its builders make them, so nothing may use them
// before the call at the end. The widgets made here start as children of the drawer, which
// therefore owns them at once; layouts move them to other parents later.
DrawerController::DrawerController(StudioLink& studio, ThumbnailCache& thumbnails, DrawerHost& host, QWidget* parent)
    : QWidget(parent), views{.stripLabel = label(Theme::emphasisFont(), drawerTitleColor(), this),
                             .stripCount = label(Theme::digitsFont(), Theme::secondary().resolve(), this),
                             .trailingLabel = new StatusLine(this),
                             .filmstrip = new SelectsFilmstrip(this),
                             .titleLabel = label(Theme::titleFont(), drawerTitleColor(), this),
                             .modeControl = new SegmentedControl({"Equal", "Proportional"}, 0, this),
                             .exportButton = new QPushButton("Export", this),
                             .table = new StackListView(this),
                             .newStackButton = new QPushButton("New Stack", this),
                             .blocks = new StackBlocksView(this),
                             .progress = new StackProgressView(this),
                             .timeLabel = label(Theme::digitsFont(), Theme::secondary().resolve(), this),
                             .hints = label(Theme::smallDigitsFont(), Theme::tertiary().resolve(), this),
                             .grip = new DrawerGrip(this),
                             .coverage = new QWidget(this),
                             .coverageEntry = new CoverageEntry(this),
                             .targetField = new QLineEdit(this)},
      studio_(studio), thumbnails_(thumbnails), host_(host) {
    views.trailingLabel->setFont(Theme::smallDigitsFont());
    QPalette palette = views.trailingLabel->palette();
    palette.setColor(QPalette::WindowText, Theme::secondary().resolve());
    views.trailingLabel->setPalette(palette);
    // Segment 1 is Proportional. It is chosen before wireViews sets onChosen, so this cannot run
    // modeChanged on a drawer that has no layout yet.
    views.modeControl->setSelectedSegment(1);
    views.targetField->setPlaceholderText("Set target");
    loadView();
}

DrawerController::~DrawerController() {
    // The children go after this body: an editor closed or a selection
    // cleared on their way out must not reach a drawer half gone.
    views.table->cellDelegate->onEndEditing = nullptr;
    views.table->cellDelegate->onRename = nullptr;
    // Qt would cut these connections by itself only in ~QObject, after this class's members are
    // gone, so a late selectionChanged would run tableSelectionChanged on destroyed state.
    views.table->selectionModel()->disconnect(this);
    views.table->cellDelegate->disconnect(this);
}

// The order matters: the column builders need views.body as a parent, the wiring needs the widgets
// in place, and the refreshes at the end fill what was built. The drawer comes up shut, with its
// body hidden.
void DrawerController::loadView() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildStrip());

    views.body = new QWidget(this);
    auto* bodyStack = new QVBoxLayout(views.body);
    bodyStack->setContentsMargins(12, 12, 12, 12);
    bodyStack->setSpacing(12);
    bodyStack->addLayout(buildHeader(), 0);
    auto* content = new QHBoxLayout;
    content->setSpacing(20);
    content->addWidget(buildStacksColumn(), 0);
    content->addWidget(buildLanesColumn(), 1);
    // Coverage and the lanes column share one place with equal stretch; while one is hidden the
    // other takes the whole width beside the stacks.
    views.coverage->hide();
    content->addWidget(views.coverage, 1);
    bodyStack->addLayout(content, 1);
    root->addWidget(views.body, 1);
    views.body->hide();

    // The grip sits in no layout and overlaps the top of strip and body. Both were created after
    // it, and so lie above it until it is raised.
    views.grip->raise();
    keepKeyboardOffControls();
    setFixedHeight(heights.drawer);
    wireViews();
    wireBlockMoves();
    refreshHints();
    refreshChrome();
}

QWidget* DrawerController::buildStrip() {
    views.strip = new QWidget(this);
    auto* stripRow = stripRow_ = new QHBoxLayout(views.strip);
    // Margins of 9 above and below leave 22 of the shut drawer's 40 for the filmstrip and the
    // texts.
    stripRow->setContentsMargins(12, 9, 12, 9);
    stripRow->setSpacing(0);
    stripRow->addWidget(views.stripLabel, 0, Qt::AlignVCenter);
    stripRow->addSpacing(6);
    stripRow->addWidget(views.stripCount, 0, Qt::AlignVCenter);
    stripRow->addSpacing(12);
    stripRow->addWidget(views.filmstrip, 0, Qt::AlignVCenter);
    stripRow->addStretch(1);
    stripRow->addSpacing(8);
    stripRow->addWidget(views.trailingLabel, 1, Qt::AlignVCenter);
    views.trailingLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return views.strip;
}

// The layout is returned without a parent; addLayout in loadView gives it to the body, and only
// then do its widgets move there from the drawer.
QHBoxLayout* DrawerController::buildHeader() {
    auto* header = headerRow_ = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(views.titleLabel, 0, Qt::AlignVCenter);
    header->addStretch(1);
    views.modeControl->setFont(Theme::smallFont());
    header->addWidget(views.modeControl, 0, Qt::AlignVCenter);
    views.exportButton->setFont(Theme::emphasisFont());
    views.exportButton->setStyleSheet(QString("QPushButton { background: %1; color: white; border-radius: 5px;"
                                              " padding: 3px 12px; }")
                                          .arg(Theme::accent().resolve().name()));
    header->addWidget(views.exportButton, 0, Qt::AlignVCenter);
    return header;
}

QWidget* DrawerController::buildStacksColumn() {
    auto* leftColumn = new QWidget(views.body);
    leftColumn->setFixedWidth(260);
    auto* left = new QVBoxLayout(leftColumn);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(4);
    left->addWidget(views.coverageEntry);
    views.tableScroll = new EdgeFadeScrollView(leftColumn);
    views.tableScroll->setFrameShape(QFrame::NoFrame);
    views.tableScroll->setWidgetResizable(true);
    views.tableScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    views.tableScroll->setStyleSheet("QScrollArea { background: transparent; }");
    views.tableScroll->viewport()->setAutoFillBackground(false);
    auto* tableHolder = new QWidget;
    tableHolder->setAutoFillBackground(false);
    auto* holder = new QVBoxLayout(tableHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->setSpacing(0);
    holder->addWidget(views.table);
    // Takes the height a short list leaves over, so that the rows stay at the top.
    holder->addStretch(1);
    // The holder was made without a parent; from here on the scroll area owns it. Its layout has
    // to be in place before this call.
    views.tableScroll->setWidget(tableHolder);
    left->addWidget(views.tableScroll, 1);
    views.newStackButton->setFlat(true);
    views.newStackButton->setFont(Theme::bodyFont());
    views.newStackButton->setIcon(plusSymbol(Theme::secondary().resolve()));
    views.newStackButton->setStyleSheet(
        QString("QPushButton { color: %1; border: none; text-align: left; padding: 2px 4px; }")
            .arg(Theme::secondary().resolve().name()));
    left->addWidget(views.newStackButton, 0, Qt::AlignLeft);
    return leftColumn;
}

QWidget* DrawerController::buildLanesColumn() {
    views.lanesColumn = new QWidget(views.body);
    auto* lanes = new QVBoxLayout(views.lanesColumn);
    lanes->setContentsMargins(0, 0, 0, 0);
    lanes->setSpacing(8);
    // A starting height only: invalidateLayout applies heights.blocks again each time it runs.
    views.blocks->setFixedHeight(heights.blocks);
    lanes->addWidget(views.blocks);
    views.progress->setFixedHeight(20);
    lanes->addWidget(views.progress);
    auto* timeRow = new QHBoxLayout;
    timeRow->setSpacing(8);
    timeRow->addWidget(views.timeLabel, 0, Qt::AlignVCenter);
    views.targetField->setFixedWidth(110);
    views.targetField->setFrame(false);
    views.targetField->setFont(Theme::digitsFont());
    views.targetField->setStyleSheet(
        QString("QLineEdit { background: transparent; color: %1; }").arg(Theme::secondary().resolve().name()));
    QPalette placeholder = views.targetField->palette();
    placeholder.setColor(QPalette::PlaceholderText, Theme::tertiary().resolve());
    views.targetField->setPalette(placeholder);
    timeRow->addWidget(views.targetField, 0, Qt::AlignVCenter);
    timeRow->addStretch(1);
    timeRow->addWidget(views.hints, 0, Qt::AlignVCenter);
    lanes->addLayout(timeRow);
    lanes->addStretch(1);
    return views.lanesColumn;
}

void DrawerController::keepKeyboardOffControls() {
    // Clicks on these leave the keyboard where it is.
    for (QWidget* control :
         std::initializer_list<QWidget*>{views.modeControl, views.exportButton, views.newStackButton})
        control->setFocusPolicy(Qt::NoFocus);
    // The segments have focus policies of their own, so setting the control's alone would still
    // let a click on a segment take the keyboard.
    for (int segment = 0; segment < views.modeControl->segmentCount(); ++segment)
        views.modeControl->segment(segment).setFocusPolicy(Qt::NoFocus);
    // Typing needs the keyboard here, but only a click gives it: Tab passes the field by.
    views.targetField->setFocusPolicy(Qt::ClickFocus);
}

// The callbacks are kept by other objects, so those set directly on the views hold a QPointer and
// do nothing, or answer with none, once the drawer is gone. The ones made with connect name the
// drawer as receiver instead, and Qt drops them with it.
void DrawerController::wireViews() {
    const QPointer<DrawerController> self(this);
    views.filmstrip->onTap = [self] {
        if (self) self->host_.toggleExpanded();
    };
    views.coverageEntry->onTap = [self] {
        if (self) self->host_.openCoverage();
    };
    views.blocks->hooks.frameAt = [self](int lane, int index, double fraction) -> std::optional<QImage> {
        return self ? self->blockFrame(lane, index, fraction) : std::nullopt;
    };
    views.blocks->hooks.onSelect = [self](StackBlocksView::Position position, StackBlocksView::SelectMode selectMode) {
        if (self) self->selectInLane(position, selectMode);
    };
    views.blocks->hooks.onActivate = [self](StackBlocksView::Position position) {
        if (!self) return;
        // Selecting comes first, since the block may lie in another lane: the index for the
        // preview is read afterwards and so belongs to the block just activated.
        self->selectInLane(position, StackBlocksView::SelectMode::replace);
        self->previewFromSelection(self->state.selectedIndex().value_or(0), true);
    };
    // The position goes unused, as selectsMenu takes none. The menu passes to the caller, who owns
    // it.
    views.blocks->hooks.contextMenu = [self](StackBlocksView::Position) -> std::unique_ptr<QMenu> {
        return self ? self->selectsMenu() : nullptr;
    };
    views.blocks->hooks.dragOut =
        [self](const std::vector<StackBlocksView::Position>& positions) -> std::optional<DragItem> {
        return self ? self->dragItems(positions) : std::nullopt;
    };
    views.progress->onSeek = [self](double fraction) {
        if (self) self->seekProgress(fraction);
    };
    views.grip->onDrag = [self](double delta) {
        if (self) self->resize(delta);
    };
    views.modeControl->onChosen = [self](int segment) {
        if (self) self->modeChanged(segment);
    };
    connect(views.newStackButton, &QPushButton::clicked, this, [this] { newStack(); });
    views.table->onDoubleClick = [self](std::optional<int> row) {
        if (self) self->renameSelected(row);
    };
    views.table->cellDelegate->onRename = [self](const StackCell& cell, const QString& name) {
        if (self) self->commitRename(cell.stack, name);
    };
    connect(views.table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableSelectionChanged(); });
    KeymapCenter::shared().didChange.listen(*this, [this] { keymapChanged(); });
}

void DrawerController::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath glass;
    glass.addRoundedRect(QRectF(rect()), 16, 16);
    // The drawer lies over the grid, and a widget cannot blur what is under
    // it: a see-through tint would leave the cards' captions under the
    // stack's name, so the panel colour is laid down whole.
    painter.fillPath(glass, Theme::panel().resolve());
}

void DrawerController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout places the grip, so it is given the full width at each resize. It covers the top
    // 10 pixels and must lie above its siblings to get the presses there.
    views.grip->setGeometry(0, 0, width(), 10);
    views.grip->raise();
}

void DrawerController::setHasKeyboard(bool on) {
    hasKeyboard_ = on;
    views.hints->setVisible(on && !views.hints->text().isEmpty());
    views.blocks->setHasKeyboard(on);
}

int DrawerController::expandedHeight() const {
    return drawerOpenHeight(int(state.laneStacks().size()), storedDrawerHeight());
}

// None when the key is absent, the value is not a number or the number is not finite. Settings may
// hand the value back as text: "420" gives 420, "tall" fails the conversion, and "nan" converts
// but is caught by isfinite.
std::optional<double> storedDrawerHeight() {
    const QVariant value = userDefaults()->value("drawerHeight");
    bool number = false;
    const double height = value.toDouble(&number);
    if (!value.isValid() || !number || !std::isfinite(height)) return std::nullopt;
    return height;
}

// The key must stay the one storedDrawerHeight reads, or the height the user dragged to is lost at
// the next opening.
void storeDrawerHeight(double height) { userDefaults()->setValue("drawerHeight", height); }

// heights.shown wins while it is set: with drawer at 420 and shown at 180 the widget is 180 tall.
// Writing to `heights` changes no widget by itself; this call does. A parent with a layout of its
// own is left to size itself.
void DrawerController::invalidateLayout() {
    const int height = heights.shown.value_or(heights.drawer);
    setFixedHeight(height);
    views.blocks->setFixedHeight(heights.blocks);
    // The work area keeps the drawer's slot as tall as the drawer.
    if (QWidget* slot = parentWidget(); slot != nullptr && slot->layout() == nullptr)
        slot->resize(slot->width(), height);
    updateGeometry();
    if (layout() != nullptr) layout()->invalidate();
}

// Open, the height is worked out anew from the number of lanes and the stored height. Shut, it is
// closedHeight, and the stored height stays untouched for the next opening.
void DrawerController::applyExpanded(bool expanded) {
    state.setExpanded(expanded);
    heights.drawer = expanded ? expandedHeight() : closedHeight;
    views.body->setVisible(expanded);
    views.strip->setVisible(!expanded);
    // The status line stays in sight: the strip that holds it is hidden
    // while the drawer is open (and fills the window when maximized, which
    // is when it tells how to go back).
    stripRow_->removeWidget(views.trailingLabel);
    // Taken out of both rows, whichever held it, so that two calls with the same flag do not enter
    // it twice. A layout ignores the removal of a widget it does not hold.
    headerRow_->removeWidget(views.trailingLabel);
    if (expanded)
        headerRow_->insertWidget(headerRow_->indexOf(views.modeControl), views.trailingLabel, 1, Qt::AlignVCenter);
    else
        stripRow_->addWidget(views.trailingLabel, 1, Qt::AlignVCenter);
    // The other row gives the label another parent, strip or body, and Qt hides a widget whose
    // parent changes.
    views.trailingLabel->show();
    if (expanded) refreshBlocks();
    invalidateLayout();
}

// A positive delta grows the drawer; a shut one ignores it. The height is held between 200 and the
// window's height less 220: in a window of 1000, a drawer of 760 dragged by 30 stops at 780. In a
// window of 400 the upper bound would be 180, so it is raised to 200 and the bounds never cross.
void DrawerController::resize(double delta) {
    if (!state.isExpanded()) return;
    const QWidget* frame = window();
    // When the drawer is itself the window, 900 is used, since its own height is what is being set
    // here.
    const double windowHeight = frame != nullptr && frame != this ? frame->frameGeometry().height() + 0.0 : 900.0;
    const double upper = std::max(windowHeight - 220, 200.0);
    const double height = std::min(std::max(heights.drawer + delta, 200.0), upper);
    heights.drawer = int(std::lround(height));
    storeDrawerHeight(height);
    refreshBlocks();
}

// None for a lane or index outside the current model, and while there is no thumbnail yet. The
// view may therefore ask with positions from before a reload.
std::optional<QImage> DrawerController::blockFrame(int lane, int index, double fraction) {
    if (lane < 0 || lane >= int(state.laneStacks().size())) return std::nullopt;
    const auto found = state.laneItems().find(state.laneStacks()[std::size_t(lane)].id);
    if (found == state.laneItems().end() || index < 0 || index >= int(found->second.size())) return std::nullopt;
    const Item& select = found->second[std::size_t(index)];
    // Fraction 0 is the start of the select and 1 its end: for a range from 10 to 14, 0.5 gives
    // 12.
    const double t = select.range.range.start + fraction * (select.range.range.end - select.range.range.start);
    // Twice the view's height and at least 128: a height of 104 gives 208. It is part of the key,
    // so a resized view does not get pictures reduced for the old size.
    const int pixels = 2 * std::max(views.blocks->height(), 64);
    // Time is keyed by the half second: 11.9 and 12.1 double to 23.8 and 24.2, both round to 24
    // and share one picture.
    const QString key = QString("%1@%2/%3").arg(select.clip.id.raw).arg(std::lround(2 * t)).arg(pixels);
    if (std::optional<QImage> stored = stripFrames.image(key)) return stored;
    const QPointer<StackBlocksView> view(views.blocks);
    // The callback can come after the view is gone, hence the QPointer. The redraw lets the view
    // ask for its frames again.
    const std::optional<QImage> loaded = thumbnails_.frame(select.clip, t, std::nullopt, [view] {
        if (view) view->redraw();
    });
    if (!loaded || loaded->isNull()) return std::nullopt;
    QImage reduced = downscaled(*loaded, pixels);
    stripFrames.insert(key, reduced);
    return reduced;
}

// The lane is taken from the first position alone, and indexes outside it are skipped. None when
// nothing is given, the lane is unknown or no drag data could be made.
std::optional<DragItem> DrawerController::dragItems(const std::vector<StackBlocksView::Position>& positions) {
    if (positions.empty() || positions.front().lane < 0 || positions.front().lane >= int(state.laneStacks().size()))
        return std::nullopt;
    const auto found = state.laneItems().find(state.laneStacks()[std::size_t(positions.front().lane)].id);
    if (found == state.laneItems().end()) return std::nullopt;
    std::vector<int> indexes;
    for (const StackBlocksView::Position& position : positions)
        if (position.index >= 0 && position.index < int(found->second.size())) indexes.push_back(position.index);
    // Positions may come in any order; sorted, blocks 3, 1 and 2 leave the drawer as 1, 2, 3, the
    // order of the stack.
    std::ranges::sort(indexes);
    std::vector<NLEDrag::Pick> picks;
    for (int index : indexes) {
        const Item& select = found->second[std::size_t(index)];
        picks.push_back({select.shot.id, select.range.range});
    }
    std::unique_ptr<NLEDrag> data = NLEDrag::pasteboardItem(picks, studio_, *this);
    if (!data) return std::nullopt;
    // The drag's picture is the middle frame of the first position given, which need not be the
    // earliest block. It may be none if that frame is not loaded.
    return DragItem{std::move(data), blockFrame(positions.front().lane, positions.front().index, 0.5)};
}

// A running preview moves to the time itself: 0.25 of a total of 80 seeks to 20 seconds. Without
// one, that time only picks the select from which a preview starts. An empty stack has a total of
// 0 and nothing to seek.
void DrawerController::seekProgress(double fraction) {
    const double total = views.progress->total;
    if (total <= 0) return;
    if (state.previewing()) {
        host_.seekPreview(fraction * total);
        return;
    }
    previewFromSelection(state.itemIndexAt(fraction * total), false);
}

void DrawerController::keymapChanged() {
    refreshHints();
    views.blocks->redraw();
}

void DrawerController::status(const QString& text) const { host_.showStatus(text); }

// The dot at the end leads over to the target field, which stands right after this label in the
// time row.
QString drawerTimeText(double elapsed, double total, bool hasTarget) {
    return QString::fromStdString(formatDuration(elapsed) + " / " + formatDuration(total)) + (hasTarget ? " ·" : "");
}

} // namespace tarnix
