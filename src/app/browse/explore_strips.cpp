/*
 * Builds the strips and bars for people, best shots, an opened group, a cull pass and the day
 * choice. Data enters through show() or setParts(), which refill the widgets, and user actions
 * leave through std::function members that are tested before the call, so an owner may set them
 * later or leave them empty. PeopleStrip and DayBar keep a copy of the list they show, and a
 * button or menu index is a position in that copy, so list and widgets must be refilled together.
 */
#include "app/browse/explore_strips.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>
#include <set>

#include "app/browse/browse_dates.h"
#include "app/keys/bound_chord.h"
#include "app/keys/key_chord.h"
#include "app/kit/segmented_control.h"
#include "app/kit/style_colours.h"
#include "app/kit/system_symbols.h"
#include "app/kit/theme.h"

namespace tarnix {

namespace {

// With text interaction off, a label offers no selection or links, and mouse presses on it go on
// to the widget behind.
QLabel* label(const QString& text, const QFont& font, const ThemeColor& colour, QWidget* parent) {
    QLabel* made = themedLabel(text, font, colour, parent);
    made->setTextInteractionFlags(Qt::NoTextInteraction);
    return made;
}

// The layout is installed on the bar as it is made, so the bar must not have a layout yet. Margins
// start at zero; a bar that needs padding sets its own afterwards, as CullPassBar does.
QHBoxLayout* barRow(QWidget& bar, int spacing) {
    auto* row = new QHBoxLayout(&bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->setAlignment(Qt::AlignVCenter);
    return row;
}

// Any count but 1 takes the "s", so zero reads "0 shots". The callers put the leading space into
// the word themselves.
QString plural(std::int64_t count, const QString& word) {
    return word + (count == 1 ? QString() : QStringLiteral("s"));
}

// Cuts a face to a 52 pixel disc, the icon size the people buttons use. A null face gives a plain
// disc, which serves as the placeholder until a picture arrives.
QPixmap circle(const QImage* face) {
    constexpr int side = 52;
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath round;
    round.addEllipse(QRectF(0, 0, side, side));
    if (face == nullptr) {
        painter.fillPath(round, Theme::raised().resolve());
        return picture;
    }
    painter.setClipPath(round);
    // The larger of the two ratios makes the picture cover the disc without distortion. A 104 by
    // 208 face gives max(0.5, 0.25) = 0.5, is drawn 52 by 104 and starts at y = -26, so top and
    // bottom are cut equally. The inner max keeps an image without size from dividing by zero.
    const double fill = std::max(double(side) / std::max(face->width(), 1), double(side) / std::max(face->height(), 1));
    const QSizeF drawn(face->width() * fill, face->height() * fill);
    painter.drawImage(QRectF(QPointF((side - drawn.width()) / 2, (side - drawn.height()) / 2), drawn), *face);
    return picture;
}

} // namespace

PeopleStrip::PeopleStrip(QWidget* parent)
    : QWidget(parent), row(new QHBoxLayout), empty(label({}, Theme::bodyFont(), Theme::secondary(), this)),
      turnOn(new QPushButton("Find Faces in This Footage", this)), scroll_(new QScrollArea(this)) {
    auto* content = new QWidget;
    // The layout goes on the content before setWidget(), as QScrollArea requires. From here the
    // content owns the row, and the scroll area then owns the content.
    content->setLayout(row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    scroll_->setWidget(content);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    turnOn->hide();
    connect(turnOn, &QPushButton::clicked, this, [this] {
        if (onTurnOnFaces) onTurnOnFaces();
    });
    setFixedHeight(92);
    pinEdges(*scroll_, *this, {});
    auto* overlay = new QHBoxLayout(this);
    overlay->setContentsMargins(0, 0, 0, 0);
    overlay->setSpacing(12);
    overlay->addWidget(empty, 0, Qt::AlignVCenter);
    overlay->addWidget(turnOn, 0, Qt::AlignVCenter);
    overlay->addStretch(1);
    // The scroll area covers the whole strip and was made after them: the
    // empty text and the button lie over it, or it takes their clicks.
    empty->raise();
    turnOn->raise();
    setAccessibleName("People");
}

// Rebuilds the strip from scratch. onThumbnail has to be set before this runs, because faces are
// asked for here and not again until the next call.
void PeopleStrip::show(const std::vector<Row>& rows, const QString& emptyText, bool offerFaces) {
    turnOn->setVisible(rows.empty() && offerFaces);
    for (QToolButton* button : buttons_) {
        row->removeWidget(button);
        // A pick can lead back here while the clicked button is still inside its own signal, so
        // deletion waits for the event loop. Hiding it at once keeps the old button from showing
        // beside the new ones.
        button->deleteLater();
        button->hide();
    }
    buttons_.clear();
    people_.clear();
    // people_ and buttons_ are filled in row order, so one index serves both in picked() and
    // refreshChosen().
    for (const Row& shown : rows) people_.push_back(shown.person);
    empty->setText(emptyText);
    empty->setVisible(rows.empty());
    const QLocale locale;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const Row& shown = rows[index];
        auto* button = new QToolButton(row->parentWidget());
        const QString name = QString::fromStdString(shown.person.name);
        button->setText(name + "\n" + locale.toString(qlonglong(shown.count)));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setFont(Theme::smallFont());
        button->setIconSize(QSize(52, 52));
        button->setIcon(circle(nullptr));
        button->setAccessibleName(name + ", " + QString::number(shown.count) + " shots");
        button->setFixedWidth(84);
        // An auto-raised button draws no panel at rest; the filled background is what lets the
        // colour from refreshChosen() show.
        button->setAutoFillBackground(true);
        connect(button, &QToolButton::clicked, this, [this, index = int(index)] { picked(index); });
        row->addWidget(button);
        buttons_.push_back(button);
        if (shown.face && onThumbnail) {
            // The answer may come after another show() has replaced this button. The QPointer is
            // null by then and the late picture is dropped. A missing image leaves the plain disc
            // in place.
            onThumbnail(*shown.face, [button = QPointer<QToolButton>(button)](const std::optional<QImage>& image) {
                if (image && button) button->setIcon(circle(&*image));
            });
        }
    }
    // The choice outlives a refill, so the new buttons need their highlight set again.
    refreshChosen();
}

// Compares person ids and not positions, so the highlight follows a person whose place in the
// strip changes. A chosen person who is not among the rows lights no button.
void PeopleStrip::refreshChosen() {
    for (std::size_t index = 0; index < buttons_.size(); ++index) {
        const bool lit = chosen && people_[index].id == *chosen;
        QPalette palette = buttons_[index]->palette();
        palette.setColor(QPalette::Button, lit ? Theme::accentWash().resolve() : QColor(Qt::transparent));
        buttons_[index]->setPalette(palette);
        buttons_[index]->setBackgroundRole(QPalette::Button);
        buttons_[index]->setProperty("chosen", lit);
    }
}

void PeopleStrip::picked(int index) {
    if (index < 0 || index >= int(people_.size())) return;
    // Copied, not referenced: onPick may call show(), which clears people_ while the callback
    // still uses the person.
    const Person person = people_[std::size_t(index)];
    chosen = person.id;
    refreshChosen();
    if (onPick) onPick(person);
}

BestBar::BestBar(QWidget* parent)
    : QWidget(parent), parts(new QComboBox(this)), stepper(new QSpinBox(this)),
      countLabel(label("5", Theme::digitsFont(), Theme::secondary(), this)) {
    parts->setAccessibleName("Part of the day");
    // Filled after it first shows: as wide as its longest part, not as the
    // empty menu it was then.
    parts->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    stepper->setRange(1, 20);
    // Set before the signals are connected, so construction does not run changed(). The label's
    // "5" has to match the default of count for the same reason.
    stepper->setValue(int(count));
    stepper->setAccessibleName("How many from each part");
    stepper->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    auto* row = barRow(*this, 8);
    row->addWidget(parts);
    row->addStretch(1);
    row->addWidget(countLabel);
    row->addWidget(label("each", Theme::smallFont(), Theme::secondary(), this));
    row->addWidget(stepper);
    connect(parts, &QComboBox::activated, this, [this](int) { changed(); });
    connect(stepper, &QSpinBox::valueChanged, this, [this](int) { changed(); });
}

// Refills the menu and keeps the chosen position, not the chosen name. With position 3 chosen and
// two new names the menu has 3 entries, so 3 is out of range and the choice falls back to 0. An
// empty menu reports -1 and also ends at 0. onChange is not called for this.
void BestBar::setParts(const std::vector<std::string>& names) {
    const int kept = parts->currentIndex();
    const QSignalBlocker quiet(parts);
    parts->clear();
    parts->addItem("Every Part of the Day");
    std::set<QString> added;
    for (std::size_t index = 0; index < names.size(); ++index) {
        QString title = QString::fromStdString(names[index]);
        // A repeated name gets its place in the list, so "Morning", "Noon", "Morning" ends with
        // "Morning (3)". Each name keeps its own entry, which changed() needs to turn a menu
        // position into a part index.
        if (added.contains(title)) title += " (" + QString::number(index + 1) + ")";
        added.insert(title);
        parts->addItem(title);
    }
    parts->setCurrentIndex(kept >= 0 && kept < parts->count() ? kept : 0);
}

void BestBar::changed() {
    count = stepper->value();
    countLabel->setText(QString::number(count));
    const int chosen = parts->currentIndex();
    // Entry 0 stands for the whole day, so parts are shifted by one: entry 2 reports part 1. Entry
    // 0, or -1 in a menu not yet filled, reports no part.
    if (onChange) onChange(chosen >= 1 ? std::optional<std::int64_t>(chosen - 1) : std::nullopt, count);
}

GroupHeader::GroupHeader(QWidget* parent)
    : QWidget(parent), back(new QPushButton("Groups", this)), title(label({}, Theme::titleFont(), Theme::text(), this)),
      facts(label({}, Theme::smallDigitsFont(), Theme::secondary(), this)), reject(new QPushButton(this)) {
    back->setIcon(systemSymbol("chevron.left", 14, Theme::text().resolve()));
    back->setToolTip("Back to the groups (Esc)");
    // An ignored width hint lets a long name be cut off where it would otherwise force the bar
    // wider. The stretch of 1 below gives the title the spare room.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* row = barRow(*this, 8);
    row->addWidget(back);
    row->addWidget(title, 1);
    row->addWidget(facts);
    row->addStretch(0);
    row->addWidget(reject);
    connect(back, &QPushButton::clicked, this, [this] {
        if (onBack) onBack();
    });
    connect(reject, &QPushButton::clicked, this, [this] {
        if (onRejectRepeats) onRejectRepeats();
    });
}

// One shot in one setup reads "1 shot · 1 setup". Setups are counted from the results, while shots
// come from the group's own total.
void GroupHeader::show(const LookAlikeGroup& group) {
    const QLocale locale;
    const auto setups = std::int64_t(group.results.size());
    title->setText(QString::fromStdString(group.name));
    facts->setText(locale.toString(qlonglong(group.shots)) + plural(group.shots, " shot") + " · " +
                   locale.toString(qlonglong(setups)) + plural(setups, " setup"));
    const auto repeats = std::int64_t(group.repeats.size());
    reject->setText("Reject " + QString::number(repeats) + plural(repeats, " Repeat"));
    // Without repeats there is nothing to reject, so the button goes away and "Reject 0 Repeats"
    // is never seen.
    reject->setVisible(repeats > 0);
}

CullPassBar::CullPassBar(QWidget* parent)
    : QWidget(parent), title(label("Cull", Theme::emphasisFont(), Theme::text(), this)),
      progress(label({}, Theme::digitsFont(), Theme::secondary(), this)),
      keys(label({}, Theme::smallDigitsFont(), Theme::tertiary(), this)), done(new QPushButton("Done", this)) {
    applySurface(*this, Theme::panel(), Theme::hairline(), 6);
    done->setToolTip("End the pass (Esc)");
    auto* row = barRow(*this, 12);
    // Replaces the zero margins from barRow(), so the contents keep clear of the painted border.
    row->setContentsMargins(12, 6, 8, 6);
    row->addWidget(title);
    row->addWidget(progress);
    row->addStretch(1);
    row->addWidget(keys);
    row->addWidget(done);
    connect(done, &QPushButton::clicked, this, [this] {
        if (onDone) onDone();
    });
    setAccessibleName("Cull pass");
}

DayBar::DayBar(QWidget* parent)
    : QWidget(parent), back(new QToolButton(this)), forward(new QToolButton(this)), days(new QComboBox(this)),
      zoom(new SegmentedControl({"−", "+"}, 28, this)) {
    const QColor tint = Theme::text().resolve();
    back->setIcon(systemSymbol("chevron.left", 14, tint));
    back->setAccessibleName("Previous day");
    back->setToolTip("Previous day");
    forward->setIcon(systemSymbol("chevron.right", 14, tint));
    forward->setAccessibleName("Next day");
    forward->setToolTip("Next day");
    days->setAccessibleName("Day");
    days->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    zoom->setSelectedSegment(-1);
    // The segments show their symbols; the signs stay as their text.
    for (int segment : {0, 1}) zoom->segment(segment).setToolButtonStyle(Qt::ToolButtonIconOnly);
    zoom->segment(0).setIcon(systemSymbol("minus.magnifyingglass", 14, tint));
    zoom->segment(0).setAccessibleName("Zoom out");
    zoom->segment(0).setToolTip("Zoom out (" + boundChordText("day.zoomOut", KeyContext::grid, "Ctrl+−") + ")");
    zoom->segment(1).setIcon(systemSymbol("plus.magnifyingglass", 14, tint));
    zoom->segment(1).setAccessibleName("Zoom in");
    zoom->segment(1).setToolTip("Zoom in (" + boundChordText("day.zoomIn", KeyContext::grid, "Ctrl+=") + ")");
    auto* row = barRow(*this, 8);
    row->addWidget(back);
    row->addWidget(days);
    row->addWidget(forward);
    row->addStretch(1);
    row->addWidget(zoom);
    connect(back, &QToolButton::clicked, this, [this] { step(-1); });
    connect(forward, &QToolButton::clicked, this, [this] { step(1); });
    // activated comes from the user's choice and not from setCurrentIndex(), so show() cannot set
    // off onDay.
    connect(days, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < int(list_.size()) && onDay) onDay(list_[std::size_t(index)]);
    });
    // Momentary: a click zooms and leaves no segment chosen.
    zoom->onChosen = [this](int index) {
        zoom->setSelectedSegment(-1);
        if (onZoom) onZoom(index == 1);
    };
}

