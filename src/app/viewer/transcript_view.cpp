/*
 * Shows a transcript as one text document and ties its characters to words and times. load writes
 * the document through a TranscriptWriter and fills words, segments and wordSegment, whose ranges
 * are positions in that document. Later lookups from the mouse, the playhead and the kept range
 * search these lists, which must stay in both text and time order. The text view turns mouse
 * events into character indices and calls the pane, which updates its state and hands back shapes
 * to paint.
 */
#include "app/viewer/transcript_view.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/kit/edge_fade_scroll_view.h"
#include "app/kit/status_line.h"
#include "app/kit/style_colours.h"
#include "app/kit/theme.h"
#include "media/word_joining.h"

namespace tarnix {

namespace {

// The mark colour of selections and the kept bar.
QColor markColour(double alpha) {
    QColor colour = Theme::amber().resolve();
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

QColor whiteAt(double alpha) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(alpha)); }

QTextCharFormat bodyFormat() {
    QTextCharFormat format;
    format.setFont(Theme::bodyFont());
    format.setForeground(Theme::secondary().resolve());
    return format;
}

QTextCharFormat stampFormat() {
    QTextCharFormat format;
    format.setFont(Theme::smallDigitsFont());
    format.setForeground(Theme::tertiary().resolve());
    return format;
}

QTextCharFormat matchFormat() {
    QTextCharFormat format;
    format.setFont(Theme::emphasisFont());
    format.setForeground(Theme::text().resolve());
    format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    format.setUnderlineColor(QColor::fromRgbF(0.94f, 0.94f, 0.94f, 0.45f));
    return format;
}

QScrollArea* enclosingArea(QWidget* view) {
    // A scroll area puts its viewport between itself and its widget, so the direct parent is not
    // the area and the walk has to go on upwards.
    for (QWidget* parent = view->parentWidget(); parent != nullptr; parent = parent->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(parent)) return area;
    return nullptr;
}

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

// The text view.

TranscriptTextView::TranscriptTextView(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    // The mouse handlers below do the clicking and selecting, so Qt's own cursor and selection
    // stay off.
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setFocusPolicy(Qt::NoFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // Without tracking, move events come only while a button is held and hover would never run.
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::PointingHandCursor);
    document()->setUndoRedoEnabled(false);
    document()->setDocumentMargin(0);
}

int TranscriptTextView::characterIndex(QPointF point) const {
    // The count includes the closing paragraph separator, so the text is one shorter: a document
    // holding "abcd" counts 5 characters and gives a length of 4.
    const int length = document()->characterCount() - 1;
    int index = document()->documentLayout()->hitTest(point, Qt::FuzzyHit);
    if (index < 0) index = 0;
    // A hit past the last glyph is pulled back onto it: with length 10, index 10 becomes 9. The
    // test for 1 keeps an empty document at 0 instead of -1.
    if (index >= 1 && index >= length) index = length - 1;
    return index;
}

// Walks the blocks from the one holding the range's start to the last that begins before its end.
// The rectangles are in document coordinates, which are also the viewport's because fitText makes
// the view as tall as its document and the view never scrolls inside itself.
template <class Visit>
void TranscriptTextView::forEachLinePart(CharacterRange range, Visit visit) const {
    QTextDocument* text = document();
    QAbstractTextDocumentLayout* layout = text->documentLayout();
    for (QTextBlock block = text->findBlock(range.location); block.isValid() && block.position() < range.end();
         block = block.next()) {
        const QTextLayout* lines = block.layout();
        if (lines == nullptr) continue;
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        // A QTextLayout counts from the start of its block, so the range is shifted and clipped to
        // it; the block's length includes a separator that has no glyph. For a block at 100 with
        // length 21, the range 90 to 130 becomes 0 to 20.
        const int from = std::max(range.location - block.position(), 0);
        const int to = std::min(range.end() - block.position(), block.length() - 1);
        for (int index = 0; index < lines->lineCount(); ++index) {
            const QTextLine line = lines->lineAt(index);
            const int start = std::max(from, line.textStart());
            const int end = std::min(to, line.textStart() + line.textLength());
            // Lines outside the range end up with start at or past end, as does every line for an
            // empty range.
            if (start >= end) continue;
            // In right-to-left text the end can lie left of the start, hence the min and abs
            // below.
            const double left = line.cursorToX(start);
            const double right = line.cursorToX(end);
            visit(QRectF(origin.x() + std::min(left, right), origin.y() + line.y(), std::abs(right - left),
                         line.height()),
                  line);
        }
    }
}

std::vector<QRectF> TranscriptTextView::fillRects(CharacterRange range) const {
    std::vector<QRectF> rects;
    const QFontMetricsF body(Theme::bodyFont());
    const double high = std::ceil(body.ascent() + body.descent()) + 2;
    forEachLinePart(range, [&](const QRectF& part, const QTextLine& line) {
        // The top is measured from the baseline, not from the line's own top, so a line made
        // taller by another font still gets a highlight that fits the body font. With ascent 12
        // and descent 3.4 the height is 16 + 2 = 18, which begins 1 above the ascent.
        const double top = part.top() + line.ascent() - body.ascent() - 1;
        rects.emplace_back(part.left() - 3, top, part.width() + 6, high);
    });
    return rects;
}

QRectF TranscriptTextView::rangeRect(CharacterRange range) const {
    // Uniting with a null rectangle returns the other one, so the first part sets the bounds, and
    // a range without glyphs gives a null rectangle.
    QRectF bounds;
    forEachLinePart(range, [&](const QRectF& part, const QTextLine&) { bounds = bounds.united(part); });
    return bounds;
}

void TranscriptTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPointF point = event->position();
    if (event->modifiers() & Qt::ShiftModifier) {
        // With no press stored, the moves and the release that follow a shift-click report
        // nothing.
        pressedAt.reset();
        if (onExtendToCharacter) onExtendToCharacter(characterIndex(point));
        return;
    }
    // A press alone reports nothing: it becomes a drag once the pointer has moved far enough, else
    // a click on release.
    pressedAt = Press{point, characterIndex(point)};
    dragging = false;
}

