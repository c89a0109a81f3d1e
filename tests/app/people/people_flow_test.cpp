/*
 * Runs the people flow and its page over a real studio: tests fill the store on the studio's
 * thread, open the page, act on its rows and buttons, and check what the page shows, what the
 * status line said and what the store now holds. Results come back to the page through the event
 * loop, so a test waits with processEventsUntil for a visible effect before it goes on. Questions
 * are answered from the window's answers, and status lines gather in statuses. A test that sets
 * the page's lists by hand calls settle first, so that a load under way does not replace them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/segmented_control.h"
#include "app/people/face_review_strip.h"
#include "app/people/switch_button.h"
#include "core/people/people_commands.h"
#include "people_fixture.h"
#include "store/labels.h"
#include "store/people.h"
#include "store/studio_store.h"
#include "support/default_locale.h"

namespace tarnix {
namespace {

using testing::axis;
using testing::near;
using testing::PeopleWindow;
using testing::processEventsUntil;

// The people page shown in a window of its own, once its first fill is in.
PeopleController& openPage(PeopleWindow& window) {
    PeopleController& page = window.people.showPeoplePage();
    page.resize(1000, 700);
    page.show();
    // The status is empty until the first load arrives, and even with faces off it then reads
    // "off", so any text means the page is filled. EXPECT is used because gtest's ASSERT macros
    // can't stand in a function that returns a value.
    EXPECT_TRUE(processEventsUntil([&] { return !page.status->text().isEmpty(); }));
    return page;
}

// Section titles are the plain QLabels among the arranged views. Only views already made are
// there, so a title far down a long list would be missing.
std::vector<std::string> titlesShown(const PeopleController& page) {
    std::vector<std::string> titles;
    for (QWidget* view : page.arrangedViews())
        if (auto* title = qobject_cast<QLabel*>(view)) titles.push_back(title->text().toStdString());
    return titles;
}

// Rows come in list order, so an index picks a row by its place among those of its type. The page
// owns them and a rebuild may replace them, so fetch them again afterwards.
template <class Row>
std::vector<Row*> rowsOf(const PeopleController& page) {
    std::vector<Row*> rows;
    for (QWidget* view : page.arrangedViews())
        if (auto* row = dynamic_cast<Row*>(view)) rows.push_back(row);
    return rows;
}

TEST(PeopleFlow, FacesOffShowsOnlyTheOffTextEvenWithNamedPeople) {
    PeopleWindow window;
    window.setFacesOn(false);
    // With faces on, Ann would bring up a NAMED section, so the empty list below is due to the
    // switch and not to an empty studio.
    window.run([](Studio&, StudioStore& store) { return insertPerson(store, "Ann"); });
    PeopleController& page = openPage(window);
    EXPECT_EQ(page.status->text(), QString("off"));
    EXPECT_FALSE(page.facesSwitch->isChecked());
    EXPECT_TRUE(page.arrangedViews().empty());
    EXPECT_FALSE(page.hint->isVisible());
    EXPECT_TRUE(page.empty->isVisible());
    EXPECT_EQ(page.empty->text(), QString("Faces are off. Turning them on scans your footage once so you can name "
                                          "people and search by name."));
}

TEST(PeopleFlow, WhileClipsWaitForFacesOnlyNamedPeopleAreListedWithTheScanProgress) {
    // The face count is written with the locale's thousands separator; fixing the locale gives
    // "1,204" on any machine.
    const testing::DefaultLocale english("en_US");
    PeopleWindow window;
    window.setFacesOn(true);
    std::vector<ClipID> clips;
    // Clips 0 to 36 have their faces done and 37 to 79 are pending, which gives the "37 of 80" in
    // the status.
    for (int k = 0; k < 80; ++k)
        clips.push_back(window.addClip(QString("C%1.mov").arg(k).toStdString(), 1,
                                       k < 37 ? IndexState::indexed : IndexState::pending));
    // None of these faces is named, so a list with NAMED alone shows that unnamed faces are held
    // back while clips wait.
    window.addFaces(clips[0], std::vector<std::vector<float>>(1204, axis(0)));
    window.run([](Studio&, StudioStore& store) { return insertPerson(store, "Ann"); });
    PeopleController& page = openPage(window);
    EXPECT_EQ(page.status->text(), QString("1,204 faces \u00B7 37 of 80 clips scanned"));
    EXPECT_TRUE(page.scanning);
    EXPECT_EQ(titlesShown(page), (std::vector<std::string>{"NAMED"}));
    ASSERT_EQ(rowsOf<PersonRow>(page).size(), 1U);
    EXPECT_FALSE(page.hint->isVisible());

    // The indexer's progress moves the status on; its end lets the lists in.
    IndexProgress progress;
    // The store still has 37 clips done; only the indexer's progress says 79, so the status must
    // take its count from there. At 80 of 80 the scan counts as over, and the clip part leaves the
    // text.
    progress.facesDone = 79;
    progress.facesTotal = 80;
    window.people.lastProgress = progress;
    window.people.reloadPeople();
    ASSERT_TRUE(processEventsUntil([&] { return page.status->text().contains("79 of 80"); }));
    progress.facesDone = 80;
    window.people.lastProgress = progress;
    window.people.reloadPeople();
    ASSERT_TRUE(processEventsUntil([&] { return !page.scanning; }));
    EXPECT_EQ(page.status->text(), QString("1,204 faces"));
}

TEST(PeopleFlow, WithNothingWaitingTheNamedTheGroupsAndTheVoicesAreListed) {
    PeopleWindow window;
    window.setFacesOn(true);
    const ClipID clip = window.addClip("A.mov");
    // The first face becomes Ann's; the other three lie close together and come back as one group,
    // the "3 faces" row.
    const std::vector<FaceID> faces = window.addFaces(clip, {axis(0), near(1, 2), near(1, 3), near(1, 4)});
    window.run([&](Studio& studio, StudioStore& store) {
        namePerson(studio, {faces[0]}, "Ann");
        // One turn from 0 to 5 seconds in one clip makes the voice row read "0:05 · 1 clip".
        replaceSpeakerTurns(store, clip, "voices-v1", {{{0, 5}, 0, axis(5)}});
        return 0;
    });
    PeopleController& page = openPage(window);
    EXPECT_EQ(page.status->text(), QString("4 faces \u00B7 1 clip scanned"));
    EXPECT_EQ(titlesShown(page), (std::vector<std::string>{"NAMED", "NOT NAMED YET", "VOICES NOT NAMED YET"}));
    ASSERT_EQ(rowsOf<ClusterRow>(page).size(), 1U);
    EXPECT_EQ(rowsOf<ClusterRow>(page)[0]->count->text(), QString("3 faces"));
    ASSERT_EQ(rowsOf<VoiceRow>(page).size(), 1U);
    EXPECT_EQ(rowsOf<VoiceRow>(page)[0]->count->text(), QString("0:05 \u00B7 1 clip"));
    EXPECT_TRUE(page.hint->isVisible());
    EXPECT_EQ(page.hint->text(), QString("Type a name that already exists to join that person."));
}

TEST(PeopleFlow, SwitchingFacesOffAsksWhetherToKeepTheData) {
    PeopleWindow window;
    window.setFacesOn(true);
    window.addFaces(window.addClip("A.mov"), {axis(0)});
    PeopleController& page = openPage(window);
    ASSERT_TRUE(page.facesSwitch->isChecked());

    // An answer is the index of a button in Keep, Delete, Cancel, so 2 cancels here and 0 keeps
    // the data further down.
    window.answers = {2};
    QTest::mouseClick(page.facesSwitch, Qt::LeftButton);
    // The switch was on before the click, so waiting for it to be on is not enough; the count
    // shows that the question was really put.
    ASSERT_TRUE(processEventsUntil([&] { return page.facesSwitch->isChecked() && window.asked.size() == 1; }));
    const Alert& question = window.asked[0];
    EXPECT_EQ(question.message, QString("Keep the face data?"));
    EXPECT_EQ(question.informative, QString("1 face and their names are stored in this studio. Deleting them can't "
                                            "be undone, and turning faces back on scans the footage again."));
    EXPECT_EQ(question.buttons, (QStringList{"Keep", "Delete", "Cancel"}));
    EXPECT_EQ(question.defaultButton, 2) << "Return cancels";
    EXPECT_TRUE(window.statuses.empty());
    EXPECT_TRUE(window.run([](Studio&, StudioStore& store) { return facesEnabled(store); }));

    window.answers = {0};
    QTest::mouseClick(page.facesSwitch, Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !window.statuses.empty(); }));
    EXPECT_EQ(window.statuses, (std::vector<QString>{"faces off, data kept"}));
    // Keep turns the setting off without touching the stored faces: the one face is still counted.
    EXPECT_FALSE(window.run([](Studio&, StudioStore& store) { return facesEnabled(store); }));
    EXPECT_EQ(window.run([](Studio&, StudioStore& store) { return faceCount(store); }), 1);
    ASSERT_TRUE(processEventsUntil([&] { return page.status->text() == "off"; }));
    EXPECT_FALSE(page.facesSwitch->isChecked());
}

TEST(PeopleFlow, NamingGroupsAndSettingThemAsideRunTheCommandsAndSaySo) {
    PeopleWindow window;
    window.setFacesOn(true);
    const ClipID clip = window.addClip("A.mov");
    const std::vector<FaceID> faces = window.addFaces(clip, {axis(0), axis(1), axis(2)});
    window.run([](Studio&, StudioStore& store) {
        // The label's value is "ocean" and the name typed below is "Ocean", so the notice in the
        // status also shows that the two are matched without regard to case.
        LabelDefinition ocean;
        ocean.attribute = "setting";
        ocean.value = "ocean";
        ocean.prompt = "the ocean";
        return insertLabel(store, ocean, std::nullopt, std::nullopt);
    });
    PeopleController& page = openPage(window);
    // A load still under way has to land first, or it would overwrite the groups set by hand
    // below.
    window.settle();
    // Each face a group of its own, as the page is handed them.
    page.clusters = {{1, {faces[0]}, faces[0]}, {2, {faces[1]}, faces[1]}, {3, {faces[2]}, faces[2]}};
    page.scanning = false;
    page.rebuild(true);
    std::vector<ClusterRow*> groups = rowsOf<ClusterRow>(page);
    ASSERT_EQ(groups.size(), 3U);

    groups[0]->field->setFocus();
    groups[0]->field->setText("Ocean");
    QTest::keyClick(groups[0]->field, Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return window.statuses.size() == 1; }));
    EXPECT_EQ(window.statuses.back(), QString("named Ocean \u00B7 also a setting label"));

    // Naming changes the studio and so brings a refill; once that is in, the list is set again
    // without the group just named.
    window.settle();
    page.clusters = {{2, {faces[1]}, faces[1]}, {3, {faces[2]}, faces[2]}};
    page.rebuild(true);
    groups = rowsOf<ClusterRow>(page);
    // The spaces around the name must not reach the studio: the status and the stored person both
    // read "Ann".
    groups[0]->field->setText(" Ann ");
    groups[0]->commitTypedName();
    // Checked before any wait, as the field is emptied by the commit itself and not by the refill
    // that follows.
    EXPECT_TRUE(groups[0]->field->text().isEmpty());
    ASSERT_TRUE(processEventsUntil([&] { return window.statuses.size() == 2; }));
    EXPECT_EQ(window.statuses.back(), QString("named Ann"));
    const std::optional<Person> ann = window.run([](Studio&, StudioStore& store) { return personNamed(store, "Ann"); });
    ASSERT_TRUE(ann);
    EXPECT_EQ(ann->name, "Ann");

    window.settle();
    page.clusters = {{3, {faces[2]}, faces[2]}};
    page.rebuild(true);
    rowsOf<ClusterRow>(page)[0]->dismiss->click();
    ASSERT_TRUE(processEventsUntil([&] { return window.statuses.size() == 3; }));
    EXPECT_EQ(window.statuses.back(), QString("set aside 1 faces"));
    const std::optional<Face> setAside = window.run([&](Studio&, StudioStore& store) { return face(store, faces[2]); });
    // Setting a face aside is kept as the user's own decision with no person: the assignment is
    // user while personID stays empty.
    EXPECT_EQ(setAside->assignment, FaceAssignment::user);
    EXPECT_EQ(setAside->personID, std::nullopt);
}

// Naming a group in the middle of a long page, typed and Return as the
// user does: the refilled page stays where the user was, among the groups,
// rather than following the keyboard down to the list's end.
TEST(PeopleFlow, NamingAGroupKeepsThePageWhereTheUserWas) {
    PeopleWindow window;
    window.setFacesOn(true);
    const ClipID clip = window.addClip("A.mov");
    constexpr std::size_t groups = 20;
    constexpr std::size_t dimension = 64;
    std::vector<std::vector<float>> embeddings;
    // Each group gets three faces built from its own index, 0 to 19, and a second index of 40, 41
    // or 42. The highest index is 42, so the 64 dimensions hold them all, and no group shares its
    // own index with another.
    for (std::size_t group = 0; group < groups; ++group)
        for (std::size_t own : {40, 41, 42}) embeddings.push_back(near(group, own, dimension));
    window.addFaces(clip, embeddings);
    window.run([](Studio&, StudioStore& store) {
        // Twelve people, 10 to 21, stand above the groups and push the groups' title down the
        // page.
        for (int k = 10; k < 22; ++k) insertPerson(store, "Person " + std::to_string(k));
        return 0;
    });
    PeopleController& page = openPage(window);
    ASSERT_TRUE(processEventsUntil([&] { return page.clusters.size() == groups; }));
    QScrollBar& bar = *page.scroll->verticalScrollBar();
    // The groups' title at the top of what shows, groups under it to the
    // bottom and beyond.
    const auto title = [&]() -> QWidget* {
        for (QWidget* view : page.arrangedViews())
            if (auto* label = qobject_cast<QLabel*>(view); label != nullptr && label->text() == "NOT NAMED YET")
                return label;
        return nullptr;
    };
    // The title is only made once its place comes near the shown part, so the page goes half way
    // down first. Views are placed in the list's own coordinates, so the title's y then serves as
    // the scroll value.
    bar.setValue(bar.maximum() / 2);
    QApplication::processEvents();
    ASSERT_NE(title(), nullptr);
    bar.setValue(title()->y());
    QApplication::processEvents();
    // More than a screenful of scrolling is left below, so losing one group can't pull the bar
    // back by shortening its range, which would look like the page moving.
    ASSERT_LT(bar.value(), bar.maximum() - page.scroll->viewport()->height());
    const int shownFrom = bar.value();
    const auto shownAt = [&](int y) -> QWidget* {
        // The point lies 8 pixels in from the left, with y in list coordinates. In the gap between
        // two rows nothing contains it and the result is null.
        for (QWidget* view : page.arrangedViews())
            if (view->isVisible() && view->geometry().contains(8, y)) return view;
        return nullptr;
    };
    const int namedAt = shownFrom + page.scroll->viewport()->height() / 2;
    auto* named = dynamic_cast<ClusterRow*>(shownAt(namedAt));
    ASSERT_NE(named, nullptr);

    ASSERT_TRUE(testing::activate(page));
    QTest::mouseClick(named->field, Qt::LeftButton);
    // Keys go to whichever widget has the keyboard, not straight to the field, so the click has to
    // have moved the focus there.
    QTest::keyClicks(QApplication::focusWidget(), "Zed");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // One group fewer, 19 of 20, shows that the refill after the naming has reached the page; the
    // scroll position is only worth checking after that.
    ASSERT_TRUE(processEventsUntil([&] { return page.clusters.size() == groups - 1; }));
    window.settle();
    QApplication::processEvents();
    EXPECT_EQ(window.statuses.back(), QString("named Zed"));
    EXPECT_EQ(bar.value(), shownFrom) << "the list's end is at " << bar.maximum();
    EXPECT_NE(dynamic_cast<ClusterRow*>(shownAt(namedAt)), nullptr) << "a group stands where the named one stood";
}

TEST(PeopleFlow, AFailingCommandShowsItsSentenceInTheStatusAndTheHint) {
    PeopleWindow window;
    window.setFacesOn(true);
    window.run([](Studio&, StudioStore& store) { return insertPerson(store, "Bo"); });
    PeopleController& page = openPage(window);
    ASSERT_EQ(rowsOf<PersonRow>(page).size(), 1U);
    // A name of nothing but commas is no name the studio takes.
    PersonRow& row = *rowsOf<PersonRow>(page)[0];
    row.name->setText(",,,");
    row.commitName();
    ASSERT_TRUE(processEventsUntil([&] { return !window.statuses.empty(); }));
    const QString sentence = window.statuses.back();
    EXPECT_EQ(sentence, QString("A person needs a name."));
    ASSERT_TRUE(processEventsUntil([&] { return page.hint->text() == sentence; }));
    window.settle();
    EXPECT_EQ(page.hint->text(), sentence) << "the refill leaves it to be read";
    EXPECT_TRUE(page.hint->isVisible());
    // And so does the next, as footage being scanned brings every second.
    page.rebuild(true);
    EXPECT_EQ(page.hint->text(), sentence);
    EXPECT_TRUE(page.hint->isVisible());
    // The failure is said once: neither the refill nor the rebuild reports it again.
    EXPECT_EQ(window.statuses.size(), 1U);
}

TEST(PeopleFlow, ShowingAPersonReplacesThePeopleInTheQueryOfASearchInCull) {
    PeopleWindow window;
    window.setFacesOn(true);
    window.run([](Studio&, StudioStore& store) { return insertPerson(store, "Ann"); });
    // The plain word, the excluded word and the kind term stay in their order. The person, quoted
    // speaker and sort terms go, and the person shown is put at the end in lower case.
    window.host.typed = R"(beach -night person:bob speaker:"voice 2" kind:video sort:oldest)";
    PeopleController& page = openPage(window);
    rowsOf<PersonRow>(page)[0]->show->click();
    EXPECT_EQ(window.host.cullQueries, std::vector<std::string>{"beach -night kind:video person:ann"});
}

TEST(PeopleFlow, ReviewingFacesAsksInBatchesAndRecordsTheAnswers) {
    PeopleWindow window;
    window.setFacesOn(true);
    const ClipID clip = window.addClip("A.mov");
    // Ann's face, seven faces a little like hers (0.6, under the 0.68 that
    // would give them to her), Bo's face like nobody's.
    std::vector<std::vector<float>> embeddings{axis(0, 16)};
    for (std::size_t k = 1; k <= 7; ++k) {
        std::vector<float> vector(16, 0.0f);
        // The vector has length 1, as 0.36 + 0.64 = 1. Two of these faces share only the first
        // value, so their product is 0.6 × 0.6 = 0.36: they are less like each other than like
        // Ann.
        vector[0] = 0.6f;
        vector[k] = 0.8f;
        embeddings.push_back(vector);
    }
    // Index 15 is used by no other face, so Bo's face has a product of 0 with all of them and his
    // review finds nothing to ask.
    embeddings.push_back(axis(15, 16));
    const std::vector<FaceID> faces = window.addFaces(clip, embeddings);
    window.run([&](Studio& studio, StudioStore&) {
        namePerson(studio, {faces[0]}, "Ann");
        namePerson(studio, {faces[8]}, "Bo");
        return 0;
    });
    PeopleController& page = openPage(window);
    ASSERT_TRUE(testing::activate(page));
    // A copy, since the row it comes from may be replaced by the refills that follow, while the id
    // is needed at the end.
    const Person ann = rowsOf<PersonRow>(page)[0]->person;
    ASSERT_EQ(ann.name, "Ann");
    rowsOf<PersonRow>(page)[0]->review->click();
    ASSERT_TRUE(processEventsUntil([&] { return page.review.has_value(); }));
    FaceReviewStrip* strip = page.review->strip;
    EXPECT_EQ(strip->title->text(), QString("Is this Ann?"));
    // Seven faces could be asked about, but a batch holds six, so one is left for the next.
    ASSERT_EQ(strip->asked.size(), 6U);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(&strip->asked[0].answer->segment(0)));

    const FaceID yes = strip->asked[0].face;
    const FaceID no = strip->asked[1].face;
    strip->asked[0].answer->segment(0).click();
    strip->asked[1].answer->segment(1).click();
    strip->next->click();
    // Of the seven, one got a yes and one a no, which leaves 7 - 2 = 5: the four unanswered and
    // the one not yet asked.
    ASSERT_TRUE(processEventsUntil([&] { return strip->asked.size() == 5; })) << "the next batch, in the same strip";
    EXPECT_EQ(page.review->strip, strip);
    window.settle();
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(&strip->asked[0].answer->segment(0)))
        << "the refill after the answer leaves the keys on the new batch";
    // Both are read in one run on the studio thread, so no other work there comes between them.
    const auto [yesFace, excluded] = window.run(
        [&](Studio&, StudioStore& store) { return std::make_pair(*face(store, yes), faceExclusions(store)); });
    EXPECT_EQ(yesFace.assignment, FaceAssignment::user);
    EXPECT_EQ(yesFace.personID, ann.id);
    // A no is stored as an exclusion for the face, while a yes assigns the face to Ann as the
    // user's choice.
    EXPECT_TRUE(excluded.contains(no));
    for (const auto& asked : strip->asked) EXPECT_NE(asked.face, yes);

    // Bo has nothing to ask about: Return says Done and the strip goes.
    rowsOf<PersonRow>(page)[1]->review->click();
    // Ann's review is still open, so a check for any review would pass at once; only a different
    // strip shows that Bo's has taken its place.
    ASSERT_TRUE(processEventsUntil([&] { return page.review && page.review->strip != strip; }));
    FaceReviewStrip* empty = page.review->strip;
    EXPECT_TRUE(empty->nothing->isVisible());
    EXPECT_EQ(empty->nothing->text(), QString("No faces left to check."));
    EXPECT_FALSE(empty->next->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return !page.review.has_value(); }));
    // Clearing the review must also take the strip out of the list, so the arranged views are
    // searched for one left behind.
    const std::vector<QWidget*> listed = page.arrangedViews();
    EXPECT_TRUE(std::none_of(listed.begin(), listed.end(),
                             [](QWidget* view) { return dynamic_cast<FaceReviewStrip*>(view) != nullptr; }));
}

} // namespace
} // namespace tarnix
