/*
 * Paints one row of the coverage table and works out where its parts lie. The geometry is a chain:
 * each rectangle is derived from the one to its left, while the small frames are counted in from
 * the right edge and the facts text gets what is left between. Painting uses the same rectangle
 * functions that are offered to callers, so a part found by its rectangle is where it was drawn.
 * Nothing is kept between calls: the row, its pictures and its folded state come in each time, and
 * the paint helpers save and restore the painter where they change it.
 */
#include "app/coverage/moment_cell.h"

#include <QPainterPath>
#include <QStringList>
#include <algorithm>

#include "app/kit/system_symbols.h"
#include "app/kit/theme.h"

namespace tarnix::MomentCell {

namespace {

constexpr int inset = 4;
constexpr int boxSide = 14;
constexpr int markSide = 12;
constexpr int nameWidth = 170;
constexpr int frameWidth = 48;
constexpr int frameHeight = 27;
// The row heights in the header are built on these sizes. One line of picks ends at 40 + 58 = 98,
// which leaves 8 pixels of 106, and two lines end at 40 + 58 + 6 + 58 = 162, which leaves 8 of
// 170. Changing a pick's height or gap means changing those heights too.
constexpr int pickWidth = 103;
constexpr int pickHeight = 58;
constexpr int pickGap = 6;

// Makes the plural by adding an "s", so it suits only words that form it that way. Zero is plural
// too: "0 shots".
QString counted(std::int64_t count, const char* word) {
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(word) + (count == 1 ? "" : "s");
}

QString duration(double seconds) { return QString::fromStdString(formatDuration(seconds)); }

QColor markTint(MomentCoverage::Mark mark) {
    switch (mark) {
    case MomentCoverage::Mark::found:
        return Theme::green().resolve();
    case MomentCoverage::Mark::thin:
        return QColor(255, 159, 10);
    case MomentCoverage::Mark::missing:
        break;
    }
    // Missing shares the tertiary tint that paintMark gives to a row without a mark; only the
    // symbol tells the two apart.
    return Theme::tertiary().resolve();
}

// A found moment's mark is full, a thin one's half full, a missing one's
// empty, and a row of suggestions has none.
std::string_view markSymbol(std::optional<MomentCoverage::Mark> mark) {
    if (!mark) return "minus.circle";
    switch (*mark) {
    case MomentCoverage::Mark::found:
        return "circle.fill";
    case MomentCoverage::Mark::thin:
        return "circle.lefthalf.filled";
    case MomentCoverage::Mark::missing:
        break;
    }
    return "circle";
}

// The symbol is sized by the width alone, so the rectangle is expected to be square, as markRect
// makes it.
void paintMark(QPainter& painter, const QRect& rect, std::optional<MomentCoverage::Mark> mark) {
    const QColor tint = mark ? markTint(*mark) : Theme::tertiary().resolve();
    painter.drawPixmap(rect.topLeft(), systemSymbol(markSymbol(mark), rect.width(), tint, SymbolWeight::semibold));
}

void paintBox(QPainter& painter, const QRect& rect, bool on, bool enabled) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor edge = Theme::secondary().resolve();
    QColor fill = Theme::accent().resolve();
    if (!enabled) {
        // The edge colour may be translucent already, so its own alpha is scaled down instead of
        // being replaced.
        edge.setAlphaF(edge.alphaF() * 0.4F);
        fill.setAlphaF(0.4F);
    }
    // Half a pixel inwards puts the one-pixel outline on pixel centres; on whole coordinates
    // antialiasing would smear it over two pixels.
    const QRectF box = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (on) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, 3, 3);
        painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The tick's offsets are in pixels and fit the 14-pixel box: its points fall at about
        // (3.7, 7), (6.3, 10.1) and (10.5, 3.9). Another box size needs other offsets.
        const QPointF a(box.left() + 3.2, box.center().y());
        const QPointF b(box.left() + 5.8, box.bottom() - 3.4);
        const QPointF c(box.right() - 3, box.top() + 3.4);
        painter.drawPolyline(QPolygonF({a, b, c}));
    } else {
        painter.setPen(QPen(edge, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 3, 3);
    }
    painter.restore();
}

// Shows the whole picture, never cropped, centred on black. An upright 1080 x 1920 picture in a
// 103 x 58 pick is drawn 32 x 58 with black at both sides. Without a picture, or with a null one,
// the black rounded rectangle stands alone as a placeholder.
void paintPicture(QPainter& painter, const QRect& rect, const std::optional<QImage>& picture, double radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect), radius, radius);
    painter.setClipPath(clip);
    painter.fillRect(rect, Theme::black().resolve());
    if (picture && !picture->isNull()) {
        const QSize fitted = picture->size().scaled(rect.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), fitted);
        target.moveCenter(rect.center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, *picture);
    }
    painter.restore();
}

void paintText(QPainter& painter, const QRect& rect, const QString& text, const QFont& font, const QColor& colour) {
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    // The text is measured with the very font it is drawn in; other metrics would cut it too early
    // or let it run past the rectangle.
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, shown);
    painter.restore();
}