void TranscriptTextView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    if (!(event->buttons() & Qt::LeftButton)) return hover(point);
    if (!pressedAt) return;
    if (!dragging) {
        const QPointF moved = point - pressedAt->point;
        // Less than 4 pixels from the press still counts as a click; 3 right and 3 down is about
        // 4.24 and starts a drag. Once dragging is set this test is skipped, so coming back to the
        // start does not turn the drag into a click.
        if (std::hypot(moved.x(), moved.y()) < 4) return;
    }
    dragging = true;
    autoscroll(point);
    if (onDragCharacters) onDragCharacters(pressedAt->index, characterIndex(point), false);
}

void TranscriptTextView::mouseReleaseEvent(QMouseEvent* event) {
    if (pressedAt) {
        const Press press = *pressedAt;
        // Cleared before the callbacks run, so they find no press under way; the copy above keeps
        // its index for them.
        pressedAt.reset();
        if (dragging) {
            if (onDragCharacters) onDragCharacters(press.index, characterIndex(event->position()), true);
        } else if (onClickCharacter) {
            onClickCharacter(press.index);
        }
    }
    dragging = false;
}

void TranscriptTextView::hover(QPointF point) {
    if (!onHoverCharacter) return;
    const int length = document()->characterCount() - 1;
    const int index = document()->documentLayout()->hitTest(point, Qt::FuzzyHit);
    // The insertion point lies between two glyphs: either may be under it.
    for (const int glyph : {index, index - 1}) {
        if (glyph < 0 || glyph >= length) continue;
        // The fuzzy hit names the nearest position even for a point in empty space, so a glyph
        // counts only when the point is within 2 pixels of it. A point on the right half of glyph
        // 7 hits position 8, and the second round finds glyph 7.
        if (rangeRect({glyph, 1}).adjusted(-2, -2, 2, 2).contains(point)) return onHoverCharacter(glyph);
    }
    onHoverCharacter(std::nullopt);
}

void TranscriptTextView::autoscroll(QPointF point) {
    // The view is the area's scrolled widget, so its coordinates are what ensureVisible expects.
    // The margin of 10 starts the scrolling before the pointer reaches the top or bottom edge.
    if (QScrollArea* area = enclosingArea(this))
        area->ensureVisible(static_cast<int>(point.x()), static_cast<int>(point.y()), 0, 10);
}

void TranscriptTextView::wheelEvent(QWheelEvent* event) {
    if (onUserScroll) onUserScroll();
    // The text is as tall as its document: the pane around it scrolls.
    if (QScrollArea* area = enclosingArea(this)) QCoreApplication::sendEvent(area->verticalScrollBar(), event);
    // Accepted even when the bar is already at its end, so the event does not travel on to the
    // parents and scroll a second time.
    event->accept();
}

