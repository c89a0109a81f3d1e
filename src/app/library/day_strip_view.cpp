/*
 * Draws a day's parts as blocks along a time axis, with a label under each block and hour marks
 * below. setParts replaces the parts and has rebuild create the child widgets anew, while place
 * only positions them, after a rebuild and on resizing. Buttons and labels are kept in the order
 * of the parts, so one index serves all three lists. A click or Return on a PartButton goes
 * through its onClick to the strip's onChoose with the part's key.
 */
#include "app/library/day_strip_view.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/kit/locale_text.h"
#include "app/kit/style_colours.h"
#include "app/kit/theme.h"

namespace tarnix {

namespace {

// Narrowest block in pixels, so that a very short part can still be seen and clicked.
constexpr double minimumBlock = 48;
// The frames' 54, a gap of 4 and the coloured rule's 3, as PartButton paints them; change them
// together.
constexpr int blockHeight = 61;
constexpr int framesHeight = 54;
constexpr QSize frameBox(96, 54);
constexpr int frameGap = 2;
constexpr int labelTop = 64;
constexpr int labelHeight = 16;
constexpr int labelGap = 10;
// A cut label keeps its place only with this much room.
constexpr double minimumLabel = 36;
constexpr int axisTop = 84;
constexpr int hoursTop = 88;

// The next full hour after the time: an hour later when it is on the hour.
Date firstHourMark(Date first) {
    const QDateTime time = localDateTime(first);
    // Built in the time's own zone, so the marks fall on full local hours. For 9:20 this is 9:00,
    // and the mark becomes 10:00.
    const QDateTime hour(time.date(), QTime(time.time().hour(), 0), time.timeZone());
    const QDateTime next = hour.addSecs(3600);
    return next.isValid() ? dateOf(next) : first;
}

} // namespace

std::array<QColor, 6> DayStripView::palette() {
    // Handed out in turn: with six colours, the seventh part has the first one again.
    return {QColor(255, 159, 10),  QColor(10, 132, 255), QColor(255, 55, 95),
            QColor(100, 210, 255), QColor(191, 90, 242), QColor(48, 209, 88)};
}

DayStripView::DayStripView(QWidget* parent) : QWidget(parent), axis(new QFrame(this)) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    axis->setFrameShape(QFrame::NoFrame);
    // The axis is a frame one pixel high that is nothing but its background, so its colour is set
    // as the palette's window colour. It has no width until place runs.
    axis->setAutoFillBackground(true);
    QPalette line = axis->palette();
    line.setColor(QPalette::Window, Theme::hairline().resolve());
    axis->setPalette(line);
    axis->setGeometry(0, axisTop, 0, 1);
    setAccessibleName("The day");
}

void DayStripView::setParts(std::vector<Part> parts) {
    parts_ = std::move(parts);
    rebuild();
}

// The earliest start and latest end over all parts, which need not be sorted. Gives none when
// there are no parts or no time passes between the two; place divides by this length and relies on
// it being above zero.
std::optional<std::pair<Date, Date>> DayStripView::span() const {
    if (parts_.empty()) return std::nullopt;
    double first = std::numeric_limits<double>::infinity();
    double last = -std::numeric_limits<double>::infinity();
    for (const Part& part : parts_) {
        first = std::min(first, part.start.secondsSince1970);
        last = std::max(last, part.end.secondsSince1970);
    }
    if (!(last > first)) return std::nullopt;
    return std::pair{Date{first}, Date{last}};
}

void DayStripView::rebuild() {
    // The lists hold plain pointers, so they are emptied right after the widgets are deleted.
    for (QWidget* view : buttons) delete view;
    for (QWidget* view : labels) delete view;
    for (QWidget* view : hours) delete view;
    buttons.clear();
    labels.clear();
    hours.clear();

    const std::array<QColor, 6> colours = palette();
    const QLocale locale;
    for (std::size_t index = 0; index < parts_.size(); ++index) {
        const Part& part = parts_[index];
        auto* button = new PartButton(part, colours[index % colours.size()], this);
        // The key is copied and the strip held weakly, so the button depends neither on the part's
        // place in the list nor on the strip still being there.
        button->onClick = [strip = QPointer(this), key = part.key] {
            if (strip && strip->onChoose) strip->onChoose(key);
        };
        button->setAccessibleName(part.name + ", " +
                                  locale.toString(localDateTime(part.start).time(), QLocale::ShortFormat) + " to " +
                                  locale.toString(localDateTime(part.end).time(), QLocale::ShortFormat));
        // Children added to a parent that is already visible stay hidden until they are shown.
        button->show();
        buttons.push_back(button);

        auto* label = new QLabel(part.label, this);
        label->setFont(Theme::smallFont());
        label->setTextFormat(Qt::PlainText);
        label->show();
        labels.push_back(label);
    }

    if (const auto range = span()) {
        const auto [first, last] = *range;
        // Marks are an hour apart, or two when the span is longer than 8 hours. From 9:20 to 18:00
        // they fall on 10, 12, 14 and 16; one at 18:00 is left out, since a mark must lie before
        // the end.
        const double step = last.secondsSince1970 - first.secondsSince1970 > 8 * 3600 ? 7200 : 3600;
        QFont font = Theme::smallDigitsFont();
        font.setPointSizeF(10);
        font.setWeight(QFont::Normal);
        for (double mark = firstHourMark(first).secondsSince1970; mark < last.secondsSince1970; mark += step) {
            auto* hour = new QLabel(locale.toString(localDateTime(Date{mark}), "h AP"), this);
            hour->setFont(font);
            hour->setStyleSheet(colourStyle(Theme::secondary().resolve()));
            // The label carries its own time, so place can position it without a second list.
            hour->setProperty("time", mark);
            hour->show();
            hours.push_back(hour);
        }
    }
    // New parts cause no resize event, so the layout is called for here.
    place();
    update();
}

