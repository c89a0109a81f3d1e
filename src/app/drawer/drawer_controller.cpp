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
#include "app/search/nle_drag.h"
#include "app/search/thumbnail_cache.h"

namespace tarnix {

namespace {

constexpr int closedHeight = 40;

QLabel* label(const QFont& font, const QColor& colour, QWidget* parent) {
    auto* made = new QLabel(parent);
    made->setTextFormat(Qt::PlainText);
    made->setFont(font);
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText, colour);
    made->setPalette(palette);
    return made;
}

QColor white94() { return QColor::fromRgbF(1, 1, 1, 0.94f); }

// A bold plus, drawn here while the bundled symbols have none.
QIcon plusSymbol(const QColor& tint) {
    const qreal ratio = 2;
    QPixmap pixmap(QSize(10, 10) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(tint, 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(5, 1), QPointF(5, 9));
    painter.drawLine(QPointF(1, 5), QPointF(9, 5));
    return QIcon(pixmap);
}

} // namespace

DrawerController::DrawerController(StudioLink& studio, ThumbnailCache& thumbnails, QWidget* parent)
    : QWidget(parent), studio(studio), thumbnails(thumbnails),
      stripLabel(label(Theme::emphasisFont(), white94(), this)),
      stripCount(label(Theme::digitsFont(), Theme::secondary().resolve(), this)), trailingLabel(new StatusLine(this)),
      filmstrip(new SelectsFilmstrip(this)), titleLabel(label(Theme::titleFont(), white94(), this)),
      modeControl(new SegmentedControl({"Equal", "Proportional"}, 0, this)),
      exportButton(new QPushButton("Export", this)), table(new StackListView(this)),
      newStackButton(new QPushButton("New Stack", this)), blocks(new StackBlocksView(this)),
      progress(new StackProgressView(this)), timeLabel(label(Theme::digitsFont(), Theme::secondary().resolve(), this)),
      hints(label(Theme::smallDigitsFont(), Theme::tertiary().resolve(), this)), grip(new DrawerGrip(this)),
      coverage(new QWidget(this)), coverageEntry(new CoverageEntry(this)), targetField(new QLineEdit(this)) {
    trailingLabel->setFont(Theme::smallDigitsFont());
    QPalette palette = trailingLabel->palette();
    palette.setColor(QPalette::WindowText, Theme::secondary().resolve());
    trailingLabel->setPalette(palette);
    modeControl->setSelectedSegment(1);
    targetField->setPlaceholderText("Set target");
    loadView();
}

DrawerController::~DrawerController() {
    // The children go after this body: an editor closed or a selection
    // cleared on their way out must not reach a drawer half gone.
    table->cellDelegate->onEndEditing = nullptr;
    table->cellDelegate->onRename = nullptr;
    table->selectionModel()->disconnect(this);
    table->cellDelegate->disconnect(this);
}

void DrawerController::loadView() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildStrip());

    body = new QWidget(this);
    auto* bodyStack = new QVBoxLayout(body);
    bodyStack->setContentsMargins(12, 12, 12, 12);
    bodyStack->setSpacing(12);
    bodyStack->addLayout(buildHeader(), 0);
    auto* content = new QHBoxLayout;
    content->setSpacing(20);
    content->addWidget(buildStacksColumn(), 0);
    content->addWidget(buildLanesColumn(), 1);
    coverage->hide();
    content->addWidget(coverage, 1);
    bodyStack->addLayout(content, 1);
    root->addWidget(body, 1);
    body->hide();

    grip->raise();
    keepKeyboardOffControls();
    setFixedHeight(heightConstraint);
    wireViews();
    wireBlockMoves();
    refreshHints();
    refreshChrome();
}

