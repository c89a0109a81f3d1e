#include "app/search/result_cell.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <tuple>

#include "app/kit/theme.h"

namespace tarnix {

namespace {

std::string seconds(double length) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", std::max(length, 0.0));
    return text;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

std::string nameOf(const Clip& clip) { return std::filesystem::path(clip.filename).stem().string(); }

double shotLength(const ShotResult& result) { return result.shot.range.end - result.shot.range.start; }

QColor faded(QColor colour, double alpha) {
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

double fadeSeconds() { return Theme::reduceMotion() ? 0.1 : 0.2; }

// The stack mark: a filled circle with a check cut into it.
void paintStackMark(QPainter& painter, const QRectF& box) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::amber().resolve());
    painter.drawEllipse(box);
    QPen check(Qt::black, box.width() * 0.14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(check);
    painter.setBrush(Qt::NoBrush);
    const double x = box.left();
    const double y = box.top();
    const double s = box.width();
    painter.drawPolyline(
        QPolygonF{{x + s * 0.28, y + s * 0.52}, {x + s * 0.44, y + s * 0.68}, {x + s * 0.72, y + s * 0.36}});
}

// The note mark: a filled speech bubble with its lines cut into it.
void paintNoteMark(QPainter& painter, const QRectF& box) {
    const double s = box.width();
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(box.left(), box.top() + s * 0.08, s, s * 0.7), s * 0.22, s * 0.22);
    QPainterPath tail;
    tail.moveTo(box.left() + s * 0.22, box.top() + s * 0.7);
    tail.lineTo(box.left() + s * 0.18, box.top() + s);
    tail.lineTo(box.left() + s * 0.5, box.top() + s * 0.74);
    tail.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.fillPath(bubble.united(tail), Theme::accent().resolve());
    painter.setPen(QPen(Qt::black, s * 0.1, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(box.left() + s * 0.25, box.top() + s * 0.34),
                     QPointF(box.right() - s * 0.25, box.top() + s * 0.34));
    painter.drawLine(QPointF(box.left() + s * 0.25, box.top() + s * 0.52),
                     QPointF(box.right() - s * 0.4, box.top() + s * 0.52));
}

// Text laid out once for drawing, never read as markup.
QStaticText plainText(const QString& text) {
    QStaticText laidOut(text);
    laidOut.setTextFormat(Qt::PlainText);
    return laidOut;
}

// What every row's picture tile of a size shares: the black rounded tile,
// its border alone, and the two together for a row without a picture. Kept
// for the few sizes and borders of the moment; used on the GUI thread.
struct TileParts {
    QImage base;
    QImage edge;
    QImage bare;
};

const TileParts& tileParts(const QSizeF& size, qreal pixelRatio, QRgb border) {
    static std::map<std::tuple<int, int, qreal, QRgb>, TileParts> made;
    const QSize pixels = (size * pixelRatio).toSize();
    const auto key = std::tuple(pixels.width(), pixels.height(), pixelRatio, border);
    if (const auto found = made.find(key); found != made.end()) return found->second;
    // A window resized through many widths leaves only its last ones.
    if (made.size() >= 8) made.clear();
    const auto blank = [&] {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(pixelRatio);
        image.fill(Qt::transparent);
        return image;
    };
    const QRectF bounds(QPointF(0, 0), size);
    TileParts& parts = made[key];
    parts.base = blank();
    {
        QPainter painter(&parts.base);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath corners;
        corners.addRoundedRect(bounds, 6, 6);
        painter.fillPath(corners, Qt::black);
    }
    parts.edge = blank();
    {
        QPainter painter(&parts.edge);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgba(border), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    parts.bare = parts.base.copy();
    parts.bare.setDevicePixelRatio(pixelRatio);
    {
        QPainter painter(&parts.bare);
        painter.drawImage(QPointF(0, 0), parts.edge);
    }
    return parts;
}

} // namespace

std::vector<std::string> ResultCell::facts(const ShotResult& result) {
    std::vector<std::string> entries;
    if (result.clip.kind == MediaKind::photo) {
        entries.push_back(std::to_string(result.clip.width) + "\u00D7" + std::to_string(result.clip.height));
    } else {
        entries.push_back(formatDuration(result.hitTime));
        entries.push_back(seconds(result.isClip() ? result.clip.duration : shotLength(result)));
    }
    if (result.moments.size() > 1) entries.push_back(std::to_string(result.moments.size()) + " moments");
    if (result.takeCount() > 1) entries.push_back(std::to_string(result.takeCount()) + " takes");
    return entries;
}

std::string ResultCell::accessibilityText(const ShotResult& result, std::string_view separator) const {
    std::vector<std::string> parts{nameOf(result.clip)};
    if (result.clip.kind == MediaKind::audio) parts.emplace_back("audio");
    if (result.clip.kind == MediaKind::photo) parts.emplace_back("photo");
    for (std::string& fact : facts(result)) parts.push_back(std::move(fact));
    if (!result.labels.empty()) parts.push_back(joined(result.labels, ", "));
    if (!result.why.empty()) parts.push_back(result.why.front());
    const bool noteReason =
        std::ranges::any_of(result.why, [](const std::string& reason) { return reason.starts_with("note:"); });
    if (result.hasNote && !noteReason) parts.emplace_back("has a note");
    if (flags.isStacked) parts.emplace_back("in a stack");
    if (result.takeCount() > 1) parts.push_back(std::to_string(result.takeCount()) + " takes of this setup");
    if (result.weak) parts.emplace_back("faint match");
    if (result.clip.kind == MediaKind::video && flags.offline)
        parts.emplace_back(flags.previewable ? "preview only" : "offline, no preview");
    return joined(parts, separator);
}

void ResultCell::configure(const ShotResult& shown, const std::optional<QImage>& thumbnail, bool isOffline,
                           bool isPreviewable, bool showsReasons) {
    result = shown;
    skimFraction.reset();
    look.caption = QString::fromStdString(nameOf(shown.clip));
    std::vector<std::string> entries;
    if (showsReasons && !shown.why.empty()) {
        entries.push_back(seconds(shotLength(shown)));
        for (std::size_t i = 0; i < std::min<std::size_t>(2, shown.why.size()); ++i) entries.push_back(shown.why[i]);
    } else {
        entries = facts(shown);
    }
    look.factsText = QString::fromStdString("· " + joined(entries, " · "));
    look.noteShown = shown.hasNote;
    flags.offline = isOffline;
    flags.previewable = isPreviewable;
    look.accessibleLabel = QString::fromStdString(accessibilityText(shown, ", "));
    look.toolTip = QString::fromStdString(accessibilityText(shown, " · "));
    switch (shown.clip.kind) {
    case MediaKind::audio:
        look.badgeText = "Audio";
        look.badgeShown = true;
        break;
    case MediaKind::photo:
        look.badgeText = "Photo";
        look.badgeShown = true;
        break;
    case MediaKind::video:
        look.badgeText = flags.previewable ? "Preview" : "Offline";
        look.badgeShown = flags.offline;
        break;
    }
    look.badgeColour =
        shown.clip.kind == MediaKind::video && !flags.previewable ? Theme::red().resolve() : Theme::text().resolve();
    keyframeImage = thumbnail.value_or(QImage());
    this->shown = keyframeImage;
    fadeStart.reset();
    look.pictureAlpha = shown.weak ? 0.45 : 1;
    look.captionAlpha = shown.weak ? 0.6 : 1;
}

void ResultCell::setKeyframe(const QImage& image) {
    const bool first = keyframeImage.isNull() && !image.isNull();
    keyframeImage = image;
    if (skimFraction) return;
    if (first) fadeStart = std::chrono::steady_clock::now();
    shown = image;
}

bool ResultCell::showSkim(std::optional<double> fraction) {
    if (!result || result->clip.kind != MediaKind::video || (flags.offline && !flags.previewable)) return false;
    skimFraction = fraction;
    if (!fraction) {
        shown = keyframeImage;
        return true;
    }
    const double f = std::clamp(*fraction, 0.0, 1.0);
    const double time =
        result->isClip() ? f * result->clip.duration : result->shot.range.start + f * shotLength(*result);
    if (skim)
        if (const std::optional<QImage> frame = skim(time)) shown = *frame;
    return true;
}

void ResultCell::setStacked(bool stacked) {
    const bool changed = stacked != flags.isStacked;
    flags.isStacked = stacked;
    if (changed && result) look.accessibleLabel = QString::fromStdString(accessibilityText(*result, ", "));
}

void ResultCell::prepareForReuse() {
    look.badgeShown = false;
    look.noteShown = false;
    flags.isStacked = false;
    thumbnailTask.reset();
    keyframeImage = QImage();
    shown = QImage();
    tile_ = {};
    skimFraction.reset();
    fadeStart.reset();
    flags.isHovered = false;
    result.reset();
    skim = nullptr;
}

QColor ResultCell::pictureBorder() const {
    return flags.isHovered && !flags.isSelected ? Theme::hoverStroke().resolve() : Theme::hairline().resolve();
}

QColor ResultCell::ringColour() const {
    if (!flags.isSelected) return Qt::transparent;
    return flags.panelHasKeyboard ? Theme::accent().resolve() : Theme::grey().resolve();
}

QRect ResultCell::pictureRect(const QRect& row) {
    return QRect(row.left(), row.top(), row.width(), std::max(0, row.height() - captionHeight));
}

double ResultCell::fadeProgress() const {
    if (!fadeStart) return 1;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - *fadeStart).count();
    return std::clamp(elapsed / fadeSeconds(), 0.0, 1.0);
}

bool ResultCell::fading() const { return fadeProgress() < 1; }

const QImage& ResultCell::tileImage(const QSizeF& size, qreal pixelRatio, double opacity, QRgb border) const {
    const QSize pixels = (size * pixelRatio).toSize();
    if (tile_.from == shown.cacheKey() && tile_.opacity == opacity && tile_.border == border &&
        tile_.image.size() == pixels && tile_.image.devicePixelRatio() == pixelRatio)
        return tile_.image;
    tile_.image = tileParts(size, pixelRatio, border).base.copy();
    tile_.image.setDevicePixelRatio(pixelRatio);
    tile_.from = shown.cacheKey();
    tile_.opacity = opacity;
    tile_.border = border;
    QPainter painter(&tile_.image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(QPointF(0, 0), size);
    QPainterPath corners;
    corners.addRoundedRect(bounds, 6, 6);
    painter.setClipPath(corners);
    // Scaled first and laid on one to one: scaled as it is drawn, the raster
    // engine splits the picture's rows among threads of its own and the GUI
    // thread waits for them, for as long as a busy machine keeps them from a
    // core.
    const QSize fitted = (QSizeF(shown.size()).scaled(size, Qt::KeepAspectRatio) * pixelRatio).toSize();
    if (!fitted.isEmpty()) {
        QImage picture =
            shown.size() == fitted ? shown : shown.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        picture.setDevicePixelRatio(pixelRatio);
        painter.drawImage(QPointF(std::round((pixels.width() - fitted.width()) / 2.0) / pixelRatio,
                                  std::round((pixels.height() - fitted.height()) / 2.0) / pixelRatio),
                          picture);
    }
    // A faint picture over the black base is the picture darkened: black
    // laid over it, which costs a plain fill where scaling at an opacity
    // under the rounded clip takes the painter's slow path.
    if (opacity < 1) painter.fillRect(bounds, QColor(0, 0, 0, qRound((1 - opacity) * 255)));
    painter.setClipping(false);
    painter.drawImage(QPointF(0, 0), tileParts(size, pixelRatio, border).edge);
    return tile_.image;
}

const ResultCell::CaptionLine& ResultCell::captionLine(int width) const {
    if (line_.width == width && line_.caption == look.caption && line_.facts == look.factsText &&
        line_.badge == look.badgeText)
        return line_;
    line_.width = width;
    line_.caption = look.caption;
    line_.facts = look.factsText;
    line_.badge = look.badgeText;
    // The name gives way to the facts, cut in the middle, but only down to
    // three fifths of the row (or its own width when shorter): past that
    // the facts are cut at their tail, so that long facts, such as a
    // group's moments and takes, never leave a cell without the name that
    // tells it; the tooltip keeps them whole. The facts follow the name as
    // it shows. Widths are measured unrounded, so that a text that fits is
    // never cut for a fraction.
    const QFontMetricsF captionMetrics(Theme::smallTitleFont());
    const QFontMetricsF factsMetrics(Theme::smallDigitsFont());
    const qreal available = std::max(0, width - 2 - 4 - 2);
    const qreal nameFloor = std::min(captionMetrics.horizontalAdvance(look.caption), available * 3 / 5);
    const qreal nameWide = std::max(nameFloor, available - factsMetrics.horizontalAdvance(look.factsText));
    const qreal factsWide = available - nameWide;
    const QString shownCaption = captionMetrics.elidedText(look.caption, Qt::ElideMiddle, nameWide);
    line_.shownCaption = plainText(shownCaption);
    line_.shownFacts = plainText(factsMetrics.elidedText(look.factsText, Qt::ElideRight, factsWide));
    line_.factsLeft = 2 + captionMetrics.horizontalAdvance(shownCaption) + 4;
    line_.badgeWide = QFontMetrics(Theme::smallDigitsBoldFont()).horizontalAdvance(look.badgeText) + 10;
    return line_;
}

void ResultCell::paint(QPainter& painter, const QRect& row) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The tiles are made at the device's pixels and drawn one to one: a
    // smooth transform would only send each of them down the raster
    // engine's general path, which hands its rows to the thread pool and
    // waits for them.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRectF picture = pictureRect(row);

    if (const QColor ring = ringColour(); ring.alpha() > 0) {
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(picture.adjusted(-2, -2, 2, 2), 8, 8);
    }

    // A picture fading in is laid over the bare tile at the fade's opacity,
    // which gives what the tile made at that opacity would show.
    const qreal pixelRatio = painter.device()->devicePixelRatioF();
    const QRgb border = pictureBorder().rgba();
    const double fadedIn = shown.isNull() ? 0 : fadeProgress();
    if (fadedIn < 1) painter.drawImage(picture.topLeft(), tileParts(picture.size(), pixelRatio, border).bare);
    if (fadedIn > 0) {
        const qreal opacity = painter.opacity();
        painter.setOpacity(opacity * fadedIn);
        painter.drawImage(picture.topLeft(), tileImage(picture.size(), pixelRatio, look.pictureAlpha, border));
        painter.setOpacity(opacity);
    }
    if (skimFraction) {
        const double f = std::clamp(*skimFraction, 0.0, 1.0);
        const QRectF head(picture.left() + f * (picture.width() - 2), picture.top(), 2, picture.height());
        painter.fillRect(head.adjusted(-1, 0, 1, 0), QColor(0, 0, 0, 153));
        painter.fillRect(head, Theme::text().resolve());
    }

    const CaptionLine& line = captionLine(row.width());
    if (look.badgeShown) {
        const QFontMetrics metrics(Theme::smallDigitsBoldFont());
        const QRectF badge(picture.left() + 8, picture.top() + 8, line.badgeWide, metrics.height() + 2);
        QPainterPath back;
        back.addRoundedRect(badge, 4, 4);
        painter.fillPath(back, QColor(0, 0, 0, 158));
        painter.setFont(Theme::smallDigitsBoldFont());
        painter.setPen(look.badgeColour);
        painter.drawText(badge, Qt::AlignCenter, look.badgeText);
    }

    const double mark = 15;
    double right = picture.right() + 1 - 8;
    if (look.noteShown) {
        paintNoteMark(painter, QRectF(right - mark, picture.top() + 8, mark, mark));
        right -= mark + 4;
    }
    if (flags.isStacked) paintStackMark(painter, QRectF(right - mark, picture.top() + 8, mark, mark));

    // Laid out text is placed by its top: the font's own ascent above the
    // baseline puts it where text drawn at the baseline would lie.
    const int top = int(picture.bottom()) + 1 + 6;
    const int baseline = top + QFontMetrics(Theme::smallTitleFont()).ascent();
    painter.setFont(Theme::smallTitleFont());
    painter.setPen(faded(Theme::text().resolve(), look.captionAlpha));
    painter.drawStaticText(QPointF(row.left() + 2, baseline - QFontMetricsF(Theme::smallTitleFont()).ascent()),
                           line.shownCaption);
    painter.setFont(Theme::smallDigitsFont());
    painter.setPen(Theme::secondary().resolve());
    painter.drawStaticText(
        QPointF(row.left() + line.factsLeft, baseline - QFontMetricsF(Theme::smallDigitsFont()).ascent()),
        line.shownFacts);
    painter.restore();
}

} // namespace tarnix
