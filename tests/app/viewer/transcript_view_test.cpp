/*
 * Checks the pane that shows a clip's speech as text and ties each word to its time. load lays
 * segments out as a stamp and a body and fills the lists of words and segments, which clicks,
 * drags, follow, reveal and the kept bar then look up. Time runs in both directions: the mouse
 * turns words into seeks and selections, while follow and reveal turn a time into a current word
 * and scroll to it. The bench records what the pane announces and supplies its clock, so waits of
 * seconds pass by adding to a number.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>

#include "app/kit/edge_fade_scroll_view.h"
#include "app/kit/status_line.h"
#include "app/studio_on_thread.h"
#include "app/viewer/transcript_view.h"
#include "transcript_words.h"

namespace tarnix {
namespace {

using testing::longSpeech;
using testing::twoSegments;

// A transcript pane 480 × 200 in a window, its clock set by the test.
struct TranscriptBench {
    QWidget window;
    TranscriptView* view = new TranscriptView(&window);
    // Seconds on the pane's clock, read through the lambda below at each call. Tests move it
    // forward by hand.
    double now = 1000;
    std::vector<double> seeks;
    // The times of the first and the last selected word, each with its own start and end, not one
    // range across both.
    struct Selected {
        TimeRange first;
        TimeRange last;
        bool final;
    };
    std::vector<Selected> selections;

    // The last argument of load is the line shown when there are no segments. The callbacks hold
    // this bench's address, so it must not be copied or moved.
    explicit TranscriptBench(const std::vector<TranscriptSegment>& segments, const std::set<std::string>& query = {}) {
        window.resize(480, 200);
        view->setGeometry(0, 0, 480, 200);
        view->clock = [this] { return now; };
        view->onSeek = [this](double seconds) { seeks.push_back(seconds); };
        view->onSelectWords = [this](TimeRange first, TimeRange last, bool final) {
            selections.push_back({first, last, final});
        };
        window.show();
        view->load(segments, query, "No speech in this clip");
    }

    QString textOf(CharacterRange range) const {
        // Ranges count characters in the document. The plain text has one character for each of
        // them, paragraph breaks included, so the positions fit.
        return view->text->document()->toPlainText().mid(range.location, range.length);
    }
    // The middle of a word in the text view.
    QPoint wordPoint(int word) const {
        return view->text->rangeRect(view->words[static_cast<std::size_t>(word)].range).center().toPoint();
    }
    QTextCharFormat formatOf(int word) const {
        QTextCursor cursor(view->text->document());
        // charFormat tells the format of the character before the cursor, so the cursor goes one
        // past the word's first letter. At the start itself it would read what precedes the word.
        cursor.setPosition(view->words[static_cast<std::size_t>(word)].range.location + 1);
        return cursor.charFormat();
    }
    void press(QPoint at, Qt::KeyboardModifiers modifiers = {}) {
        // A text edit gets its mouse events on its viewport, so the events of this bench go there
        // and not to the widget around it.
        QTest::mousePress(view->text->viewport(), Qt::LeftButton, modifiers, at);
    }
    void drag(QPoint to) {
        QMouseEvent move(QEvent::MouseMove, to, view->text->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         {});
        QApplication::sendEvent(view->text->viewport(), &move);
    }
    void release(QPoint at) { QTest::mouseRelease(view->text->viewport(), Qt::LeftButton, {}, at); }
    // Where the visible part of the text starts and how tall it is.
    double visibleTop() const { return -view->text->y(); }
    double visibleHeight() const { return view->scroll->viewport()->height(); }
    bool inComfortBand(int word) const {
        const double y = view->text->rangeRect(view->words[static_cast<std::size_t>(word)].range).center().y();
        // With 200 visible pixels the middle of the word must lie between 24 and 144 below the
        // top.
        return y >= visibleTop() + 0.12 * visibleHeight() && y <= visibleTop() + 0.72 * visibleHeight();
    }
    bool scrollSettled() const {
        // There is no animation object until one is needed, so null counts as settled too.
        return view->scrolling() == nullptr || view->scrolling()->state() != QAbstractAnimation::Running;
    }
};

TEST(TranscriptView, SegmentsLoadUnderTheirStampsWithTheQueryWordsMarked) {
    TranscriptBench bench(twoSegments(), {"walk", "run"});
    TranscriptView& view = *bench.view;
    ASSERT_EQ(view.segments.size(), 2u);
    EXPECT_EQ(bench.textOf(view.segments[0].stamp), "\t0:00\t");
    EXPECT_EQ(bench.textOf(view.segments[1].stamp), "\t0:05\t");
    EXPECT_EQ(bench.textOf(view.segments[1].body), "she walks run, away.");
    ASSERT_EQ(view.words.size(), 8u);
    // One entry for each word: the index of the segment it belongs to. The words themselves are
    // numbered through the whole transcript.
    EXPECT_EQ(view.wordSegment, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1}));
    EXPECT_TRUE(view.scroll->isVisible());
    EXPECT_FALSE(view.empty->isVisible());

    // walk matches walking and walks, run only itself; quotes and commas
    // do not count.
    const bool marked[] = {true, false, false, false, false, true, true, false};
    for (int word = 0; word < 8; ++word)
        EXPECT_EQ(bench.formatOf(word).fontUnderline(), marked[word])
            << bench.textOf(view.words[word].range).toStdString();

    // The stamp ends 12 before the words, which start at the gutter.
    const double gutter = view.text->gutter;
    // Leaves out the tab on either side of the stamp, so that only the digits are measured.
    const CharacterRange stamp{view.segments[1].stamp.location + 1, view.segments[1].stamp.length - 2};
    EXPECT_NEAR(view.text->rangeRect(stamp).right(), gutter - 12, 1.5);
    EXPECT_NEAR(view.text->rangeRect(view.words[4].range).left(), gutter, 1.5);
}

TEST(TranscriptView, AWordMatchesAQueryWordBareOrByALongPrefix) {
    struct Case {
        const char* word;
        bool matches;
    };
    // A query word also matches the start of a longer word, but only if it is long enough: "walk"
    // finds "Walking", while "run" does not find "runner". Case and surrounding punctuation are
    // ignored, and a match inside a word, as in "sidewalk", does not count.
    const std::set<std::string> query{"walk", "run", "o'neil"};
    const Case cases[] = {{"walk", true},     {"Walking", true}, {"\"walks\"", true}, {"(WALK),", true},
                          {"run", true},      {"run!", true},    {"runner", false},   {"rerun", false},
                          {"O'Neil's", true}, {"…", false},      {"sidewalk", false}};
    for (const Case& row : cases)
        EXPECT_EQ(TranscriptView::matches(QString::fromUtf8(row.word), query), row.matches) << row.word;
    // An empty query marks nothing.
    EXPECT_FALSE(TranscriptView::matches("walk", {}));
}

TEST(TranscriptView, AClickPlaysFromAQuarterSecondBeforeTheWordOrSegment) {
    TranscriptBench bench(twoSegments());
    QTest::mouseClick(bench.view->text->viewport(), Qt::LeftButton, {}, bench.wordPoint(0));
    QTest::mouseClick(bench.view->text->viewport(), Qt::LeftButton, {}, bench.wordPoint(2));
    const QPoint stamp =
        bench.view->text->rangeRect({bench.view->segments[1].stamp.location + 1, 3}).center().toPoint();
    QTest::mouseClick(bench.view->text->viewport(), Qt::LeftButton, {}, stamp);
    ASSERT_EQ(bench.seeks.size(), 3u);
    // Word 0 starts less than a quarter second into the clip, so the seek stops at 0 and does not
    // go negative. Word 2 starts at 1.23 and gives 0.98; segment 1 starts at 5 and gives 4.75.
    EXPECT_DOUBLE_EQ(bench.seeks[0], 0);
    EXPECT_NEAR(bench.seeks[1], 0.98, 1e-9);
    EXPECT_NEAR(bench.seeks[2], 4.75, 1e-9);
    // A press and release in one place is only a seek. The drag test below checks the reverse,
    // that selecting does not seek.
    EXPECT_TRUE(bench.selections.empty());
}

TEST(TranscriptView, ADragAcrossTwoSegmentsSelectsWordsWithOneShapePerSegment) {
    TranscriptBench bench(twoSegments());
    TranscriptView& view = *bench.view;
    bench.press(bench.wordPoint(1));
    bench.drag(bench.wordPoint(1) + QPoint(3, 0));
    EXPECT_TRUE(bench.selections.empty()) << "3 pixels are still a click";
    bench.drag(bench.wordPoint(5));
    bench.release(bench.wordPoint(5));
    ASSERT_GE(bench.selections.size(), 2u);
    // While the mouse moves the selection is provisional; the release announces it once more as
    // final.
    EXPECT_FALSE(bench.selections.front().final);
    EXPECT_TRUE(bench.selections.back().final);
    EXPECT_EQ(bench.selections.back().first, (TimeRange{0.6, 0.9}));
    EXPECT_EQ(bench.selections.back().last, (TimeRange{5.4, 5.8}));
    EXPECT_TRUE(bench.seeks.empty());

    const std::vector<CharacterRange>& shapes = view.text->shapes.selection;
    // A single shape from word 1 to word 5 would also cover the stamp between the segments. Split,
    // each part begins in its own body, which the left edges below confirm.
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(bench.textOf(shapes[0]), "fast, then runner");
    EXPECT_EQ(bench.textOf(shapes[1]), "she walks");
    for (const CharacterRange& shape : shapes)
        for (const QRectF& rect : view.text->fillRects(shape)) EXPECT_GE(rect.left(), view.text->gutter - 3);
    // The selected words are bright, drawn over the document's colours.
    ASSERT_EQ(view.brightWords().size(), 2);
    EXPECT_EQ(view.brightWords()[0].cursor.selectedText(), "fast, then runner");

    // A shift-click moves the end, keeping the anchor.
    bench.selections.clear();
    bench.press(bench.wordPoint(7), Qt::ShiftModifier);
    bench.release(bench.wordPoint(7));
    // The click announces the selection once, already final. The anchor stays at word 1 and the
    // end moves from 5 to 7.
    ASSERT_EQ(bench.selections.size(), 1u);
    EXPECT_EQ(view.selection, (TranscriptView::Selection{1, 7}));
    EXPECT_EQ(bench.selections[0].last, (TimeRange{6.3, 6.8}));
    EXPECT_TRUE(bench.selections[0].final);

    // From left of the first word the selection starts at that word; past
    // the end it reaches the last.
    const QPoint gutter(2, bench.wordPoint(0).y());
    // Without shift a press drops the old selection and sets a new anchor, here word 0 as the
    // nearest to the right.
    bench.press(gutter);
    bench.drag(bench.wordPoint(2));
    // Near the bottom right corner there is no word under the mouse, so the last one, 7, is taken.
    bench.drag(QPoint(470, view.text->height() - 2));
    bench.release(QPoint(470, view.text->height() - 2));
    EXPECT_EQ(view.selection, (TranscriptView::Selection{0, 7}));
}

TEST(TranscriptView, TheCurrentWordLastsOneAndAHalfSecondsPastItsEnd) {
    TranscriptBench bench(twoSegments());
    TranscriptView& view = *bench.view;
    struct Case {
        double t;
        std::optional<int> word;
        std::optional<int> segment;
    };
    // At 0.05 no word has begun. Word 3 is still current at 3.39 and no longer at 3.41. The last
    // word ends at 6.8 and so lasts until 8.3, which leaves nothing at 9.
    const Case cases[] = {{0.05, std::nullopt, std::nullopt},
                          {0.2, 0, 0},
                          {1.95, 3, 0},
                          {3.39, 3, 0},
                          {3.41, std::nullopt, std::nullopt},
                          {5.35, 4, 1},
                          {9, std::nullopt, std::nullopt}};
    for (const Case& row : cases) {
        view.follow(row.t, false, true);
        EXPECT_EQ(view.currentIndex, row.word) << row.t;
        EXPECT_EQ(view.currentSegment, row.segment) << row.t;
        // The current segment is drawn bright, and only it.
        ASSERT_EQ(view.brightWords().size(), row.segment ? 1 : 0) << row.t;
        if (row.segment) {
            EXPECT_EQ(view.brightWords()[0].cursor.selectionStart(), view.segments[*row.segment].body.location);
        }
        // Compared as optionals, so the mark on the current word must also be taken away when
        // there is none.
        EXPECT_EQ(view.text->shapes.now,
                  row.word ? std::optional(view.words[static_cast<std::size_t>(*row.word)].range) : std::nullopt);
    }
}

TEST(TranscriptView, PlayingScrollsTheCurrentWordIntoTheBandUnlessTheEditorScrolled) {
    TranscriptBench bench(longSpeech(60));
    TranscriptView& view = *bench.view;
    QScrollBar& bar = *view.scroll->verticalScrollBar();
    // The text has to be much taller than the pane, or nothing below would need to scroll.
    ASSERT_GT(bar.maximum(), 1000);

    // Word 400 lies far down: following scrolls it into the band.
    view.follow(200.1, true, true);
    // The scrolling is animated and moves only while events are handled, so its end has to be
    // waited for.
    ASSERT_TRUE(testing::processEventsUntil([&] { return bench.scrollSettled(); }));
    EXPECT_TRUE(bench.inComfortBand(400)) << bar.value();
    const int settled = bar.value();
    // A word already in the band does not scroll.
    view.follow(200.5, true, true);
    EXPECT_TRUE(bench.scrollSettled());
    EXPECT_EQ(bar.value(), settled);

    // A turn of the wheel holds the scrolling for 3 seconds.
    QWheelEvent wheel(QPointF(100, 100), view.text->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.text->viewport(), &wheel);
    EXPECT_EQ(view.userScrolledAt, bench.now);
    EXPECT_GT(bar.value(), settled) << "the wheel scrolls the pane";
    const int wheeled = bar.value();
    // 2.9 s after the wheel the current word still changes, only the scrolling is held back. The
    // 0.2 added below makes 3.1, and the next follow scrolls again.
    bench.now += 2.9;
    view.follow(100.1, true, true);
    EXPECT_EQ(view.currentIndex, 200);
    EXPECT_TRUE(bench.scrollSettled());
    EXPECT_EQ(bar.value(), wheeled);
    bench.now += 0.2;
    view.follow(100.5, true, true);
    ASSERT_TRUE(testing::processEventsUntil([&] { return bench.scrollSettled(); }));
    EXPECT_TRUE(bench.inComfortBand(201));

    // An explicit reveal overrides a fresh wheel turn, at once.
    QApplication::sendEvent(view.text->viewport(), &wheel);
    view.reveal(250.1);
    // The hold is forgotten as well, so following may scroll again straight after a reveal.
    EXPECT_FALSE(view.userScrolledAt);
    // Checked without handling events first: a reveal jumps and leaves no animation running.
    EXPECT_TRUE(bench.scrollSettled());
    EXPECT_TRUE(bench.inComfortBand(500));
}

TEST(TranscriptView, ARevealWaitsForTheWordsOfALoadUnderWay) {
    TranscriptBench bench({});
    TranscriptView& view = *bench.view;
    // No segments but a line to show: the load is over and found nothing, so the line takes the
    // place of the text.
    EXPECT_EQ(view.empty->status(), "No speech in this clip");
    EXPECT_TRUE(view.empty->isVisible());
    EXPECT_FALSE(view.scroll->isVisible());

    // No segments and an empty line: the words are still to come. A reveal now has nothing to
    // scroll to, so its time is kept until a load brings words.
    view.load({}, {}, "");
    view.reveal(250.1);
    EXPECT_EQ(view.pendingReveal, 250.1);
    view.load({}, {}, "");
    EXPECT_EQ(view.pendingReveal, 250.1) << "an empty text keeps it";
    view.load(longSpeech(60), {}, "No speech in this clip");
    // The load that brings the words carries out the kept reveal itself and then clears it, so it
    // cannot happen a second time.
    EXPECT_TRUE(view.revealedPending);
    EXPECT_FALSE(view.pendingReveal);
    EXPECT_EQ(view.currentIndex, 500);
    EXPECT_TRUE(bench.scrollSettled()) << "not animated";
    EXPECT_TRUE(bench.inComfortBand(500));

    view.reveal(3);
    view.load({}, {}, "No speech in this clip");
    // A load that ends without speech leaves no reveal waiting for words that will not come.
    EXPECT_FALSE(view.pendingReveal);
}

TEST(TranscriptView, TheKeptBarCoversTheWordsOfTheMarkedRange) {
    TranscriptBench bench(twoSegments());
    TranscriptView& view = *bench.view;
    struct Case {
        std::optional<TimeRange> kept;
        bool marked;
        std::optional<std::pair<int, int>> words;
    };
    // Words are given as first and last index, both included. Partly covered words count: word 2
    // starts at 1.23, before the range from 1.3. Merely touching does not: word 1 starts at 0.6,
    // just where the second range ends.
    const Case cases[] = {{TimeRange{0.55, 5.35}, true, std::pair{1, 4}},
                          {TimeRange{0.5, 0.6}, false, std::nullopt},
                          {TimeRange{1.3, 1.6}, false, std::pair{2, 3}},
                          {std::nullopt, true, std::nullopt}};
    for (const Case& row : cases) {
        view.keptRange = row.kept;
        view.keptMarked = row.marked;
        // The fields only hold the range; applyKept looks up its words and sets or removes the bar
        // on the text. The rows without words follow others with a bar, so the old one must go.
        view.applyKept();
        if (!row.words) {
            EXPECT_FALSE(view.text->kept);
            continue;
        }
        ASSERT_TRUE(view.text->kept);
        const int from = view.words[static_cast<std::size_t>(row.words->first)].range.location;
        // Runs from the start of the first word to the end of the last as one piece, so in the
        // first row it also passes over the stamp of segment 1.
        EXPECT_EQ(view.text->kept->range,
                  (CharacterRange{from, view.words[static_cast<std::size_t>(row.words->second)].range.end() - from}));
        EXPECT_EQ(view.text->kept->marked, row.marked);
    }
}

TEST(TranscriptView, ASegmentWithoutWordsIsOneWordTimedByTheSegment) {
    // Only the segment's own range and text are filled in, so the whole text becomes a single word
    // lasting from 2 to 4.
    TranscriptSegment plain;
    plain.range = {2, 4};
    plain.text = "no timing here";
    TranscriptBench bench({plain});
    TranscriptView& view = *bench.view;
    ASSERT_EQ(view.words.size(), 1u);
    EXPECT_EQ(bench.textOf(view.words[0].range), "no timing here");
    view.follow(3.9, false, true);
    EXPECT_EQ(view.currentIndex, 0);
    QTest::mouseClick(view.text->viewport(), Qt::LeftButton, {}, bench.wordPoint(0));
    // The segment's start at 2 less the usual quarter second.
    EXPECT_EQ(bench.seeks, (std::vector<double>{1.75}));
}

} // namespace
} // namespace tarnix