bool TranscriptTextView::viewportEvent(QEvent* event) {
    // No move event comes once the pointer is outside, so the hover highlight would otherwise stay
    // lit.
    if (event->type() == QEvent::Leave && onHoverCharacter) onHoverCharacter(std::nullopt);
    return QTextEdit::viewportEvent(event);
}

void TranscriptTextView::paintEvent(QPaintEvent* event) {
    {
        // This painter lives in its own block because QTextEdit::paintEvent opens another on the
        // same viewport, and a device takes only one active painter at a time. Running first also
        // puts the highlights under the text.
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const auto fill = [&](CharacterRange range, const QColor& colour) {
            if (range.length <= 0) return;
            painter.setBrush(colour);
            for (const QRectF& rect : fillRects(range)) painter.drawRoundedRect(rect, 4, 4);
        };
        // Later fills lie over earlier ones, so the current word's mark shows on top of the
        // selection.
        if (shapes.hover) fill(*shapes.hover, whiteAt(0.07));
        for (const CharacterRange& range : shapes.selection) fill(range, markColour(0.28));
        if (shapes.now) fill(*shapes.now, shapes.nowSelected ? markColour(0.22) : whiteAt(0.14));
        if (kept && kept->range.length > 0) {
            const QRectF bounds = rangeRect(kept->range);
            // Stamps end at gutter - 12 and words begin at gutter, so the bar stands midway
            // between them.
            const double x = gutter - 6;
            QPen pen(kept->marked ? markColour(1) : markColour(0.85), kept->marked ? 2 : 1.5);
            pen.setCapStyle(Qt::RoundCap);
            // Dash lengths are counted in pen widths: 3 / 1.5 is 2 widths, which is 3 pixels with
            // this 1.5 pen.
            if (!kept->marked) pen.setDashPattern({3 / 1.5, 3 / 1.5});
            painter.setPen(pen);
            painter.drawLine(QPointF(x, bounds.top() + 2), QPointF(x, bounds.bottom() - 2));
        }
    }
    QTextEdit::paintEvent(event);
}

// The pane.

TranscriptView::TranscriptView(QWidget* parent)
    : QWidget(parent), scroll(new EdgeFadeScrollView(this)), text(new TranscriptTextView), empty(new StatusLine(this)),
      clock(steadySeconds) {
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // fitText sizes the text, because its height follows from the width its lines wrap at.
    scroll->setWidgetResizable(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    scroll->setStyleSheet("QScrollArea { background: transparent; }");
    // The text was created without a parent; the scroll area takes ownership of it here.
    scroll->setWidget(text);
    // The viewport's width can change without a resize of the pane, as when the vertical bar
    // appears, so the text is refitted on the viewport's own resize events.
    scroll->viewport()->installEventFilter(this);
    pinEdges(*scroll, *this, {});

    QTextFrameFormat frame = text->document()->rootFrame()->frameFormat();
    // This sets all four sides, so it has to come before the top and bottom margins.
    frame.setMargin(0);
    frame.setTopMargin(12);
    frame.setBottomMargin(12);
    text->document()->rootFrame()->setFrameFormat(frame);

    empty->setFont(Theme::smallFont());
    empty->setStyleSheet(colourStyle(Theme::tertiary().resolve()));
    empty->setAlignment(Qt::AlignCenter);
    setMinimumHeight(0);

    text->onClickCharacter = [this](int index) { clickCharacter(index); };
    text->onDragCharacters = [this](int from, int to, bool final) { dragCharacters(from, to, final); };
    text->onExtendToCharacter = [this](int index) { extendToCharacter(index); };
    text->onHoverCharacter = [this](std::optional<int> index) { hoverCharacter(index); };
    text->onUserScroll = [this] { noteUserScroll(); };
}

void TranscriptView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    empty->setGeometry(rect().adjusted(12, 0, -12, 0));
}

bool TranscriptView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll->viewport() && event->type() == QEvent::Resize) fitText();
    return QWidget::eventFilter(watched, event);
}

void TranscriptView::fitText() {
    const int wide = scroll->viewport()->width();
    QTextDocument& document = *text->document();
    // The width goes first, since the height read below depends on where the lines wrap. Skipping
    // an unchanged width saves laying out the whole document again.
    if (document.textWidth() != wide) document.setTextWidth(wide);
    // Rounded up so the last line is not clipped: 240.2 becomes 241.
    const int high = static_cast<int>(std::ceil(document.size().height()));
    if (text->size() != QSize(wide, high)) text->resize(wide, high);
}