// The first line of the row, whatever the row's full height. The parts placed by it therefore stay
// where they are when the row unfolds.
QRect lineOf(const QRect& row) { return QRect(row.left() + inset, row.top(), row.width() - 2 * inset, lineHeight); }

void paintFrames(QPainter& painter, const QRect& rect, const std::vector<std::optional<QImage>>* pictures) {
    // No list of pictures counts as none. The count must be worked out as in framesLeft, because
    // frameRect places each frame by the total.
    const int shown = pictures ? std::min<int>(smallFrames, static_cast<int>(pictures->size())) : 0;
    for (int index = 0; index < shown; ++index)
        paintPicture(painter, frameRect(rect, index, shown), (*pictures)[static_cast<std::size_t>(index)], 3);
}

// The x where the facts text has to stop: 8 pixels before the first small frame, or the end of the
// line when no frames are drawn. An unfolded row passes hidden, as its pictures are in the pick
// buttons instead.
int framesLeft(const QRect& row, const std::vector<std::optional<QImage>>* pictures, bool hidden) {
    const int shown = hidden || !pictures ? 0 : std::min<int>(smallFrames, static_cast<int>(pictures->size()));
    return shown == 0 ? lineOf(row).right() + 1 : frameRect(row, 0, shown).left() - 8;
}

} // namespace

// The facts come in order of urgency: people never heard replace everything else, then a moment
// without shots says so, and only then are the parts joined. Takes and angles are named from two
// upwards, since one of either says nothing.
QString factsText(const MomentCoverage& row) {
    if (!row.unheard.empty()) {
        QStringList names;
        for (const std::string& name : row.unheard) names << QString::fromStdString(name);
        return names.join(QStringLiteral(", ")) + QStringLiteral(" never heard");
    }
    if (row.shots < 1) return QStringLiteral("nothing found");
    QStringList parts{counted(row.shots, "shot")};
    if (row.takes >= 2) parts << QString::number(row.takes) + QStringLiteral(" takes");
    // "One camera" is a hint for small moments whose policy asks for all angles: it needs at most
    // two shots and fewer than two angles.
    if (row.angles >= 2)
        parts << QString::number(row.angles) + QStringLiteral(" angles");
    else if (row.cameras == 1 && row.shots <= 2 && row.moment.policy.angles == MomentPolicy::Pick::all)
        parts << QStringLiteral("one camera");
    // Named voices win over a mere count of speakers. At most three names are written and the rest
    // are counted, so five voices read as three names and "+2".
    if (!row.voices.empty()) {
        QStringList names;
        for (std::size_t index = 0; index < std::min<std::size_t>(3, row.voices.size()); ++index)
            names << QString::fromStdString(row.voices[index]);
        QString voices = names.join(QStringLiteral(", "));
        if (row.voices.size() > 3) voices += QStringLiteral(" +") + QString::number(row.voices.size() - 3);
        parts << voices;
    } else if (row.speakers && *row.speakers >= 1) {
        parts << counted(*row.speakers, "speaker");
    }
    parts << duration(row.seconds);
    return parts.join(QStringLiteral(" · "));
}

QString suggestedName(RejectReason reason, std::size_t count) {
    QString name = QString::fromStdString(Suggestion::reasonText(static_cast<std::int64_t>(count), reason));
    // Indexing the first letter of an empty string is not allowed, hence the test.
    if (!name.isEmpty()) name[0] = name[0].toUpper();
    return name;
}

QString suggestedFacts(const std::vector<Suggestion>& suggestions) {
    double seconds = 0;
    // Adds up the lengths of the suggested ranges, not of whole clips: ranges 2 to 5 and 10 to 14
    // give 7 seconds.
    for (const Suggestion& suggestion : suggestions) seconds += suggestion.shot.range.end - suggestion.shot.range.start;
    return counted(static_cast<std::int64_t>(suggestions.size()), "shot") + QStringLiteral(" · ") + duration(seconds);
}

QString markWord(MomentCoverage::Mark mark) {
    const std::string_view word = toText(mark);
    // A string_view need not end in a zero byte, so its size is passed along.
    return QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
}

QString reasonWord(RejectReason reason) {
    const std::string_view word = toText(reason);
    return QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
}

QString markTooltip(MomentCoverage::Mark mark) {
    switch (mark) {
    case MomentCoverage::Mark::found:
        return QStringLiteral("Covered");
    case MomentCoverage::Mark::thin:
        return QStringLiteral("Thin");
    case MomentCoverage::Mark::missing:
        break;
    }
    return QStringLiteral("Missing");
}

int momentHeight(const MomentCoverage& row, bool unfolded) {
    // A row without picks has nothing to unfold and keeps the single line. More than five picks
    // get the height of two lines, which is enough for any number because paintMoment stops at ten
    // buttons.
    if (!unfolded || row.picks.empty()) return lineHeight;
    return row.picks.size() <= 5 ? fewPicksHeight : manyPicksHeight;
}

QRect boxRect(const QRect& row) {
    const QRect line = lineOf(row);
    return QRect(line.left(), line.top() + (lineHeight - boxSide) / 2, boxSide, boxSide);
}

