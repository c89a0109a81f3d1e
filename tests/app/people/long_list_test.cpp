// A studio with hundreds of people: the page makes its rows as they come
// near the shown part of the list, and the list must still read, scroll and
// take the keyboard as if every row were there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "app/people/face_review_strip.h"
#include "app/people/people_controller.h"

namespace tarnix {
namespace {

constexpr int peopleCount = 200;
constexpr int groupCount = 100;
constexpr int voiceCount = 20;

struct LongPage {
    PeopleController page;
    LongPage() {
        for (int k = 0; k < peopleCount; ++k) {
            Person person;
            person.id = PersonID{k + 1};
            person.name = "Person " + std::to_string(k);
            person.confirmed = 1;
            page.people.push_back(person);
        }
        for (int k = 0; k < groupCount; ++k) {
            FaceCluster group;
            group.faces = {FaceID{1000 + k}};
            group.representative = group.faces.front();
            page.clusters.push_back(group);
        }
        for (int k = 0; k < voiceCount; ++k) {
            UnnamedVoice voice;
            voice.voice = Voice::unnamed(k + 1);
            voice.seconds = 10;
            voice.clips = 1;
            page.voices.push_back(voice);
        }
        page.resize(900, 600);
        page.show();
        page.rebuild(true);
        QApplication::processEvents();
    }

    // The made views, each with its place in the list's own coordinates.
    std::vector<QWidget*> made() const { return page.arrangedViews(); }