bool TranscriptView::matches(const QString& word, const std::set<std::string>& queryWords) {
    if (queryWords.empty()) return false;
    // Only the transcript's word is lower-cased and stripped of punctuation at its ends, so
    // queryWords must already come in that form. "Don't," becomes "don't", keeping the mark
    // inside.
    QString bare = word.toLower();
    qsizetype from = 0;
    qsizetype to = bare.size();
    while (from < to && bare.at(from).isPunct()) ++from;
    while (to > from && bare.at(to - 1).isPunct()) --to;
    bare = bare.mid(from, to - from);
    if (bare.isEmpty()) return false;
    const std::string key = bare.toStdString();
    if (queryWords.contains(key)) return true;
    return std::any_of(queryWords.begin(), queryWords.end(), [&](const std::string& query) {
        // The length is taken from the QString, so an accented letter counts once and not as its
        // UTF-8 bytes. The query "cat" finds only "cat", while "film" also finds "films" and
        // "filming".
        return QString::fromStdString(query).size() > 3 && key.starts_with(query);
    });
}

void TranscriptView::load(const std::vector<TranscriptSegment>& list, const std::set<std::string>& queryWords,
                          const QString& emptyText) {
    // The indices and the selection below point into the old lists, so they are dropped together
    // with them before writeDocument fills the lists anew.
    words.clear();
    wordSegment.clear();
    segments.clear();
    currentIndex.reset();
    currentSegment.reset();
    hoveredIndex_.reset();
    selection.reset();
    const double gutter = writeDocument(list, queryWords);
    text->gutter = gutter;
    // The old shapes and bright ranges hold positions in the replaced text, and refreshColours and
    // updateShapes would compare new ones against them.
    text->shapes = {};
    bright_.clear();
    text->setExtraSelections(bright_);
    // The text needs its new height before showLoaded, which may scroll to a waiting time using
    // that height and the words' rectangles.
    fitText();
    showLoaded(!list.empty(), emptyText);
    text->viewport()->update();
}

// Writes a transcript's paragraphs into the document, counting the
// characters written as the document counts them.
class TranscriptWriter {
public:
    TranscriptWriter(QTextDocument& document, QTextBlockFormat paragraph)
        : cursor_(&document), paragraph_(std::move(paragraph)), body_(bodyFormat()), stamp_(stampFormat()),
          match_(matchFormat()) {
        // The whole transcript is written as one edit, closed by finish, so the document is not
        // laid out again for every insertion. The first paragraph already exists and only gets its
        // formats here.
        cursor_.beginEditBlock();
        cursor_.setBlockFormat(paragraph_);
        cursor_.setBlockCharFormat(body_);
    }

    // Counts body text still waiting in run_, so a caller can record ranges before that text
    // reaches the document.
    int position() const { return position_; }
    void newParagraph() {
        // The waiting run belongs to the paragraph that ends here, so it is inserted before the
        // break.
        flush();
        cursor_.insertBlock(paragraph_, body_);
        // A paragraph break takes one position in the document.
        position_ += 1;
    }
    CharacterRange writeStamp(const QString& stamp) {
        flush();
        cursor_.insertText(stamp, stamp_);
        return advance(stamp);
    }
    CharacterRange writeBody(const QString& body, bool matched = false) {
        if (matched) {
            // Keeps the text in order: with "we " waiting and "saw" matched, "we " has to be
            // inserted before the underlined word.
            flush();
            cursor_.insertText(body, match_);
        } else {
            run_ += body;
        }
        return advance(body);
    }
    void finish() {
        // Without this last flush the body text after the last stamp or match would be missing.
        flush();
        cursor_.endEditBlock();
    }

private:
    CharacterRange advance(const QString& written) {
        // QString's size and the document's positions both count UTF-16 units, so they stay in
        // step. At position 7, "hello" gives the range 7 to 12, its end not included.
        const CharacterRange range{position_, static_cast<int>(written.size())};
        position_ += range.length;
        return range;
    }
    // Runs of the body's format are written at once.
    void flush() {
        if (run_.isEmpty()) return;
        cursor_.insertText(run_, body_);
        run_.clear();
    }

    QTextCursor cursor_;
    const QTextBlockFormat paragraph_;
    const QTextCharFormat body_;
    const QTextCharFormat stamp_;
    const QTextCharFormat match_;
    QString run_;
    int position_ = 0;
};