QRect markRect(const QRect& row) {
    const QRect line = lineOf(row);
    // QRect::right() is the last pixel inside, one less than left plus width, so 1 is added before
    // the gap of 8. In a row starting at 0 the box covers 4 to 17 and the mark begins at 26.
    return QRect(boxRect(row).right() + 1 + 8, line.top() + (lineHeight - markSide) / 2, markSide, markSide);
}

QRect nameRect(const QRect& row) { return QRect(markRect(row).right() + 1 + 8, row.top(), nameWidth, lineHeight); }

// Frames are aligned to the right as one block, so the total shown matters for each of them. In a
// row 600 wide from 0, three frames take 3 * 48 + 2 * 2 = 148 pixels and start at 448, 498 and
// 548.
QRect frameRect(const QRect& row, int index, int shown) {
    const QRect line = lineOf(row);
    const int width = shown * frameWidth + (shown - 1) * 2;
    return QRect(line.right() + 1 - width + index * (frameWidth + 2), line.top() + (lineHeight - frameHeight) / 2,
                 frameWidth, frameHeight);
}

QRect pickRect(const QRect& row, int index) {
    const int line = index / 5;
    const int column = index % 5;
    return QRect(row.left() + inset + column * (pickWidth + pickGap),
                 row.top() + lineHeight + line * (pickHeight + pickGap), pickWidth, pickHeight);
}

void paintMoment(QPainter& painter, const QRect& rect, const MomentLook& look) {
    // The look must carry a row; it is used without a test, while its pictures may be null.
    const MomentCoverage& row = *look.row;
    const bool strip = look.unfolded && !row.picks.empty();
    // Without picks there is nothing to include, so the box is drawn dimmed, though still ticked
    // when the look says included.
    paintBox(painter, boxRect(rect), look.included, !row.picks.empty());
    paintMark(painter, markRect(rect), row.mark);
    const QColor nameColour =
        row.mark == MomentCoverage::Mark::missing ? Theme::secondary().resolve() : Theme::text().resolve();
    paintText(painter, nameRect(rect), QString::fromStdString(row.moment.name), Theme::emphasisFont(), nameColour);
    const int factsLeft = nameRect(rect).right() + 1 + 12;
    // In a narrow row the frames reach into the facts' place: with five frames the width would
    // turn negative below 488 pixels, so it stops at zero.
    const QRect facts(factsLeft, rect.top(), std::max(0, framesLeft(rect, look.pictures, strip) - factsLeft),
                      lineHeight);
    paintText(painter, facts, factsText(row), Theme::smallDigitsFont(), Theme::secondary().resolve());
    if (!strip) {
        paintFrames(painter, rect, look.pictures);
        return;
    }
    const int buttons = std::min<int>(pickButtons, static_cast<int>(row.picks.size()));
    for (int index = 0; index < buttons; ++index) {
        // Pictures are matched to picks by index, and the list may be shorter than the picks.
        // Picks beyond its end get the black placeholder.
        const bool held = look.pictures && static_cast<std::size_t>(index) < look.pictures->size();
        paintPicture(painter, pickRect(rect, index),
                     held ? (*look.pictures)[static_cast<std::size_t>(index)] : std::optional<QImage>(), 4);
    }
}

void paintSuggested(QPainter& painter, const QRect& rect, RejectReason reason,
                    const std::vector<Suggestion>& suggestions, const std::vector<std::optional<QImage>>* pictures) {
    // The box's place is left empty, so marks and names still line up with those of the moment
    // rows.
    paintMark(painter, markRect(rect), std::nullopt);
    paintText(painter, nameRect(rect), suggestedName(reason, suggestions.size()), Theme::emphasisFont(),
              Theme::secondary().resolve());
    const int factsLeft = nameRect(rect).right() + 1 + 12;
    const QRect facts(factsLeft, rect.top(), std::max(0, framesLeft(rect, pictures, false) - factsLeft), lineHeight);
    paintText(painter, facts, suggestedFacts(suggestions), Theme::smallDigitsFont(), Theme::secondary().resolve());
    paintFrames(painter, rect, pictures);
}

void paintHeading(QPainter& painter, const QRect& rect, const QString& text) {
    const QRect label(rect.left() + 4, rect.top(), rect.width() - 8, rect.height() - 4);
    painter.save();
    painter.setFont(Theme::smallDigitsBoldFont());
    painter.setPen(Theme::tertiary().resolve());
    // Capitals are wider than small letters, so the text is raised before it is measured and cut.
    const QString shown = QFontMetrics(painter.font()).elidedText(text.toUpper(), Qt::ElideRight, label.width());
    painter.drawText(label, Qt::AlignLeft | Qt::AlignBottom, shown);
    painter.restore();
}

void paintSelection(QPainter& painter, const QRect& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::accentWash().resolve());
    // One pixel less at top and bottom leaves a gap of two between the washes of neighbouring
    // selected rows.
    painter.drawRoundedRect(QRectF(rect).adjusted(2, 1, -2, -1), 6, 6);
    painter.restore();
}

} // namespace tarnix::MomentCell
