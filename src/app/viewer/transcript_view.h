#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTextEdit>
#include <QWidget>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/footage/transcript.h"
#include "domain/time/time_range.h"

class QPropertyAnimation;
class QVariantAnimation;

namespace tarnix {

class EdgeFadeScrollView;
class StatusLine;
class TranscriptWriter;

// A stretch of the transcript's text, in UTF-16 units as the document
// counts them.
struct CharacterRange {
    int location = 0;
    int length = 0;

    int end() const { return location + length; }
    bool contains(int index) const { return index >= location && index < end(); }
    bool operator==(const CharacterRange&) const = default;
};

// The read-only text of a transcript: it turns the mouse into character
// indices for its owner and paints the highlights (hover, selection, the
// word under the playhead, the bar of the kept range) under the text.
class TranscriptTextView final : public QTextEdit {
public:
    // What to highlight.
    struct Shapes {
        // One range per segment that the selection touches.
        std::vector<CharacterRange> selection;
        std::optional<CharacterRange> now;
        bool nowSelected = false;
        std::optional<CharacterRange> hover;
        bool operator==(const Shapes&) const = default;
    };
    // The words of the kept range, and whether set marks (not a hint) made it.
    struct Kept {
        CharacterRange range;
        bool marked = false;
        bool operator==(const Kept&) const = default;
    };
    struct Press {
        QPointF point;
        int index = 0;
    };

    explicit TranscriptTextView(QWidget* parent = nullptr);

    std::function<void(int index)> onClickCharacter;
    std::function<void(int from, int to, bool final)> onDragCharacters;
    std::function<void(int index)> onExtendToCharacter;
    std::function<void(std::optional<int> index)> onHoverCharacter;
    std::function<void()> onUserScroll;

    std::optional<Press> pressedAt;
    bool dragging = false;
    // The width of the time-stamp gutter.
    double gutter = 0;
    std::optional<Kept> kept;
    Shapes shapes;

    // The character a point of the view falls on: the insertion index
    // there, the last character for a point past the end.
    int characterIndex(QPointF point) const;
    // The highlight of a range line by line, as painted: each line's part
    // a little taller than the body font and widened 3 on each side.
    std::vector<QRectF> fillRects(CharacterRange range) const;
    // The bounding rectangle of a range's glyphs, in the view.
    QRectF rangeRect(CharacterRange range) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // The parts of the lines a range covers, each as its glyphs' rectangle.
    template <class Visit>
    void forEachLinePart(CharacterRange range, Visit visit) const;
    void hover(QPointF point);
    void autoscroll(QPointF point);
};

// The pane under the viewer's stage that shows what is said in the clip of
// the shown shot: a paragraph per segment led by its time stamp, the words
// of the search underlined, the segment under the playhead bright and its
// word marked. A click plays from just before a word; a drag or shift-click
// selects words, which the viewer turns into marks. While the clip plays
// the pane keeps the current word in view, except for 3 seconds after the
// editor scrolled by hand. It loads nothing itself: the viewer hands it the
// segments. The document is written only by load; every colour that comes
// and goes is drawn over it.
class TranscriptView final : public QWidget {
public:
    struct Word {
        CharacterRange range;
        double start = 0;
        double end = 0;
    };
    struct Segment {
        CharacterRange body;
        CharacterRange stamp;
        double start = 0;
        double end = 0;
    };
    // From anchor to end in either order, both included.
    struct Selection {
        int anchor = 0;
        int end = 0;
        bool operator==(const Selection&) const = default;
    };

    explicit TranscriptView(QWidget* parent = nullptr);

    EdgeFadeScrollView* const scroll;
    TranscriptTextView* const text;
    StatusLine* const empty;
    std::vector<Word> words;
    std::vector<Segment> segments;
    std::vector<int> wordSegment;
    std::optional<int> currentIndex;
    std::optional<int> currentSegment;
    std::optional<Selection> selection;
    std::optional<TimeRange> keptRange;
    bool keptMarked = false;
    // Seconds on `clock` when the editor last scrolled by hand.
    std::optional<double> userScrolledAt;
    std::optional<double> pendingReveal;
    bool revealedPending = false;

    std::function<void(double seconds)> onSeek;
    std::function<void(TimeRange first, TimeRange last, bool final)> onSelectWords;
    // Seconds of a steady clock; tests set their own.
    std::function<double()> clock;

    // Replaces the text. An empty text is what a load under way shows, and
    // keeps a time waiting to be revealed.
    void load(const std::vector<TranscriptSegment>& segments, const std::set<std::string>& queryWords,
              const QString& emptyText);
    // Shows the word at the time now, or as soon as words arrive.
    void reveal(double seconds);
    // Makes the word at the time current and, with reveal, scrolls it into
    // view; while following, a hand scroll of the last 3 seconds wins.
    void follow(double seconds, bool reveal, bool following);
    void select(const std::optional<Selection>& selection);
    // Shows the words of keptRange by the bar in the gutter.
    void applyKept();

    // Selects the words from one character to another, as a drag does.
    void dragCharacters(int from, int to, bool final);
    // The words drawn bright: those of the current segment and the selected.
    const QList<QTextEdit::ExtraSelection>& brightWords() const { return bright_; }
    // Whether a transcript word is one of the query's: bare and lower-cased
    // it is one of them, or begins with one longer than 3 characters.
    static bool matches(const QString& word, const std::set<std::string>& queryWords);
    // The scroll under way, if any.
    QPropertyAnimation* scrolling() const { return scrolling_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The builders of load: the document with its stamps, returning the
    // gutter's width, and what the pane shows once it is written.
    double writeDocument(const std::vector<TranscriptSegment>& list, const std::set<std::string>& queryWords);
    void writeSegment(TranscriptWriter& writer, const TranscriptSegment& segment, int segmentIndex,
                      const std::set<std::string>& queryWords);
    void showLoaded(bool hasWords, const QString& emptyText);

    void clickCharacter(int index);
    void extendToCharacter(int index);
    void hoverCharacter(std::optional<int> index);
    void noteUserScroll();
    // The word at a character index: the word holding it, else the nearer
    // of the words around it; none without words.
    std::optional<int> wordIndex(int index) const;
    // The word whose characters hold the index, if any.
    std::optional<int> wordHolding(int index) const;
    void updateShapes();

    void fitText();
    void refreshColours();
    void reportSelection(bool final);
    void crossfade();
    std::vector<CharacterRange> selectionRuns() const;
    std::vector<Word>::const_iterator firstWordAfter(int index) const;

    QList<QTextEdit::ExtraSelection> bright_;
    QPropertyAnimation* scrolling_ = nullptr;
    QVariantAnimation* crossfade_ = nullptr;
    std::optional<int> hoveredIndex_;
};

} // namespace tarnix