    void scrollTo(int value) {
        page.scroll->verticalScrollBar()->setValue(value);
        QApplication::processEvents();
    }
};

// What a made view stands for, as a person would read it.
std::string readOf(QWidget* view) {
    if (auto* title = qobject_cast<QLabel*>(view)) return title->text().toStdString();
    if (auto* person = dynamic_cast<PersonRow*>(view)) return person->name->text().toStdString();
    if (auto* group = dynamic_cast<ClusterRow*>(view)) return "group " + group->count->text().toStdString();
    if (auto* voice = dynamic_cast<VoiceRow*>(view)) return voice->field->placeholderText().toStdString();
    if (dynamic_cast<FaceReviewStrip*>(view) != nullptr) return "review";
    return "?";
}

// Made views stand top to bottom in list order, 8 apart, never overlapping.
void expectStackedInOrder(const std::vector<QWidget*>& views) {
    for (std::size_t index = 1; index < views.size(); ++index)
        EXPECT_LE(views[index - 1]->geometry().bottom() + 1 + 8, views[index]->y())
            << readOf(views[index - 1]) << " then " << readOf(views[index]);
}

PersonRow* personRowHolding(QWidget* focus) {
    for (QWidget* at = focus; at != nullptr; at = at->parentWidget())
        if (auto* row = dynamic_cast<PersonRow*>(at)) return row;
    return nullptr;
}

TEST(PeopleLongList, ScrollingShowsEveryPartOfTheListWhereItBelongs) {
    LongPage long_;
    const std::vector<QWidget*> first = long_.made();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(readOf(first[0]), "NAMED");
    EXPECT_EQ(readOf(first[1]), "Person 0");
    // Far from what is shown, rows wait to be made.
    EXPECT_LT(first.size(), std::size_t(1 + peopleCount + 1 + groupCount + 1 + voiceCount));
    expectStackedInOrder(first);

    // The list is as tall as all its rows: the end can be scrolled to, and
    // there the last voice sits in view, under the other sections.
    QScrollBar& bar = *long_.page.scroll->verticalScrollBar();
    EXPECT_GT(bar.maximum(), (peopleCount + groupCount) * 44);
    long_.scrollTo(bar.maximum());
    const std::vector<QWidget*> all = long_.made();
    expectStackedInOrder(all);
    QWidget* last = all.back();
    EXPECT_EQ(readOf(last), "Who is " + Voice::unnamed(voiceCount).display() + "?");
    const QRect shown(QPoint(0, bar.value()), long_.page.scroll->viewport()->size());
    EXPECT_TRUE(shown.contains(last->geometry())) << "last row at " << last->y() << ", shown from " << bar.value();
    // Rows far behind went again.
    EXPECT_NE(readOf(all.front()), "NAMED");

    // Half way down, the rows made on the way are the ones of that place:
    // the person whose row stands there is the one the list puts there.
    long_.scrollTo(bar.maximum() / 4);
    const std::vector<QWidget*> middle = long_.made();
    expectStackedInOrder(middle);
    for (std::size_t index = 1; index < middle.size(); ++index) {
        auto* above = dynamic_cast<PersonRow*>(middle[index - 1]);
        auto* below = dynamic_cast<PersonRow*>(middle[index]);
        if (above == nullptr || below == nullptr) continue;
        const int rowStep = below->y() - above->y();
        EXPECT_EQ(rowStep % (above->height() + 8), 0);
        EXPECT_EQ(below->person.id.raw - above->person.id.raw, rowStep / (above->height() + 8));
    }

    // Seen from the end, the list gets shorter (the groups were named): the
    // end of the shorter list is what shows, made and in place.
    long_.scrollTo(bar.maximum());
    long_.page.clusters.clear();
    long_.page.people.resize(30);
    long_.page.rebuild(true);
    QApplication::processEvents();
    const std::vector<QWidget*> shorter = long_.made();
    expectStackedInOrder(shorter);
    EXPECT_EQ(readOf(shorter.back()), "Who is " + Voice::unnamed(voiceCount).display() + "?");
    const QRect nowShown(QPoint(0, bar.value()), long_.page.scroll->viewport()->size());
    EXPECT_TRUE(nowShown.contains(shorter.back()->geometry()));
    const auto shownRows = std::count_if(shorter.begin(), shorter.end(), [&](QWidget* view) {
        return view->isVisible() && nowShown.intersects(view->geometry());
    });
    EXPECT_GE(shownRows, nowShown.height() / (shorter.back()->height() + 8));
}

TEST(PeopleLongList, TabWalksTheRowsInListOrderPastWhatWasMade) {
    LongPage long_;
    QScrollBar& bar = *long_.page.scroll->verticalScrollBar();
    // Rows near the end are made before the middle ones.
    long_.scrollTo(bar.maximum());
    long_.scrollTo(0);
    PersonRow* start = dynamic_cast<PersonRow*>(long_.made()[1]);
    ASSERT_NE(start, nullptr);
    start->name->setFocus();
    QApplication::processEvents();
    std::int64_t reached = start->person.id.raw;
    for (int press = 0; press < 4 * 40; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        PersonRow* row = personRowHolding(QApplication::focusWidget());
        ASSERT_NE(row, nullptr) << "Tab left the list after person " << reached;
        ASSERT_GE(row->person.id.raw, reached);
        ASSERT_LE(row->person.id.raw, reached + 1) << "Tab skipped a row after person " << reached;
        reached = row->person.id.raw;
    }
    EXPECT_GE(reached, 40);
    // The list scrolled along with the keyboard.
    QWidget* focus = QApplication::focusWidget();
    const QRect shown(QPoint(0, bar.value()), long_.page.scroll->viewport()->size());
    EXPECT_TRUE(shown.contains(QRect(focus->mapTo(long_.page.rows, QPoint(0, 0)), focus->size())));
}

TEST(PeopleLongList, ARowBeingTypedInStaysAsTheListScrollsFarAway) {
    LongPage long_;
    auto* first = dynamic_cast<PersonRow*>(long_.made()[1]);
    ASSERT_NE(first, nullptr);
    first->name->setFocus();
    first->name->selectAll();
    QTest::keyClicks(first->name, "Ann");
    QScrollBar& bar = *long_.page.scroll->verticalScrollBar();
    long_.scrollTo(bar.maximum() / 2);
    long_.scrollTo(bar.maximum());
    long_.scrollTo(0);
    const std::vector<QWidget*> views = long_.made();
    ASSERT_GE(views.size(), 2U);
    EXPECT_EQ(views[1], first);
    EXPECT_EQ(first->name->text(), QString("Ann"));
    EXPECT_EQ(QApplication::focusWidget(), first->name);
    expectStackedInOrder(views);
}

TEST(PeopleLongList, AReviewThatGrowsPushesTheRowsBelowItDown) {
    LongPage long_;
    const Person first = long_.page.people.front();
    long_.page.showReview(first, {});
    QApplication::processEvents();
    Face face;
    face.id = FaceID{77};
    long_.page.showReview(first, {FaceReviewItem{face, 0.5f, false}, FaceReviewItem{face, 0.5f, false}});
    QApplication::processEvents();
    const std::vector<QWidget*> views = long_.made();
    ASSERT_GE(views.size(), 4U);
    EXPECT_EQ(readOf(views[2]), "review");
    EXPECT_EQ(readOf(views[3]), "Person 1");
    expectStackedInOrder(views);
    EXPECT_EQ(views[2]->height(), views[2]->sizeHint().height());
}

} // namespace
} // namespace tarnix
