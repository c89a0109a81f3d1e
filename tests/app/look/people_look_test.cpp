/*
 * Fills the people page and the rules page by hand, with no studio behind them, then shows each
 * one and saves a picture of the screen. Data goes into a page first, the page is shown next, and
 * the picture comes last. The checks count the colours inside a widget's rectangle of that
 * picture, so they notice a widget that came out blank, not one drawn in the wrong place or shade.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>

#include "app/kit/segmented_control.h"
#include "app/people/face_review_strip.h"
#include "app/people/people_controller.h"
#include "app/people/rules_controller.h"
#include "app/people/switch_button.h"
#include "look.h"

namespace tarnix {
namespace {

using testing::colours;
using testing::onScreen;
using testing::saveScreen;

// A face-sized picture of two tones, so that each tile reads apart.
QImage facePicture(QColor top, QColor bottom) {
    QImage image(96, 96, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, 96);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(image.rect(), gradient);
    // The oval is centred at (48, 44) with radii 22 and 28, so it spans 26 to 70 across and 16 to
    // 72 down, inside the 96 pixel square.
    painter.setBrush(QColor(240, 200, 170));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(48, 44), 22, 28);
    return image;
}

// The three counts share a type and stand side by side, so swapping two of them still compiles;
// `heard` lands in `voicesInferred`.
Person personOf(std::int64_t id, std::string name, std::int64_t confirmed, std::int64_t inferred, std::int64_t heard) {
    Person person;
    person.id = PersonID{id};
    person.name = std::move(name);
    person.confirmed = confirmed;
    person.inferred = inferred;
    person.voicesInferred = heard;
    return person;
}

TEST(Look, ThePeoplePageWithItsSectionsAndAReview) {
    PeopleController page;
    // Answers inside the call, so no picture is still on its way when the screen is saved. The
    // tone is the face's number modulo 4: faces 2, 6 and 10 of the group below all get the third
    // tone, while face 4 gets the first.
    page.actions.onThumbnail = [](FaceID face, FaceImageDone done) {
        const QColor tones[] = {QColor(40, 90, 140), QColor(120, 60, 60), QColor(50, 110, 70), QColor(90, 80, 130)};
        done(facePicture(tones[face.raw % 4], QColor(20, 20, 24)));
    };
    page.facesSwitch->setChecked(true);
    page.status->setText("1,204 faces \u00B7 80 clips scanned");
    page.people = {personOf(1, "Ann Hale", 12, 31, 4), personOf(2, "Bo", 0, 0, 2)};
    page.representatives = {{PersonID{1}, FaceID{1}}};
    FaceCluster group;
    group.faces = {FaceID{2}, FaceID{6}, FaceID{10}};
    group.representative = FaceID{2};
    page.clusters = {group};
    UnnamedVoice voice;
    voice.voice = Voice::unnamed(2);
    voice.seconds = 65;
    voice.clips = 3;
    page.voices = {voice};
    page.rebuild(true);
    std::vector<FaceReviewItem> items;
    for (std::int64_t id : {3, 4, 5, 7}) {
        FaceReviewItem item;
        item.face.id = FaceID{id};
        items.push_back(item);
    }
    page.setWindowTitle("People");
    testing::showWindow(page, QRect(0, 0, 1040, 760));
    page.showReview(page.people[0], items);
    // The first and third faces get different answers and the others none, so one picture holds
    // both choices and the unanswered look.
    page.review->strip->asked[0].answer->setSelectedSegment(0);
    page.review->strip->asked[2].answer->setSelectedSegment(1);
    const QImage screen = saveScreen("people_page");
    EXPECT_GT(colours(screen, onScreen(*page.review->strip)), 8U);
    EXPECT_GT(colours(screen, onScreen(*page.facesSwitch)), 2U);
}

// Leaves `enabled` at its default; a caller that wants a rule switched off does so on the result.
Rule ruleOf(std::int64_t id, Rule::Action action, std::string value, std::vector<FilterPredicate> when) {
    Rule rule;
    rule.id = RuleID{id};
    rule.action = action;
    rule.value = std::move(value);
    rule.when = std::move(when);
    return rule;
}

TEST(Look, TheRulesPageWithTagExcludeAndPreferRows) {
    RulesController page;
    Rule off = ruleOf(4, Rule::Action::camera, "A Cam", {{"model", "a7c"}});
    off.enabled = false;
    // The second list pairs each rule's id with a number, and the ids must match those of the
    // rules above it. The switched-off rule is paired with 0.
    page.showRules(
        {ruleOf(1, Rule::Action::tag, "ceremony", {{"kind", "video"}, {"sound", "applause"}}),
         ruleOf(2, Rule::Action::exclude, "", {{"folder", "Test Shots"}}),
         ruleOf(3, Rule::Action::prefer, "2", {{"camera", "A Cam"}, {"dur", FilterPredicate::Op::atLeast, {"10"}}}),
         off},
        {{RuleID{1}, 3}, {RuleID{2}, 1}, {RuleID{3}, 12}, {RuleID{4}, 0}});
    page.setWindowTitle("Rules");
    testing::showWindow(page, QRect(0, 0, 1100, 520));
    const QImage screen = saveScreen("rules_page");
    EXPECT_GT(colours(screen, onScreen(*page.ruleRows()[0])), 4U);
}

} // namespace
} // namespace tarnix
