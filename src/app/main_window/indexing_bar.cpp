/*
 * Turns each IndexProgress into a line of text, a fraction and a time estimate, and shows them in
 * a strip of fixed height. Three static functions derive those values without touching a widget;
 * update() calls them, fills the labels and the bar, and hands the same line and fraction to the
 * dock. Height and visibility change together: update() opens the strip and hideBar() closes it.
 * The mouse handlers depend on onClick and leave presses and releases to QWidget while it is
 * empty.
 */
#include "app/main_window/indexing_bar.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/kit/locale_text.h"
#include "app/kit/style_colours.h"
#include "app/kit/theme.h"
#include "app/main_window/dock_progress.h"

namespace tarnix {

namespace {

constexpr int shownHeight = 48;
// The bar's steps: fine enough that 0.425 shows as itself.
constexpr int barSteps = 1000;

// A one-line label that cuts its text at the tail where it runs short of
// room, its text() still the whole line.
class TailLabel final : public QLabel {
public:
    explicit TailLabel(QWidget* parent) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        // The ignored width, with the zero minimum below, lets the layout squeeze the label, so a
        // long file name is cut instead of widening the window.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    // Cuts the text anew at each paint, so a resize needs no other bookkeeping.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect area = contentsRect();
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

} // namespace

IndexingBar::IndexingBar(QWidget* parent)
    : QWidget(parent), text(new TailLabel(this)), eta(new TailLabel(this)), bar(new QProgressBar(this)),
      dock(&DockProgress::shared()) {
    applySurface(*this, Theme::raised(), Theme::hairline(), 6);
    text->setFont(Theme::bodyFont());
    colourLabel(*text, Theme::text());
    eta->setFont(Theme::digitsFont());
    colourLabel(*eta, Theme::secondary());
    // Undoes TailLabel's ignored width: the estimate asks for its natural width and the status
    // line takes the rest.
    eta->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    bar->setRange(0, barSteps);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 0);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(text, 1);
    row->addStretch(0);
    row->addWidget(eta, 0);
    column->addLayout(row);
    column->addWidget(bar);
    column->addStretch(1);
    setShownHeight(0);
    hide();
}

void IndexingBar::setShownHeight(int height) {
    height_ = height;
    setFixedHeight(height);
}

// The first case that matches wins. With 10 of 10 clips done, none current, 3 of 5 audio and 0 of
// 4 faces, the line is "Listening 3 of 5".
QString IndexingBar::statusLine(const IndexProgress& p) {
    // Nothing moves until the user mends it, so that is the whole line.
    if (p.waiting) return QString::fromStdString(*p.waiting);
    if (p.stage == IndexProgress::Stage::probing) return "Reading " + localeCount(p.clipsTotal) + " clips";
    if (p.clipsDone >= p.clipsTotal && !p.current) {
        if (p.audioTotal > 0 && p.audioDone < p.audioTotal)
            return "Listening " + localeCount(p.audioDone) + " of " + localeCount(p.audioTotal);
        if (p.facesTotal > 0 && p.facesDone < p.facesTotal)
            return "Finding faces " + localeCount(p.facesDone) + " of " + localeCount(p.facesTotal);
        if (p.proxyTotal > 0 && p.proxyDone < p.proxyTotal) return "Making offline copies";
        return "Indexed " + localeCount(p.clipsTotal) + " clips";
    }
    // Clips in flight count as begun: 4 done and 1 in flight of 10 reads "Indexing 5 of 10". The
    // minimum keeps 9 done and 3 in flight from reading 12 of 10.
    QString line = "Indexing " + localeCount(std::min(p.clipsDone + p.inFlight, p.clipsTotal)) + " of " +
                   localeCount(p.clipsTotal);
    if (p.current) line += " \u00B7 " + QString::fromStdString(p.current->filename);
    return line;
}

double IndexingBar::progressValue(const IndexProgress& p) {
    double value = 0;
    // The copies count alone only with no clips and at least one copy, so the division in the
    // other branch has no zero divisor.
    if (p.clipsTotal != 0 || p.proxyTotal < 1) {
        // Without audio the picture fraction stands in, and the sum is that fraction. With
        // fraction 0.5 and audio 1 of 4 it is 0.35 + 0.075 = 0.425.
        const double audio = p.audioTotal >= 1 ? double(p.audioDone) / double(p.audioTotal) : p.fraction;
        value = 0.7 * p.fraction + 0.3 * audio;
    } else {
        value = double(p.proxyDone) / double(p.proxyTotal);
    }
    // std::clamp would let a NaN through, as every comparison with it is false.
    if (std::isnan(value)) return 0;
    return std::clamp(value, 0.0, 1.0);
}

QString IndexingBar::etaText(const std::optional<double>& seconds) {
    if (!seconds || std::isnan(*seconds)) return {};
    if (*seconds < 60) {
        // Cuts down to a multiple of 5: 47 gives 45, and 3 gives 0, which the next line lifts to
        // 5.
        long n = static_cast<long>(*seconds / 5) * 5;
        if (n < 6) n = 5;
        return "~" + QString::number(n) + " s";
    }
    // An estimate past any real run must not overflow the count.
    const double minutes = std::min(std::floor(*seconds / 60), 1e9);
    // Whole minutes plus one: 60 s reads "~2 min" and 125 s reads "~3 min".
    return "~" + QString::number(static_cast<long long>(minutes) + 1) + " min";
}

void IndexingBar::update(const IndexProgress& progress) {
    // isHidden() asks about this widget's own state, so a bar inside a window not yet on screen is
    // not shown again at each update.
    if (isHidden() || height_ == 0) {
        setShownHeight(shownHeight);
        show();
    }
    const QString line = statusLine(progress);
    text->setText(line);
    value_ = progressValue(progress);
    const int steps = static_cast<int>(std::lround(value_ * barSteps));
    if (bar->value() != steps) {
        // A progress bar paints itself at once for a step it can show, and
        // with it whatever else of the window waits for its next frame: a
        // stall of milliseconds for each event. Held off, the step is
        // painted with that frame.
        bar->setUpdatesEnabled(false);
        bar->setValue(steps);
        bar->setUpdatesEnabled(true);
    }
    const QString estimate = etaText(progress.eta);
    eta->setText(estimate);
    if (dock) dock->show(estimate.isEmpty() ? line : line + " \u00B7 " + estimate, value_);
}

void IndexingBar::hideBar() {
    hide();
    setShownHeight(0);
}

// The cursor is chosen on entry, so a change of onClick under a resting pointer shows the next
// time it enters.
void IndexingBar::enterEvent(QEnterEvent* event) {
    if (onClick)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QWidget::enterEvent(event);
}

void IndexingBar::mousePressEvent(QMouseEvent* event) {
    if (!onClick) return QWidget::mousePressEvent(event);
    // Accepting the press makes Qt send the matching release here too.
    event->accept();
}

void IndexingBar::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the bar does not click, so dragging off it cancels.
    if (!onClick || !rect().contains(event->position().toPoint())) return QWidget::mouseReleaseEvent(event);
    event->accept();
    onClick();
}

} // namespace tarnix