double TranscriptView::writeDocument(const std::vector<TranscriptSegment>& list,
                                     const std::set<std::string>& queryWords) {
    std::vector<QString> stamps;
    stamps.reserve(list.size());
    QString longest = "0:00";
    for (const TranscriptSegment& segment : list) {
        stamps.push_back(QString::fromStdString(formatDuration(segment.range.start)));
        // The first stamp always replaces the default "0:00", which is measured only for an empty
        // list; later ones replace it only when they have more characters.
        if (stamps.size() == 1 || stamps.back().size() > longest.size()) longest = stamps.back();
    }
    const double stampWidth = QFontMetricsF(Theme::smallDigitsFont()).horizontalAdvance(longest);
    // A stamp 30.2 wide gives 31 + 14 = 45: stamps end at 33, words begin at 45, and the kept bar
    // stands at 39.
    const double gutter = std::ceil(stampWidth) + 14;

    QTextBlockFormat paragraph;
    // Each stamp is written between two tab characters: the first right-aligns it to end at gutter
    // - 12, the second carries the words to gutter.
    paragraph.setTabPositions(
        {QTextOption::Tab(gutter - 12, QTextOption::RightTab), QTextOption::Tab(gutter, QTextOption::LeftTab)});
    // Wrapped lines line up with the words, not with the stamp.
    paragraph.setLeftMargin(gutter);
    paragraph.setTextIndent(-gutter);
    paragraph.setLineHeight(4, QTextBlockFormat::LineDistanceHeight);
    paragraph.setBottomMargin(10);

    QTextDocument& document = *text->document();
    // clear also drops the root frame's margins set by the constructor, so they are read before it
    // and put back after.
    const QTextFrameFormat frame = document.rootFrame()->frameFormat();
    document.clear();
    document.rootFrame()->setFrameFormat(frame);
    TranscriptWriter writer(document, paragraph);
    for (std::size_t index = 0; index < list.size(); ++index) {
        if (index > 0) writer.newParagraph();
        const CharacterRange stamp = writer.writeStamp("\t" + stamps[index] + "\t");
        writeSegment(writer, list[index], static_cast<int>(index), queryWords);
        const TimeRange& range = list[index].range;
        // The body begins right after the stamp's second tab: "\t0:05\t" written at position 0
        // takes 0 to 6, so the body starts at 6.
        const int bodyStart = stamp.end();
        segments.push_back({{bodyStart, writer.position() - bodyStart}, stamp, range.start, range.end});
    }
    writer.finish();
    return gutter;
}

void TranscriptView::writeSegment(TranscriptWriter& writer, const TranscriptSegment& segment, int segmentIndex,
                                  const std::set<std::string>& queryWords) {
    const auto add = [&](CharacterRange range, const TimeRange& time) {
        // words and wordSegment must grow together, since wordSegment is read with an index into
        // words.
        words.push_back({range, time.start, time.end});
        wordSegment.push_back(segmentIndex);
    };
    // A segment without its words is one word.
    if (segment.words.empty()) return add(writer.writeBody(QString::fromStdString(segment.text)), segment.range);
    for (std::size_t index = 0; index < segment.words.size(); ++index) {
        const TranscriptWord& word = segment.words[index];
        if (index > 0) {
            // The joiner is written but belongs to no word, so a click or a hover on it finds
            // none.
            const std::string_view joined = wordJoiner(segment.words[index - 1].text, word.text);
            writer.writeBody(QString::fromUtf8(joined.data(), static_cast<qsizetype>(joined.size())));
        }
        const QString wordText = QString::fromStdString(word.text);
        add(writer.writeBody(wordText, matches(wordText, queryWords)), word.range);
    }
}

void TranscriptView::showLoaded(bool hasWords, const QString& emptyText) {
    empty->setStatus(emptyText);
    empty->setVisible(!hasWords);
    scroll->setVisible(hasWords);
    if (hasWords) crossfade();
    // The kept range is in seconds, and its characters change with every new text, so the bar is
    // worked out again.
    applyKept();
    revealedPending = false;
    if (!hasWords) {
        if (!emptyText.isEmpty()) pendingReveal.reset();
        return;
    }
    if (!pendingReveal) return;
    const double seconds = *pendingReveal;
    // Taken out before it is used, so the next load does not jump back to the same time.
    pendingReveal.reset();
    revealedPending = true;
    // Forgets the hand scroll, so following may scroll again without waiting out its 3 seconds.
    userScrolledAt.reset();
    follow(seconds, true, false);
}

