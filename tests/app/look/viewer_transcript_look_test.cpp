/*
 * Pictures the transcript with the takes above it, the title of a stack preview, and the fading
 * edges of a scroll view. The first two share a window over a long clip with timed words; its
 * transcript is stored before the work area is shown. Takes and their thumbnails are handed to the
 * viewer directly, so their number and colours are known. Since the player and the transcript load
 * at their own pace, the tests wait for words, item, seeks and redrawn frame in turn before they
 * read the screen. The scroll view needs no studio and is checked pixel by pixel.
 */
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include "../viewer/transcript_words.h"
#include "../viewer/viewer_fixture.h"
#include "app/kit/edge_fade_scroll_view.h"
#include "app/kit/status_line.h"
#include "app/main_window/main_view_controller.h"
#include "app/main_window_controller.h"
#include "app/pieces/thumbnail_cache.h"
#include "app/viewer/alternates_strip.h"
#include "app/viewer/player_view.h"
#include "app/viewer/title_strip.h"
#include "app/viewer/transcript_view.h"
#include "app/viewer/viewer_controller.h"
#include "look_windows.h"
#include "support/work_area_probe.h"

namespace tarnix {
namespace {

using testing::colours;
using testing::onScreen;
using testing::processEventsUntil;
using testing::saveScreen;
using testing::spoken;

// The cull area of a main window over the luma studio and a 20-s clip with
// four segments of speech, 1440 by 860.
struct TranscriptArea : testing::LumaStudio {
    // Initialised before the window below it, so the long clip is in the studio when the window is
    // built.
    Long other = addLongClip();
    testing::LookMainWindow shown{*service.link};
    MainViewController& main = shown.main;
    ViewerController& viewer = *testing::probe(main).viewer();

    TranscriptArea() {
        // Four segments of 4, 8, 7 and 3 words, 22 in all, which is the count a test waits for. A
        // word carries its start and end in seconds of the clip.
        addTranscript(other.clip.id,
                      {spoken(0.2, {{"Okay,", 0.2, 0.6}, {"rolling", 0.7, 1.1}, {"on", 1.2, 1.3}, {"two.", 1.4, 1.8}}),
                       spoken(5, {{"She", 5.1, 5.3},
                                  {"walks", 5.4, 5.8},
                                  {"down", 5.9, 6.2},
                                  {"to", 6.3, 6.4},
                                  {"the", 6.5, 6.6},
                                  {"water", 6.7, 7.1},
                                  {"and", 7.2, 7.3},
                                  {"waits.", 7.4, 7.9}}),
                       spoken(10, {{"Then", 10.1, 10.4},
                                   {"she", 10.5, 10.7},
                                   {"turns", 10.8, 11.2},
                                   {"around,", 11.3, 11.8},
                                   {"\u201cwalking", 11.9, 12.3},
                                   {"back", 12.4, 12.7},
                                   {"slowly.\u201d", 12.8, 13.4}}),
                       spoken(15, {{"Cut", 15.1, 15.4}, {"it", 15.5, 15.6}, {"there.", 15.7, 16.1}})});
        shown.showWorkArea(QPoint(20, 20), QSize(1440, 860));
        // The shots shown are the tests': the window's first search,
        // answering late on a loaded machine, would select its own first
        // result.
        testing::probe(main).grid()->onSelect = {};
    }

