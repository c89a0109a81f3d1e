/*
 * Drives a review strip alone, with StripWindow in its owner's place: it records the answers the
 * strip reports and keeps its picture requests with their callbacks. A test hands in a batch
 * through showFaces, clicks or presses keys, then reads what was recorded. Since the callbacks are
 * kept and not called, the test decides when a picture arrives, even after its tile has gone.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <vector>

#include "app/kit/segmented_control.h"
#include "app/kit/typed_children.h"
#include "app/people/face_review_strip.h"
#include "app/people/face_thumbnail.h"
#include "app/studio_on_thread.h"
#include "support/patience.h"

namespace tarnix {
namespace {

std::vector<Face> facesOf(std::vector<std::int64_t> ids) {
    std::vector<Face> faces;
    for (std::int64_t id : ids) {
        Face face;
        face.id = FaceID{id};
        faces.push_back(face);
    }
    return faces;
}

// Vectors compare element by element, so comparing a whole Answer also checks the order of the
// faces.
struct Answer {
    std::vector<FaceID> yes;
    std::vector<FaceID> no;
    bool more = false;
    bool operator==(const Answer&) const = default;
};

struct StripWindow {
    FaceReviewStrip strip{"Ann"};
    std::vector<Answer> answers;
    std::vector<std::pair<FaceID, FaceReviewStrip::ImageDone>> asked;
    // The callbacks are set before a batch is shown, so the requests it makes land in asked. The
    // window has to be active because tests read the focus widget and send it keys.
    StripWindow() {
        strip.onAnswer = [this](const std::vector<FaceID>& yes, const std::vector<FaceID>& no, bool more) {
            answers.push_back({yes, no, more});
        };
        strip.onThumbnail = [this](FaceID face, FaceReviewStrip::ImageDone done) {
            asked.emplace_back(face, std::move(done));
        };
        strip.resize(700, 200);
        strip.show();
        QApplication::setActiveWindow(&strip);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&strip, testing::patienceMs));
    }
    // Looked up through the layout on each call, so after a new batch the same index gives the new
    // tile.
    FaceThumbnail& thumbnail(std::size_t tile) {
        return *childOfType<FaceThumbnail>(*strip.tiles->itemAt(int(tile))->widget());
    }
};

TEST(FaceReviewStrip, AnswersAreReportedInTileOrderWithUnansweredFacesInNeither) {
    StripWindow window;
    window.strip.showFaces(facesOf({11, 12, 13, 14}));
    EXPECT_EQ(window.strip.title->text(), QString("Is this Ann?"));
    EXPECT_EQ(window.strip.tiles->count(), 4);
    EXPECT_TRUE(window.strip.next->isVisible());
    EXPECT_FALSE(window.strip.nothing->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(&window.strip.asked[0].answer->segment(0)))
        << "the keys go to the first face's choice";

    // Clicked last to first.
    window.strip.asked[3].answer->segment(0).click();
    window.strip.asked[1].answer->segment(1).click();
    window.strip.asked[0].answer->segment(0).click();
    window.strip.next->click();
    ASSERT_EQ(window.answers.size(), 1U);
    // Segment 0 is yes and segment 1 is no. The clicks went to 14, 12, then 11, yet yes reads 11,
    // 14; face 13 was not clicked and is in neither list.
    EXPECT_EQ(window.answers[0], (Answer{{FaceID{11}, FaceID{14}}, {FaceID{12}}, true}));
    EXPECT_EQ(window.strip.tiles->count(), 4) << "answering changes nothing until the next batch";

    // A new batch forgets the answers.
    window.strip.showFaces(facesOf({15}));
    window.strip.done->click();
    EXPECT_EQ(window.answers.back(), (Answer{{}, {}, false}));
}

TEST(FaceReviewStrip, AnEmptyBatchOffersDoneAloneAndReturnPressesIt) {
    StripWindow window;
    window.strip.showFaces({});
    EXPECT_TRUE(window.strip.nothing->isVisible());
    EXPECT_EQ(window.strip.nothing->text(), QString("No faces left to check."));
    EXPECT_FALSE(window.strip.next->isVisible());
    EXPECT_TRUE(window.strip.done->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(window.answers.size(), 1U);
    EXPECT_EQ(window.answers[0], (Answer{{}, {}, false}));

    // Return from a face's choice is Done too.
    window.strip.showFaces(facesOf({21, 22}));
    window.strip.asked[1].answer->segment(1).click();
    // The key goes to face 21's choice, which must stay unanswered: only the no for 22 is
    // reported, with more false.
    QTest::keyClick(&window.strip.asked[0].answer->segment(0), Qt::Key_Return);
    EXPECT_EQ(window.answers.back(), (Answer{{}, {FaceID{22}}, false}));
}

TEST(FaceReviewStrip, APictureArrivingAfterItsTileWentIsDropped) {
    StripWindow window;
    window.strip.showFaces(facesOf({31, 32}));
    ASSERT_EQ(window.asked.size(), 2U);
    EXPECT_EQ(window.asked[0].first, FaceID{31});
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::green);
    window.asked[1].second(std::nullopt);
    EXPECT_FALSE(window.thumbnail(1).image().has_value());
    window.asked[0].second(picture);
    EXPECT_TRUE(window.thumbnail(0).image().has_value());

    const FaceReviewStrip::ImageDone late = window.asked[1].second;
    window.strip.showFaces(facesOf({33}));
    QApplication::processEvents(QEventLoop::AllEvents);
    // Deletions put off with deleteLater are not carried out by processEvents here, so they are
    // sent by hand; the late picture then finds its old tile really gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    late(picture);
    EXPECT_FALSE(window.thumbnail(0).image().has_value()) << "the new tile keeps its placeholder";
}

} // namespace
} // namespace tarnix