QWidget* DrawerController::buildStrip() {
    strip = new QWidget(this);
    auto* stripRow = stripRow_ = new QHBoxLayout(strip);
    stripRow->setContentsMargins(12, 9, 12, 9);
    stripRow->setSpacing(0);
    stripRow->addWidget(stripLabel, 0, Qt::AlignVCenter);
    stripRow->addSpacing(6);
    stripRow->addWidget(stripCount, 0, Qt::AlignVCenter);
    stripRow->addSpacing(12);
    stripRow->addWidget(filmstrip, 0, Qt::AlignVCenter);
    stripRow->addStretch(1);
    stripRow->addSpacing(8);
    stripRow->addWidget(trailingLabel, 1, Qt::AlignVCenter);
    trailingLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return strip;
}

QHBoxLayout* DrawerController::buildHeader() {
    auto* header = headerRow_ = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(titleLabel, 0, Qt::AlignVCenter);
    header->addStretch(1);
    modeControl->setFont(Theme::smallFont());
    header->addWidget(modeControl, 0, Qt::AlignVCenter);
    exportButton->setFont(Theme::emphasisFont());
    exportButton->setStyleSheet(QString("QPushButton { background: %1; color: white; border-radius: 5px;"
                                        " padding: 3px 12px; }")
                                    .arg(Theme::accent().resolve().name()));
    header->addWidget(exportButton, 0, Qt::AlignVCenter);
    return header;
}

QWidget* DrawerController::buildStacksColumn() {
    auto* leftColumn = new QWidget(body);
    leftColumn->setFixedWidth(260);
    auto* left = new QVBoxLayout(leftColumn);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(4);
    left->addWidget(coverageEntry);
    tableScroll = new EdgeFadeScrollView(leftColumn);
    tableScroll->setFrameShape(QFrame::NoFrame);
    tableScroll->setWidgetResizable(true);
    tableScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableScroll->setStyleSheet("QScrollArea { background: transparent; }");
    tableScroll->viewport()->setAutoFillBackground(false);
    auto* tableHolder = new QWidget;
    tableHolder->setAutoFillBackground(false);
    auto* holder = new QVBoxLayout(tableHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->setSpacing(0);
    holder->addWidget(table);
    holder->addStretch(1);
    tableScroll->setWidget(tableHolder);
    left->addWidget(tableScroll, 1);
    newStackButton->setFlat(true);
    newStackButton->setFont(Theme::bodyFont());
    newStackButton->setIcon(plusSymbol(Theme::secondary().resolve()));
    newStackButton->setStyleSheet(
        QString("QPushButton { color: %1; border: none; text-align: left; padding: 2px 4px; }")
            .arg(Theme::secondary().resolve().name()));
    left->addWidget(newStackButton, 0, Qt::AlignLeft);
    return leftColumn;
}

QWidget* DrawerController::buildLanesColumn() {
    lanesColumn = new QWidget(body);
    auto* lanes = new QVBoxLayout(lanesColumn);
    lanes->setContentsMargins(0, 0, 0, 0);
    lanes->setSpacing(8);
    blocks->setFixedHeight(blocksHeight);
    lanes->addWidget(blocks);
    progress->setFixedHeight(20);
    lanes->addWidget(progress);
    auto* timeRow = new QHBoxLayout;
    timeRow->setSpacing(8);
    timeRow->addWidget(timeLabel, 0, Qt::AlignVCenter);
    targetField->setFixedWidth(110);
    targetField->setFrame(false);
    targetField->setFont(Theme::digitsFont());
    targetField->setStyleSheet(
        QString("QLineEdit { background: transparent; color: %1; }").arg(Theme::secondary().resolve().name()));
    QPalette placeholder = targetField->palette();
    placeholder.setColor(QPalette::PlaceholderText, Theme::tertiary().resolve());
    targetField->setPalette(placeholder);
    timeRow->addWidget(targetField, 0, Qt::AlignVCenter);
    timeRow->addStretch(1);
    timeRow->addWidget(hints, 0, Qt::AlignVCenter);
    lanes->addLayout(timeRow);
    lanes->addStretch(1);
    return lanesColumn;
}

void DrawerController::keepKeyboardOffControls() {
    // Clicks on these leave the keyboard where it is.
    for (QWidget* control : std::initializer_list<QWidget*>{modeControl, exportButton, newStackButton})
        control->setFocusPolicy(Qt::NoFocus);
    for (int segment = 0; segment < modeControl->segmentCount(); ++segment)
        modeControl->segment(segment).setFocusPolicy(Qt::NoFocus);
    targetField->setFocusPolicy(Qt::ClickFocus);
}

void DrawerController::wireViews() {
    const QPointer<DrawerController> self(this);
    filmstrip->onTap = [self] {
        if (self && self->onToggleExpanded) self->onToggleExpanded();
    };
    coverageEntry->onTap = [self] {
        if (self && self->onOpenCoverage) self->onOpenCoverage();
    };
    blocks->hooks.frameAt = [self](int lane, int index, double fraction) -> std::optional<QImage> {
        return self ? self->blockFrame(lane, index, fraction) : std::nullopt;
    };
    blocks->hooks.onSelect = [self](StackBlocksView::Position position, StackBlocksView::SelectMode selectMode) {
        if (self) self->selectInLane(position, selectMode);
    };
    blocks->hooks.onActivate = [self](StackBlocksView::Position position) {
        if (!self) return;
        self->selectInLane(position, StackBlocksView::SelectMode::replace);
        self->previewFromSelection(self->selectedIndex.value_or(0), true);
    };
    blocks->hooks.contextMenu = [self](StackBlocksView::Position) -> std::unique_ptr<QMenu> {
        return self ? self->selectsMenu() : nullptr;
    };
    blocks->hooks.dragOut = [self](const std::vector<StackBlocksView::Position>& positions) -> std::optional<DragItem> {
        return self ? self->dragItems(positions) : std::nullopt;
    };
    progress->onSeek = [self](double fraction) {
        if (self) self->seekProgress(fraction);
    };
    grip->onDrag = [self](double delta) {
        if (self) self->resize(delta);
    };
    modeControl->onChosen = [self](int segment) {
        if (self) self->modeChanged(segment);
    };
    connect(exportButton, &QPushButton::clicked, this, [this] { exportTapped(); });
    connect(newStackButton, &QPushButton::clicked, this, [this] { newStack(); });
    table->onDoubleClick = [self](std::optional<int> row) {
        if (self) self->renameSelected(row);
    };
    table->cellDelegate->onRename = [self](const StackCell& cell, const QString& name) {
        if (self) self->commitRename(cell.stack, name);
    };
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { tableSelectionChanged(); });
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
    grip->setGeometry(0, 0, width(), 10);
    grip->raise();
}