void DayStripView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

// Maps times to pixels in proportion to the strip's width. Without a span there is no scale, so
// nothing is moved.
void DayStripView::place() {
    const auto range = span();
    if (!range) return;
    const double first = range->first.secondsSince1970;
    const double total = range->second.secondsSince1970 - first;
    const double width = this->width();

    double lastRight = -std::numeric_limits<double>::infinity();
    for (std::size_t index = 0; index < buttons.size(); ++index) {
        const Part& part = parts_[index];
        const double start = width * (part.start.secondsSince1970 - first) / total;
        const double end = width * (part.end.secondsSince1970 - first) / total;
        // In a strip 800 wide, a part that would start at 784 and take 16 is widened to 48 and
        // moved left to 752, so it ends at the edge. A strip narrower than 48 limits the block to
        // its own width.
        const double block = std::min(std::max(end - start, minimumBlock), width);
        const double left = std::min(start, width - block);
        buttons[index]->setGeometry(int(std::lround(left)), 0, int(std::lround(block)), blockHeight);

        QLabel& label = *labels[index];
        // Measured in the font it is drawn in, the style sheet's included.
        label.ensurePolished();
        // The whole label's width, also when the last layout cut it.
        // Whole pixels up: a width rounded down would cut the last letter.
        const double natural = std::ceil(QFontMetricsF(label.font()).horizontalAdvance(part.label)) +
                               label.contentsMargins().left() + label.contentsMargins().right();
        // A label starts under its block, moves left to fit the strip, but keeps a gap to the one
        // before. At width 800, a label of 100 for a block at 752 would start at 700; if the
        // previous one ends at 720 it starts at 730 and is cut to 70. If that one ends at 760,
        // only 30 remain and it is hidden.
        const double labelLeft = std::max(lastRight + labelGap, std::min(left, width - natural));
        const double room = width - labelLeft;
        const double labelWidth = std::max(0.0, std::min(room, natural));
        label.setGeometry(int(std::lround(labelLeft)), labelTop, int(std::lround(labelWidth)), labelHeight);
        const bool hidden = room < natural && labelWidth < minimumLabel;
        label.setVisible(!hidden);
        // Skipping the rest leaves lastRight alone, so a hidden label takes no room from the next
        // one.
        if (hidden) continue;
        // Shortened from the part's full text, not from what the label shows now, so a wider strip
        // brings the letters back.
        label.setText(label.fontMetrics().elidedText(parts_[index].label, Qt::ElideRight, int(labelWidth)));
        lastRight = labelLeft + labelWidth;
    }
    axis->setGeometry(0, axisTop, int(width), 1);
    for (QLabel* hour : hours) {
        const QSize natural = hour->sizeHint();
        const double mark = hour->property("time").toDouble();
        // A mark near the end is moved left so that its text stays inside the strip.
        const double left = std::min(width * (mark - first) / total, width - natural.width());
        hour->setGeometry(int(std::lround(left)), hoursTop, natural.width(), natural.height());
    }
}

PartButton::PartButton(const DayStripView::Part& part, QColor colour, QWidget* parent)
    : QAbstractButton(parent), frames_(part.frames), colour_(colour) {
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(part.name);
    setCursor(Qt::PointingHandCursor);
    QObject::connect(this, &QAbstractButton::clicked, this, [this] {
        if (onClick) onClick();
    });
}

void PartButton::keyPressEvent(QKeyEvent* event) {
    // The base class presses a button on Space but not on Return, so Return is added here. A held
    // key counts once, as its repeats go to the base class.
    if (event->key() == Qt::Key_Return && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PartButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (isDown()) painter.setOpacity(0.7);

    QPainterPath container;
    container.addRoundedRect(QRectF(0, 0, width(), framesHeight), 5, 5);
    // The rounded clip is for the frames only. It is taken off again before the rule, which lies
    // below the clipped area and would otherwise not appear.
    painter.save();
    painter.setClipPath(container);
    int x = 0;
    for (const std::optional<QImage>& frame : frames_) {
        // Frames start 98 pixels apart. A block 250 wide draws those at 0, 98 and 196, the last
        // one cut by the clip, and skips the rest.
        if (x >= width()) break;
        const QRect box(QPoint(x, 0), frameBox);
        // Filled before the image, so a missing frame leaves a faint box and a narrow one gets
        // faint sides.
        painter.fillRect(box, QColor(255, 255, 255, 15));
        if (frame && !frame->isNull()) {
            // Fits the whole image into the box and centres it: an upright 1080 by 1920 frame
            // becomes 30 by 54.
            const QSize fitted = frame->size().scaled(frameBox, Qt::KeepAspectRatio);
            painter.drawImage(QRect(box.center() - QPoint(fitted.width() / 2, fitted.height() / 2), fitted), *frame);
        }
        x += frameBox.width() + frameGap;
    }
    painter.restore();

    QPainterPath rule;
    rule.addRoundedRect(QRectF(0, framesHeight + 4, width(), 3), 1.5, 1.5);
    painter.fillPath(rule, colour_);

    if (hasFocus()) {
        painter.setPen(QPen(Theme::accent().resolve(), 2));
        // The pen is 2 wide and centred on its line, so an inset of 1 keeps the whole ring inside
        // the button.
        painter.drawRoundedRect(QRectF(1, 1, width() - 2, framesHeight - 2), 5, 5);
    }
}

} // namespace tarnix
