/*
 * Draws the voice note overlay and its level meter. A note goes through showListening, any number
 * of updates and then finish, which leaves the result up for a moment before hiding. The words,
 * their colour and the smoothed level live in the child widgets, and each stage overwrites what
 * the one before left there. A token in pendingHide ties the delayed hide to the finish that asked
 * for it.
 */
#include "app/viewer/voice_hud.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/keys/bound_chord.h"
#include "app/kit/accessible_role.h"
#include "app/kit/style_colours.h"
#include "app/kit/theme.h"

namespace tarnix {

LevelMeter::LevelMeter(QWidget* parent) : QWidget(parent) {
    setFixedSize(120, 6);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LevelMeter::report(float value) {
    level = value;
    // Each report keeps 60 % of the old value: from 0, three reports of 1 give 0.4, 0.64 and
    // 0.784. The bar therefore moves only as reports arrive, not with time.
    smoothed = value * 0.4f + smoothed * 0.6f;
    QWidget::update();
}

double LevelMeter::fill() const {
    // A negative level or not-a-number draws nothing.
    if (!(smoothed > 0)) return 0;
    // A level above full scale fills the track and goes no further.
    return std::min(static_cast<double>(smoothed), 1.0);
}

void LevelMeter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double round = height() / 2.0;
    // The track shows even in silence, so an empty meter still reads as one.
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.12f));
    painter.drawRoundedRect(QRectF(rect()), round, round);
    const double wide = width() * fill();
    // A fill of one pixel or less is left out: at a width of 120, that is a share up to about
    // 0.008.
    if (wide <= 1) return;
    painter.setBrush(Theme::accent().resolve());
    painter.drawRoundedRect(QRectF(0, 0, wide, height()), round, round);
}

VoiceHUD::VoiceHUD(QWidget* parent)
    : QWidget(parent), transcript(new QLabel(this)), hint(new QLabel(this)), meter(new LevelMeter(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont words = Theme::bodyFont();
    words.setPointSizeF(20);
    words.setWeight(QFont::Medium);
    transcript->setFont(words);
    transcript->setWordWrap(true);
    transcript->setAlignment(Qt::AlignCenter);
    // Dictated words are shown as they come; a "<" among them must not turn the label into rich
    // text.
    transcript->setTextFormat(Qt::PlainText);
    transcript->setStyleSheet(labelStyle(Theme::text().resolve()));
    // Three lines at most.
    transcript->setMaximumHeight(QFontMetrics(words).lineSpacing() * 3);
    hint->setFont(Theme::smallFont());
    hint->setAlignment(Qt::AlignCenter);
    hint->setTextFormat(Qt::PlainText);
    hint->setStyleSheet(labelStyle(Theme::tertiary().resolve()));

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 12, 24, 12);
    stack->setSpacing(10);
    // The stretches above and below keep the group centred when the overlay is higher than its
    // content.
    stack->addStretch(1);
    stack->addWidget(meter, 0, Qt::AlignHCenter);
    stack->addWidget(transcript);
    stack->addWidget(hint);
    stack->addStretch(1);
    setAccessibleRole(*this, QAccessible::Grouping);
    hide();
}

QSize VoiceHUD::sizeHint() const {
    // As wide as the words on one line, up to a width that keeps three
    // lines readable; as high as the words then wrap.
    const int words = transcript->fontMetrics().horizontalAdvance(transcript->text());
    const int hinted = hint->fontMetrics().horizontalAdvance(hint->text());
    // The 48 is the layout's left and right margins, with 8 to spare. Text 300 wide gives 356,
    // text 100 wide is raised to 260 and text 700 wide is held at 560, where it wraps.
    const int wide = std::clamp(std::max(words, hinted) + 48 + 8, 260, 560);
    return {wide, std::max(96, layout()->totalHeightForWidth(wide))};
}

void VoiceHUD::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = QColor::fromRgbF(0.06f, 0.06f, 0.06f, 0.9f);
    QColor stroke = Theme::accent().resolve();
    stroke.setAlphaF(0.5f);
    painter.setPen(QPen(stroke, 1));
    painter.setBrush(fill);
    // Half a pixel in on each side, so that the one pixel outline, centred on its path, falls
    // inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

void VoiceHUD::showListening() {
    // Disowns the hide still due from an earlier finish, which would otherwise close the overlay
    // in the middle of this note.
    pendingHide.reset();
    setAccessibleName("Listening");
    transcript->setText("Listening…");
    transcript->setStyleSheet(labelStyle(Theme::tertiary().resolve()));
    const std::optional<KeyChord> chord = boundChord("note.voice", KeyContext::any);
    hint->setText("Hold " + (chord ? chord->displayText() : QString("the voice note key")) + ", release to save");
    meter->report(0);
    show();
    raise();
}

// This name hides QWidget::update within the class, so a plain repaint has to be asked for as
// QWidget::update(). Empty text returns the overlay to its listening look, and the level counts
// either way.
void VoiceHUD::update(const QString& text, bool isFinal, float level) {
    if (!text.isEmpty()) {
        setAccessibleName(text);
        transcript->setText(text);
        transcript->setStyleSheet(labelStyle((isFinal ? Theme::text() : Theme::secondary()).resolve()));
    } else {
        setAccessibleName("Listening");
        transcript->setText("Listening…");
        transcript->setStyleSheet(labelStyle(Theme::tertiary().resolve()));
    }
    meter->report(level);
}

// Does not show the overlay itself, so it relies on showListening having done so.
void VoiceHUD::finish(const QString& text) {
    transcript->setText(text);
    transcript->setStyleSheet(labelStyle(Theme::text().resolve()));
    hint->clear();
    meter->report(0);
    const QUuid token = QUuid::createUuid();
    pendingHide = token;
    QTimer::singleShot(1200, this, [self = QPointer<VoiceHUD>(this), token] {
        // The timer is never stopped, only outdated: if a new note starts 0.5 s after this finish,
        // the token is gone when the timer fires at 1.2 s and the overlay stays.
        if (self && self->pendingHide == token) self->hide();
    });
}

} // namespace tarnix