void DrawerController::setHasKeyboard(bool on) {
    hasKeyboard = on;
    hints->setVisible(on && !hints->text().isEmpty());
    blocks->setHasKeyboard(on);
}

int DrawerController::expandedHeight() const {
    if (const std::optional<double> stored = storedHeight()) return int(std::lround(std::max(*stored, 200.0)));
    const int n = int(laneStacks.size());
    if (n < 2) return 284;
    return 180 + std::min(84 * n + 6 * (n - 1), 300);
}

std::optional<double> DrawerController::storedHeight() {
    const QVariant value = userDefaults()->value("drawerHeight");
    bool number = false;
    const double height = value.toDouble(&number);
    if (!value.isValid() || !number || !std::isfinite(height)) return std::nullopt;
    return height;
}

void DrawerController::storeHeight(double height) { userDefaults()->setValue("drawerHeight", height); }

void DrawerController::invalidateLayout() {
    setFixedHeight(heightConstraint);
    blocks->setFixedHeight(blocksHeight);
    // The work area keeps the drawer's slot as tall as the drawer.
    if (QWidget* slot = parentWidget(); slot != nullptr && slot->layout() == nullptr)
        slot->resize(slot->width(), heightConstraint);
    updateGeometry();
    if (layout() != nullptr) layout()->invalidate();
}