// Refills the menu and selects the sheet's day. If that day is not in the list, the menu stays on
// its first entry, the one a combo box selects when filled, and the arrows treat the position as
// 0.
void DayBar::show(const std::vector<Date>& shown, const DaySheet& sheet) {
    list_ = shown;
    const QSignalBlocker quiet(days);
    days->clear();
    for (const Date day : list_) days->addItem(formatSkeleton(day, "EEEMMMdyyyy"));
    const auto found = std::find(list_.begin(), list_.end(), sheet.day);
    const std::optional<int> index =
        found != list_.end() ? std::optional<int>(int(found - list_.begin())) : std::nullopt;
    if (index) days->setCurrentIndex(*index);
    // With one day or none there is nothing to choose, so the arrows and the menu are hidden and
    // the zoom remains.
    const bool several = list_.size() >= 2;
    back->setVisible(several);
    days->setVisible(several);
    forward->setVisible(several);
    back->setEnabled(index && *index > 0);
    // With three days and the second shown, 1 < 2 keeps forward on; on the third, 2 < 2 turns it
    // off. The size is cast before the subtraction, so an empty list gives -1 and not a huge
    // unsigned number.
    forward->setEnabled(index.value_or(0) < int(list_.size()) - 1);
}

// Counts from the menu's current position and leaves the menu as it is. Steps past either end do
// nothing: with two days and the second shown, 1 + 1 = 2 is refused.
void DayBar::step(int offset) {
    const int target = days->currentIndex() + offset;
    if (target < 0 || target >= int(list_.size()) || !onDay) return;
    onDay(list_[std::size_t(target)]);
}

} // namespace tarnix
