/*
 * Shows a photo, a waveform or an offline note by switching the visibility of children that share
 * one widget. No layout manages them: place() sets their geometry by hand, on each resize and
 * after the audio and offline texts change. The photo is kept unscaled in picture_, and a null
 * picture_ tells place() that there is no photo to draw. WaveformView stores no bars but works
 * them out from its levels, progress and size at each paint, so a change to its public fields
 * needs an update() to be seen.
 */
#include "app/viewer/media_backdrop.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "app/kit/accessible_role.h"
#include "app/kit/style_colours.h"
#include "app/kit/system_symbols.h"
#include "app/kit/theme.h"

namespace tarnix {

namespace {

// Lets the label take whatever size it is given, regardless of its pixmap or text, and hands it
// back for use in the initialiser list.
QLabel* lowPriority(QLabel* label) {
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    return label;
}

} // namespace

WaveformView::WaveformView(QWidget* parent) : QWidget(parent) {}

// Ten levels in a width of 100 give slots of 10 and bars of 7, inset by 1.5. At progress 0.5 the
// fifth bar ends at 48.5 and counts as played; the sixth, from 51.5 to 58.5, does not.
std::vector<WaveformView::Bar> WaveformView::bars() const {
    std::vector<Bar> drawn;
    if (levels.empty()) return drawn;
    const double count = double(levels.size());
    const double wide = width();
    const double high = height();
    const double slot = wide / count;
    // With 200 levels in 100 pixels a slot is 0.5 wide but its bar still 1. The inset is then
    // -0.25, which keeps the bar centred on its slot while neighbours overlap.
    const double bar = std::max(slot * 0.7, 1.0);
    const double inset = (slot - bar) / 2;
    const double middle = high / 2;
    const double played = std::clamp(progress, 0.0, 1.0) * wide;
    drawn.reserve(levels.size());
    for (std::size_t index = 0; index < levels.size(); ++index) {
        const double left = slot * double(index) + inset;
        // A silent level still leaves a mark 2 pixels high.
        const double tall = std::max(high * double(levels[index]), 2.0);
        drawn.push_back({QRectF(left, middle - tall / 2, bar, tall), played >= left + bar});
    }
    return drawn;
}

void WaveformView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (levels.empty()) {
        // Without levels a thin line across the middle stands in for the bars.
        painter.fillRect(QRectF(0, height() / 2.0 - 0.5, width(), 1), Theme::tertiary().resolve());
        return;
    }
    const QColor accent = Theme::accent().resolve();
    const QColor secondary = Theme::secondary().resolve();
    painter.setPen(Qt::NoPen);
    for (const Bar& bar : bars()) {
        painter.setBrush(bar.played ? accent : secondary);
        const double radius = bar.rect.width() / 2;
        painter.drawRoundedRect(bar.rect, radius, radius);
    }
}

MediaBackdrop::MediaBackdrop(QWidget* parent)
    : QWidget(parent), image(lowPriority(new QLabel(this))), waveform(new WaveformView(this)),
      caption(lowPriority(new QLabel(this))), missing(new QWidget(this)), missingGlyph(new QLabel(missing)),
      missingLine(new QLabel("Offline, no preview", missing)) {
    applySurface(*this, Theme::black(), std::nullopt, 6);
    // Nothing here takes the mouse: clicks reach the player beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    image->setAlignment(Qt::AlignCenter);
    caption->setFont(Theme::smallDigitsFont());
    caption->setStyleSheet(labelStyle(Theme::secondary().resolve()));
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // A name that happens to contain markup is shown as written rather than read as rich text.
    caption->setTextFormat(Qt::PlainText);
    const QColor tertiary = Theme::tertiary().resolve();
    missingGlyph->setPixmap(systemSymbol("externaldrive.badge.xmark", 28, tertiary, SymbolWeight::light));
    missingGlyph->setAlignment(Qt::AlignCenter);
    missingLine->setFont(Theme::bodyFont());
    missingLine->setStyleSheet(labelStyle(tertiary));
    missingLine->setAlignment(Qt::AlignCenter);
    auto* stack = new QVBoxLayout(missing);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(missingGlyph, 0, Qt::AlignHCenter);
    stack->addWidget(missingLine, 0, Qt::AlignHCenter);
    missing->hide();
    setAccessibleRole(*this, QAccessible::Graphic);
    hide();
}

void MediaBackdrop::showPhoto(const QImage& picture) {
    setAccessibleName("Photo");
    picture_ = picture;
    showPicture();
    image->show();
    waveform->hide();
    caption->hide();
    missing->hide();
    show();
}

void MediaBackdrop::showAudio(const std::vector<float>& levels, const QString& name) {
    setAccessibleName(name + ", audio only, waveform");
    // Dropped before place() runs below, which would otherwise scale the old photo again for a
    // hidden label.
    picture_ = QImage();
    image->clear();
    image->hide();
    waveform->levels = levels;
    waveform->update();
    waveform->show();
    caption->setText(name + (levels.empty() ? " · audio" : " · audio only"));
    caption->show();
    missing->hide();
    show();
    // Comes after the text is set, since the caption's height is taken from its size hint.
    place();
}

void MediaBackdrop::showOffline(const QString& name) {
    setAccessibleName(name + ", offline, no preview");
    picture_ = QImage();
    image->clear();
    image->hide();
    waveform->levels.clear();
    waveform->update();
    waveform->hide();
    caption->hide();
    missing->show();
    show();
    place();
}

// Releases the photo and the levels. The waveform and the caption keep their own visibility,
// because whichever show function comes next sets it for all four children.
void MediaBackdrop::hideBackdrop() {
    hide();
    picture_ = QImage();
    image->clear();
    waveform->levels.clear();
    waveform->update();
    missing->hide();
}

void MediaBackdrop::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

// The photo fills the backdrop, scaled to fit; the waveform runs 24 pixels
// in from either side, 120 high, centred; the caption sits 14 below it.
void MediaBackdrop::place() {
    image->setGeometry(rect());
    // A backdrop narrower than 48 gives a width of 0 instead of a negative one.
    waveform->setGeometry(24, height() / 2 - 60, std::max(0, width() - 48), 120);
    // In a height of 400 the waveform covers rows 140 to 259, so the caption starts at 259 + 1 +
    // 14 = 274.
    caption->setGeometry(0, waveform->geometry().bottom() + 1 + 14, width(), caption->sizeHint().height());
    const QSize note = missing->sizeHint();
    missing->setGeometry((width() - note.width()) / 2, (height() - note.height()) / 2, note.width(), note.height());
    // The label's pixmap was made for the earlier size, so it is made anew from the full picture,
    // which keeps repeated resizing from blurring it.
    if (!picture_.isNull()) showPicture();
}

void MediaBackdrop::showPicture() {
    // A photo set before the backdrop has a size is not lost: the resize that gives it one draws
    // it through place().
    if (picture_.isNull() || width() <= 0 || height() <= 0) return;
    // A 4000 by 3000 photo in an 800 by 400 backdrop becomes 533 by 400, and the label centres it.
    image->setPixmap(QPixmap::fromImage(picture_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

} // namespace tarnix