    // Four takes of the shot, the second on screen, each with a picture of
    // its own colour.
    void showFourTakes() {
        std::vector<Alternate> takes;
        const char* reasons[][2] = {{"steadier", "in focus"}, {"this one", ""}, {"later", "louder"}, {"wider", ""}};
        for (int index = 0; index < 4; ++index) {
            Alternate take;
            take.kind = index == 3 ? Alternate::Kind::angle : Alternate::Kind::take;
            take.shot = other.shots[0];
            // The takes are copies of one shot, told apart by ids 1 to 4. The thumbnails are kept
            // by shot id, so without this the takes would share one picture.
            take.shot.id = ShotID{index + 1};
            take.clip = other.clip;
            // A thousand seconds apart, so the order of recording agrees with the order in the
            // list.
            take.clip.recordedAt = Date{1000.0 * (index + 1)};
            take.clip.cameraLabel = index == 3 ? std::optional<std::string>("B cam") : std::nullopt;
            take.range = take.shot.range;
            for (const char* reason : reasons[index])
                if (*reason != '\0') take.reasons.emplace_back(reason);
            take.isCurrent = index == 1;
            takes.push_back(take);
            // The window's thumbnails hold the take's picture already.
            QImage image(160, 90, QImage::Format_RGB32);
            // Ids 1 to 4 give hues 70, 140, 210 and 280, far enough apart to count as separate
            // colours.
            image.fill(QColor::fromHsv(static_cast<int>(take.shot.id.raw * 70 % 360), 120, 170));
            QPainter painter(&image);
            painter.fillRect(QRect(50, 20, 60, 50), QColor(30, 30, 30));
            painter.end();
            testing::probe(main).thumbnails()->cache.insert(take.shot.id, image, image.sizeInBytes());
        }
        // Shown after the thumbnails are in the cache, so the strip can find them when it first
        // draws.
        viewer.alternates.show(takes);
    }
};

TEST(Look, TheTranscriptFollowsMarksAndKeepsWithTheTakesAbove) {
    TranscriptArea area;
    ViewerController& viewer = area.viewer;
    // Set before the result is shown, so that the words are known when the transcript is laid out.
    // "walks" and "walking" both begin with this one.
    viewer.state.setQueryWords({"walk"});
    viewer.showResult(
        ShotResult(area.other.shots[1], area.other.clip, 1, 10.6, std::nullopt, {"a turn"}, {}, false, {}));
    // The words, the player's item and the pending work settle separately. The drag below indexes
    // words 9 and 15, so the transcript has to be complete by then.
    ASSERT_TRUE(processEventsUntil([&] { return viewer.views.transcript->words.size() == 22; }));
    ASSERT_TRUE(processEventsUntil([&] { return viewer.player->item().has_value(); }));
    ASSERT_TRUE(area.flush(viewer));
    TranscriptView& transcript = *viewer.views.transcript;
    // From "water" into the third segment's "around,": marks over both.
    transcript.dragCharacters(transcript.words[9].range.location, transcript.words[15].range.location, true);
    // 10.6 s falls in "she", 10.5 to 10.7, in the segment that starts at 10 s. That is the third,
    // index 2 counted from 0.
    viewer.transport.seekExactly(10.6);
    ASSERT_TRUE(processEventsUntil([&] { return transcript.currentSegment == 2; }));
    area.showFourTakes();
    area.main.setFocus(MainViewController::Focus::viewer);
    // The strip takes its room from the player, which draws the paused frame
    // again at its new size.
    const auto drawnAtItsSize = [&] {
        // The null check comes before the pixel is read. A green above 100 at the centre tells the
        // drawn frame from a black one, and the size tells it from the frame drawn before the
        // strip appeared.
        const QImage picture = viewer.player->picture();
        return viewer.player->seeksInFlight() == 0 && !picture.isNull() &&
               picture.size() == viewer.player->renderSize && qGreen(picture.pixel(picture.rect().center())) > 100;
    };
    EXPECT_TRUE(processEventsUntil(drawnAtItsSize));

    const QImage screen = saveScreen("viewer-transcript");
    // An ASSERT, because the next line reads through the optional.
    ASSERT_TRUE(transcript.text->kept);
    EXPECT_TRUE(transcript.text->kept->marked);
    // One shape for each segment the marks touch: from "water" to the end of the second, and the
    // start of the third.
    EXPECT_EQ(transcript.text->shapes.selection.size(), 2u);
    EXPECT_GT(colours(screen, onScreen(*viewer.views.transcript)), 8U);
    EXPECT_EQ(viewer.views.alternatesStrip->cells.size(), 4u);
    EXPECT_TRUE(viewer.views.alternatesStrip->cells[1]->isCurrent);
    // The current take is index 1, counted from 1 for the reader, followed by its reason.
    EXPECT_EQ(viewer.views.alternatesStrip->reasons->status(), "Take 2 · this one");
    EXPECT_GT(colours(screen, onScreen(*viewer.views.alternatesStrip)), 6U);
    // The strip took room from the paused picture, which is still drawn.
    EXPECT_GT(qGreen(screen.pixel(onScreen(*viewer.views.playerView).center())), 100);
}

TEST(Look, AStackPreviewTitlesItsSelect) {
    TranscriptArea area;
    ViewerController& viewer = area.viewer;
    std::vector<ViewerController::PreviewItem> items;
    // Five stretches of 2.5 s starting at 1, 4, 7, 10 and 13 s; the last ends at 15.5 s, inside
    // the 20-s clip.
    for (int index = 0; index < 5; ++index)
        items.push_back({area.other.clip, {index * 3.0 + 1, index * 3.0 + 3.5}, area.other.shots[0]});
    // Starting at index 1 gives the title its parts: item 2 of 5, a start of 0:04 from 1 * 3 + 1,
    // and a length of 6.5 - 4 = 2.5 s.
    viewer.startStackPreview(items, 1);
    // A rate other than 0 means that the preview is playing.
    ASSERT_TRUE(processEventsUntil([&] { return viewer.player->rate() != 0; }));
    const QImage screen = saveScreen("viewer-preview");
    EXPECT_EQ(viewer.views.strip->text(), "Preview 2/5 · B002_C001 · 0:04 · 2.5 s");
    EXPECT_GT(colours(screen, onScreen(*viewer.views.strip)), 2U);
    viewer.endStackPreview();
}

TEST(Look, AScrollViewFadesTheEdgesBeyondWhichMoreLies) {
    QWidget window;
    QPalette black;
    black.setColor(QPalette::Window, Qt::black);
    window.setPalette(black);
    auto* view = new EdgeFadeScrollView(&window);
    view->setFrameShape(QFrame::NoFrame);
    view->setGeometry(20, 20, 200, 100);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With no fill of its own, the viewport lets the window's black through where the white
    // document fades, which makes a fade measurable as darkness.
    view->viewport()->setAutoFillBackground(false);
    auto* document = new QWidget;
    QPalette white;
    white.setColor(QPalette::Window, Qt::white);
    document->setPalette(white);
    document->setAutoFillBackground(true);
    // 400 high in a view of 100, so the scroll bar runs from 0 to 300. A scroll area leaves its
    // widget's size alone unless told to resize it.
    document->resize(200, 400);
    view->setWidget(document);
    testing::showWindow(window, QRect(60, 60, 240, 140));
    struct Case {
        int top;
        bool topFades;
        bool bottomFades;
    };
    // At 0 more lies only below, at 150 on both sides, at 300 only above.
    const Case cases[] = {{0, false, true}, {150, true, true}, {300, true, false}};
    for (const Case& row : cases) {
        view->verticalScrollBar()->setValue(row.top);
        const QImage screen = saveScreen("edge-fade-" + std::to_string(row.top));
        const QRect area = onScreen(*view->viewport());
        // Black, white and their mixtures have equal channels, so green alone stands for the
        // brightness.
        const auto grey = [&](int y) { return qGreen(screen.pixel(area.center().x(), y)); };
        EXPECT_GT(grey(area.center().y()), 240) << row.top;
        // Compared for equality, so an edge that fades when it should not fails just as one that
        // stays white when more lies beyond.
        EXPECT_EQ(grey(area.top()) < 60, row.topFades) << row.top << ": " << grey(area.top());
        EXPECT_EQ(grey(area.bottom()) < 60, row.bottomFades) << row.top << ": " << grey(area.bottom());
    }
}

} // namespace
} // namespace tarnix