void TranscriptView::crossfade() {
    // The new text comes up out of the pane's own colour.
    if (crossfade_ == nullptr) {
        crossfade_ = new QVariantAnimation(this);
        crossfade_->setStartValue(1.0);
        crossfade_->setEndValue(0.0);
        crossfade_->setEasingCurve(Theme::curve());
        QObject::connect(crossfade_, &QVariantAnimation::valueChanged, this,
                         [this](const QVariant& value) { scroll->setCover(value.toDouble()); });
    }
    // A load during a running fade starts it over from full cover. The cover is set before the
    // start so that the new text does not show through first.
    crossfade_->stop();
    crossfade_->setDuration(Theme::reduceMotion() ? 60 : 120);
    scroll->setCover(1);
    crossfade_->start();
}

void TranscriptView::reveal(double seconds) {
    if (words.empty()) {
        pendingReveal = seconds;
        return;
    }
    userScrolledAt.reset();
    follow(seconds, true, false);
}

void TranscriptView::follow(double t, bool reveal, bool following) {
    if (words.empty()) return;
    // Finds the first word that starts after t; the one before it is the last to have started.
    // This needs the words sorted by start.
    const auto after = std::upper_bound(words.begin(), words.end(), t,
                                        [](double time, const Word& word) { return time < word.start; });
    std::optional<int> now;
    if (after != words.begin()) {
        const int candidate = static_cast<int>(after - words.begin()) - 1;
        // A word stays current for 1.5 seconds past its end, which bridges short pauses: one from
        // 2.0 to 2.4 holds until 3.9 unless the next starts sooner.
        if (t <= words[static_cast<std::size_t>(candidate)].end + 1.5) now = candidate;
    }
    if (now == currentIndex) {
        // While following, the pane scrolls only when the current word changes; a plain reveal
        // goes on and may scroll to the same word again.
        if (following) return;
    } else {
        currentIndex = now;
        const std::optional<int> segment =
            now ? std::optional<int>(wordSegment[static_cast<std::size_t>(*now)]) : std::nullopt;
        if (segment != currentSegment) currentSegment = segment;
        refreshColours();
    }
    if (!reveal) return;

    std::optional<int> target = currentIndex;
    if (!target) {
        // In a longer pause the next word to start is scrolled to without becoming current. With
        // words at 2.0 to 2.4 and at 9.0, time 5 aims at the one at 9.0; after the last word
        // nothing scrolls.
        const auto later = std::lower_bound(words.begin(), words.end(), t,
                                            [](const Word& word, double time) { return word.start < time; });
        if (later == words.end()) return;
        target = static_cast<int>(later - words.begin());
    }
    // Only the scrolling is held back; the current word and its colours are already updated above.
    if (following && userScrolledAt && clock() - *userScrolledAt < 3) return;

    const QRectF word = text->rangeRect(words[static_cast<std::size_t>(*target)].range);
    // The scroll area moves its widget upwards, so a text scrolled down by 200 has y at -200.
    const double visibleTop = -text->y();
    const double visibleHigh = scroll->viewport()->height();
    // A word whose middle lies in this band is left where it is, so the text does not move for
    // each word. With 500 visible from 200 on, the band runs from 260 to 560.
    const double bandTop = visibleTop + 0.12 * visibleHigh;
    const double bandBottom = bandTop + 0.6 * visibleHigh;
    if (word.center().y() >= bandTop && word.center().y() <= bandBottom) return;

    // Puts the word a third of the way down, within the bar's range. The inner max keeps the upper
    // bound from falling below 0 when the text is shorter than the viewport, as clamp needs its
    // bounds in order.
    const double y = std::clamp(word.top() - visibleHigh / 3, 0.0, std::max(text->height() - visibleHigh, 0.0));
    QScrollBar& bar = *scroll->verticalScrollBar();
    // A running animation would overwrite a value set directly on the bar, so it is stopped in
    // either case.
    if (scrolling_ != nullptr) scrolling_->stop();
    const int value = static_cast<int>(std::lround(y));
    if (following && !Theme::reduceMotion()) {
        if (scrolling_ == nullptr) {
            scrolling_ = new QPropertyAnimation(&bar, "value", this);
            scrolling_->setDuration(350);
            scrolling_->setEasingCurve(QEasingCurve::InOutQuad);
        }
        // Starts from where the bar is now, since the last scroll may have been stopped halfway.
        scrolling_->setStartValue(bar.value());
        scrolling_->setEndValue(value);
        scrolling_->start();
    } else {
        bar.setValue(value);
    }
}