void DrawerController::applyExpanded(bool expanded) {
    isExpanded = expanded;
    heightConstraint = expanded ? expandedHeight() : closedHeight;
    body->setVisible(expanded);
    strip->setVisible(!expanded);
    // The status line stays in sight: the strip that holds it is hidden
    // while the drawer is open (and fills the window when maximized, which
    // is when it tells how to go back).
    stripRow_->removeWidget(trailingLabel);
    headerRow_->removeWidget(trailingLabel);
    if (expanded)
        headerRow_->insertWidget(headerRow_->indexOf(modeControl), trailingLabel, 1, Qt::AlignVCenter);
    else
        stripRow_->addWidget(trailingLabel, 1, Qt::AlignVCenter);
    trailingLabel->show();
    if (expanded) refreshBlocks();
    invalidateLayout();
}

void DrawerController::resize(double delta) {
    if (!isExpanded) return;
    const QWidget* frame = window();
    const double windowHeight = frame != nullptr && frame != this ? frame->frameGeometry().height() + 0.0 : 900.0;
    const double upper = std::max(windowHeight - 220, 200.0);
    const double height = std::min(std::max(heightConstraint + delta, 200.0), upper);
    heightConstraint = int(std::lround(height));
    storeHeight(height);
    refreshBlocks();
}

std::optional<QImage> DrawerController::blockFrame(int lane, int index, double fraction) {
    if (lane < 0 || lane >= int(laneStacks.size())) return std::nullopt;
    const auto found = laneItems.find(laneStacks[std::size_t(lane)].id);
    if (found == laneItems.end() || index < 0 || index >= int(found->second.size())) return std::nullopt;
    const Item& select = found->second[std::size_t(index)];
    const double t = select.range.range.start + fraction * (select.range.range.end - select.range.range.start);
    const int pixels = 2 * std::max(blocks->height(), 64);
    const QString key = QString("%1@%2/%3").arg(select.clip.id.raw).arg(std::lround(2 * t)).arg(pixels);
    if (std::optional<QImage> stored = stripFrames.image(key)) return stored;
    const QPointer<StackBlocksView> view(blocks);
    const std::optional<QImage> loaded = thumbnails.frame(select.clip, t, std::nullopt, [view] {
        if (view) view->redraw();
    });
    if (!loaded || loaded->isNull()) return std::nullopt;
    QImage reduced = downscaled(*loaded, pixels);
    stripFrames.insert(key, reduced);
    return reduced;
}

std::optional<DragItem> DrawerController::dragItems(const std::vector<StackBlocksView::Position>& positions) {
    if (positions.empty() || positions.front().lane < 0 || positions.front().lane >= int(laneStacks.size()))
        return std::nullopt;
    const auto found = laneItems.find(laneStacks[std::size_t(positions.front().lane)].id);
    if (found == laneItems.end()) return std::nullopt;
    std::vector<int> indexes;
    for (const StackBlocksView::Position& position : positions)
        if (position.index >= 0 && position.index < int(found->second.size())) indexes.push_back(position.index);
    std::ranges::sort(indexes);
    std::vector<NLEDrag::Pick> picks;
    for (int index : indexes) {
        const Item& select = found->second[std::size_t(index)];
        picks.push_back({select.shot.id, select.range.range});
    }
    std::unique_ptr<NLEDrag> data = NLEDrag::pasteboardItem(picks, studio, *this);
    if (!data) return std::nullopt;
    return DragItem{std::move(data), blockFrame(positions.front().lane, positions.front().index, 0.5)};
}

void DrawerController::seekProgress(double fraction) {
    const double total = progress->total;
    if (total <= 0) return;
    if (previewing) {
        if (onSeekPreview) onSeekPreview(fraction * total);
        return;
    }
    previewFromSelection(itemIndexAt(fraction * total), false);
}

void DrawerController::keymapChanged() {
    refreshHints();
    blocks->redraw();
}

void DrawerController::status(const QString& text) const {
    if (onStatus) onStatus(text);
}

QString drawerTimeText(double elapsed, double total, bool hasTarget) {
    return QString::fromStdString(formatDuration(elapsed) + " / " + formatDuration(total)) + (hasTarget ? " ·" : "");
}

} // namespace tarnix