std::vector<CharacterRange> TranscriptView::selectionRuns() const {
    std::vector<CharacterRange> runs;
    if (!selection || words.empty()) return runs;
    const int first = std::min(selection->anchor, selection->end);
    const int last = std::max(selection->anchor, selection->end);
    int runStart = first;
    for (int index = first; index <= last; ++index) {
        // A run ends at the last selected word or where the next belongs to another segment, so no
        // run covers a stamp. Words 3 to 6 in segments 0, 0, 1, 1 give the runs 3 to 4 and 5 to 6.
        // Testing for last first also avoids reading past the end of wordSegment.
        const bool closes = index == last || wordSegment[static_cast<std::size_t>(index + 1)] !=
                                                 wordSegment[static_cast<std::size_t>(runStart)];
        if (!closes) continue;
        const int from = words[static_cast<std::size_t>(runStart)].range.location;
        runs.push_back({from, words[static_cast<std::size_t>(index)].range.end() - from});
        runStart = index + 1;
    }
    return runs;
}

void TranscriptView::refreshColours() {
    // The current segment and the selection are bright; every other word
    // shows its own colour from the document.
    QTextCharFormat bright;
    bright.setForeground(Theme::text().resolve());
    QList<QTextEdit::ExtraSelection> list;
    const auto add = [&](CharacterRange range) {
        QTextCursor cursor(text->document());
        cursor.setPosition(range.location);
        cursor.setPosition(range.end(), QTextCursor::KeepAnchor);
        list.append({cursor, bright});
    };
    if (currentSegment) add(segments[static_cast<std::size_t>(*currentSegment)].body);
    for (const CharacterRange& run : selectionRuns()) add(run);
    // Every entry has the same format, so comparing positions is enough to tell whether the text
    // view needs new selections.
    const auto same = [](const QList<QTextEdit::ExtraSelection>& a, const QList<QTextEdit::ExtraSelection>& b) {
        if (a.size() != b.size()) return false;
        for (qsizetype index = 0; index < a.size(); ++index)
            if (a[index].cursor.selectionStart() != b[index].cursor.selectionStart() ||
                a[index].cursor.selectionEnd() != b[index].cursor.selectionEnd())
                return false;
        return true;
    };
    if (!same(list, bright_)) {
        bright_ = list;
        text->setExtraSelections(bright_);
    }
    // Runs even when the bright ranges are the same, because the current word also moves within
    // its segment.
    updateShapes();
}

void TranscriptView::updateShapes() {
    TranscriptTextView::Shapes shapes;
    shapes.selection = selectionRuns();
    const auto selected = [this](int index) {
        return selection && index >= std::min(selection->anchor, selection->end) &&
               index <= std::max(selection->anchor, selection->end);
    };
    if (currentIndex) {
        shapes.now = words[static_cast<std::size_t>(*currentIndex)].range;
        shapes.nowSelected = selected(*currentIndex);
    }
    // Hover is left out on the current word and inside the selection, where its fill would add to
    // theirs.
    if (hoveredIndex_ && !selected(*hoveredIndex_) && hoveredIndex_ != currentIndex)
        shapes.hover = words[static_cast<std::size_t>(*hoveredIndex_)].range;
    if (shapes == text->shapes) return;
    text->shapes = std::move(shapes);
    text->viewport()->update();
}

void TranscriptView::select(const std::optional<Selection>& wanted) {
    // Calls nothing back: dragCharacters and extendToCharacter report on their own, so a selection
    // set from outside is not echoed to onSelectWords.
    if (wanted == selection) return;
    selection = wanted;
    refreshColours();
}

void TranscriptView::applyKept() {
    std::optional<TranscriptTextView::Kept> kept;
    if (keptRange) {
        // A word that only partly overlaps the kept range counts, one that merely touches it does
        // not. For 3.0 to 5.0, words at 2.8 to 3.2 and 4.9 to 5.4 are in, but one ending at 3.0 is
        // out.
        const auto first =
            std::find_if(words.begin(), words.end(), [&](const Word& word) { return word.end > keptRange->start; });
        const auto last =
            std::find_if(words.rbegin(), words.rend(), [&](const Word& word) { return word.start < keptRange->end; });
        // base() points one past the word a reverse iterator stands for, hence the - 1. When the
        // range falls inside a pause, first is the word after it and last the one before, so the
        // order fails and no bar is shown.
        if (first != words.end() && last != words.rend() && first <= last.base() - 1) {
            const int from = first->range.location;
            kept = TranscriptTextView::Kept{{from, (last.base() - 1)->range.end() - from}, keptMarked};
        }
    }
    if (kept == text->kept) return;
    text->kept = kept;
    text->viewport()->update();
}

std::optional<int> TranscriptView::wordHolding(int index) const {
    const auto later = firstWordAfter(index);
    // Word ranges ascend without overlapping, so only the word just before the first later one can
    // hold the index.
    if (later != words.begin() && (later - 1)->range.contains(index))
        return static_cast<int>(later - words.begin()) - 1;
    return std::nullopt;
}

std::vector<TranscriptView::Word>::const_iterator TranscriptView::firstWordAfter(int index) const {
    return std::upper_bound(words.begin(), words.end(), index,
                            [](int at, const Word& word) { return at < word.range.location; });
}

std::optional<int> TranscriptView::wordIndex(int index) const {
    if (words.empty()) return std::nullopt;
    const auto later = firstWordAfter(index);
    if (later != words.begin() && (later - 1)->range.contains(index))
        return static_cast<int>(later - words.begin()) - 1;
    // Past the last word means the last word, and before the first, as on the first stamp, means
    // the first.
    if (later == words.end()) return static_cast<int>(words.size()) - 1;
    if (later == words.begin()) return 0;
    const Word& before = *(later - 1);
    const int afterDistance = later->range.location - index;
    const int beforeDistance = index - before.range.end();
    // A tie goes to the earlier word. With one word ending at 14 and the next starting at 21,
    // index 19 is 5 from the first and 2 from the second, so the second is taken.
    return static_cast<int>(later - words.begin()) - (beforeDistance <= afterDistance ? 1 : 0);
}

void TranscriptView::reportSelection(bool final) {
    if (!selection || !onSelectWords) return;
    // The words are reported in text order, whichever way the drag went.
    const Word& first = words[static_cast<std::size_t>(std::min(selection->anchor, selection->end))];
    const Word& last = words[static_cast<std::size_t>(std::max(selection->anchor, selection->end))];
    onSelectWords({first.start, first.end}, {last.start, last.end}, final);
}

void TranscriptView::clickCharacter(int index) {
    if (const std::optional<int> word = wordHolding(index)) {
        // Seeks a quarter of a second early, but not before 0: a word at 4.0 gives 3.75, one at
        // 0.1 gives 0.
        if (onSeek) onSeek(std::max(words[static_cast<std::size_t>(*word)].start - 0.25, 0.0));
        return;
    }
    for (const Segment& segment : segments)
        if (segment.stamp.contains(index)) {
            if (onSeek) onSeek(std::max(segment.start - 0.25, 0.0));
            return;
        }
}

void TranscriptView::dragCharacters(int from, int to, bool final) {
    const std::optional<int> anchor = wordIndex(from);
    const std::optional<int> end = wordIndex(to);
    if (!anchor || !end) return;
    // Each move selects afresh from the pressed word, so dragging back shrinks the selection.
    select(Selection{*anchor, *end});
    reportSelection(final);
}

void TranscriptView::extendToCharacter(int index) {
    const std::optional<int> word = wordIndex(index);
    if (!word) return;
    // The selection's anchor stays put, so repeated shift-clicks move only the other end: with 5
    // to 9 selected, a shift-click on word 2 gives 5 to 2. Without a selection it starts from the
    // current word, else from the clicked one.
    const int anchor = selection ? selection->anchor : currentIndex ? *currentIndex : *word;
    select(Selection{anchor, *word});
    // Reported as final at once, because the text view sends nothing more for a shift-click.
    reportSelection(true);
}

void TranscriptView::hoverCharacter(std::optional<int> index) {
    const std::optional<int> word = index ? wordHolding(*index) : std::nullopt;
    // Moves within one word stop here, so the shapes are rebuilt only when the hovered word
    // changes.
    if (word == hoveredIndex_) return;
    hoveredIndex_ = word;
    updateShapes();
}

void TranscriptView::noteUserScroll() { userScrolledAt = clock(); }

} // namespace tarnix
