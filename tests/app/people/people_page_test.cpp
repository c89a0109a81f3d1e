/*
 * Drives the people page on its own, with hand-made people, face groups and voices in place of a
 * store or a scan. A test fills the page's public fields, calls rebuild or showReview to turn them
 * into rows, then reads the widgets back through arrangedViews. What the user does leaves the page
 * through the callbacks in page.actions, which the tests replace with lambdas that record their
 * arguments. Fields set after a rebuild reach the rows at the next one, so data comes first and
 * checks last. Each test builds its own PageWindow, so nothing carries over between tests.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/segmented_control.h"
#include "app/people/face_review_strip.h"
#include "app/people/face_thumbnail.h"
#include "app/people/people_controller.h"
#include "app/people/switch_button.h"

namespace tarnix {
namespace {

// Two pairs of counts, faces first and voices second, each with confirmed before inferred. All
// four share one type, so swapped arguments still compile. The voice pair defaults to zero for
// people known by face alone.
Person personOf(std::int64_t id, std::string name, std::int64_t confirmed, std::int64_t inferred,
                std::int64_t voicesConfirmed = 0, std::int64_t voicesInferred = 0) {
    Person person;
    person.id = PersonID{id};
    person.name = std::move(name);
    person.confirmed = confirmed;
    person.inferred = inferred;
    person.voicesConfirmed = voicesConfirmed;
    person.voicesInferred = voicesInferred;
    return person;
}

// The single turn's ID is derived from the voice number, so a test can tell which voice was named:
// voice 3 holds turn 30.
UnnamedVoice voiceOf(std::int64_t number, double seconds, std::int64_t clips) {
    UnnamedVoice voice;
    voice.voice = Voice::unnamed(number);
    voice.turns = {SpeakerTurnID{number * 10}};
    voice.seconds = seconds;
    voice.clips = clips;
    return voice;
}

// The list must not be empty: the first face stands for the group, and front() on an empty vector
// is undefined.
FaceCluster clusterOf(std::vector<std::int64_t> faces) {
    FaceCluster cluster;
    for (std::int64_t face : faces) cluster.faces.push_back(FaceID{face});
    cluster.representative = cluster.faces.front();
    return cluster;
}

// What the list shows, top to bottom, as a person reads it: section titles
// by their text, rows by what identifies them.
std::vector<std::string> shownList(const PeopleController& page) {
    // A view of a kind not tested for below adds nothing, so a new kind of row stays invisible to
    // these comparisons until it gets its own branch.
    std::vector<std::string> shown;
    for (QWidget* view : page.arrangedViews()) {
        if (auto* title = qobject_cast<QLabel*>(view))
            shown.push_back(title->text().toStdString());
        else if (auto* person = dynamic_cast<PersonRow*>(view))
            shown.push_back("person " + person->name->text().toStdString());
        else if (auto* cluster = dynamic_cast<ClusterRow*>(view))
            shown.push_back("group " + cluster->count->text().toStdString());
        else if (auto* voice = dynamic_cast<VoiceRow*>(view))
            shown.push_back("voice " + voice->field->placeholderText().toStdString());
        else if (dynamic_cast<FaceReviewStrip*>(view) != nullptr)
            shown.push_back("review");
    }
    return shown;
}

// The page is really shown, because isVisible is false for any widget whose window is hidden, and
// the tests rely on it to tell shown parts from hidden ones.
struct PageWindow {
    PeopleController page;
    PageWindow() {
        page.resize(900, 600);
        page.show();
        QApplication::processEvents();
    }
    // The pointers belong to the page and are good only until a rebuild throws their rows away, so
    // ask again after each rebuild.
    template <class Row>
    std::vector<Row*> rowsOf() const {
        // Rows come in page order, top to bottom, which lets tests match them by index to the data
        // they put in.
        std::vector<Row*> found;
        for (QWidget* view : page.arrangedViews())
            if (auto* row = dynamic_cast<Row*>(view)) found.push_back(row);
        return found;
    }
};

TEST(PeoplePage, CountsSayFacesAndVoicesAsAPersonReadsThem) {
    // Totals are confirmed plus inferred: Ann has 1 + 2 = 3 faces and is heard 3 + 1 = 4 times.
    // Bo, with voices only, loses the face part; Cy, with neither, keeps it at zero so the line is
    // not blank. Di covers the singular of both words. The review button shows for the two who
    // have faces.
    struct Case {
        Person person;
        std::string count;
        bool reviewShown;
    };
    const Case cases[] = {
        {personOf(1, "Ann", 1, 2, 3, 1), "3 faces \u00B7 1 confirmed, 2 matched \u00B7 heard 4 times", true},
        {personOf(2, "Bo", 0, 0, 2, 0), "heard 2 times", false},
        {personOf(3, "Cy", 0, 0), "0 faces \u00B7 0 confirmed, 0 matched", false},
        {personOf(4, "Di", 1, 0, 0, 1), "1 face \u00B7 1 confirmed, 0 matched \u00B7 heard 1 time", true},
    };
    PageWindow window;
    for (const Case& each : cases) window.page.people.push_back(each.person);
    // Seconds are shown as minutes and two-digit seconds with the fraction dropped: 65.4 gives
    // 1:05, and 4 gives 0:04.
    window.page.voices = {voiceOf(2, 65.4, 3), voiceOf(5, 4, 1)};
    window.page.rebuild(true);
    // Qt can show widgets added to a visible layout through a queued call, so events run before
    // isVisible is read.
    QApplication::processEvents();
    const std::vector<PersonRow*> rows = window.rowsOf<PersonRow>();
    // Fatal on a mismatch, since the loop below uses the row's index to read the cases.
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t index = 0; index < rows.size(); ++index) {
        SCOPED_TRACE(cases[index].person.name);
        EXPECT_EQ(rows[index]->count->text().toStdString(), cases[index].count);
        EXPECT_EQ(rows[index]->review->isVisible(), cases[index].reviewShown);
    }
    const std::vector<VoiceRow*> voices = window.rowsOf<VoiceRow>();
    ASSERT_EQ(voices.size(), 2U);
    EXPECT_EQ(voices[0]->count->text(), QString("1:05 \u00B7 3 clips"));
    EXPECT_EQ(voices[1]->count->text(), QString("0:04 \u00B7 1 clip"));
    EXPECT_EQ(voices[0]->field->placeholderText(), QString("Who is Voice 2?"));
}

// The cases pin which condition wins. Faces off hides even named people; a scan hides unnamed
// groups and voices but keeps the named; the empty text appears only when no row is left. The hint
// about joining a person shows only in the case that lists groups and voices to name.
TEST(PeoplePage, WhatIsListedFollowsTheSwitchAndTheScanning) {
    const char* offText =
        "Faces are off. Turning them on scans your footage once so you can name people and search by name.";
    const char* scanningText = "Scanning. Groups of the same person appear when it finishes, because until then every "
                               "one of them is still changing shape.";
    const char* nothingText = "Nothing to name yet. Faces are found as clips are scanned; a group appears here once "
                              "the same person turns up a few times.";
    struct Case {
        const char* name;
        bool facesOn;
        bool scanning;
        bool people;
        bool groups;
        bool voices;
        std::vector<std::string> listed;
        std::optional<std::string> empty; // shown, with this text
        bool hint;
    };
    const std::vector<Case> cases = {
        {"off with everything", false, false, true, true, true, {}, offText, false},
        {"scanning, nobody named", true, true, false, true, true, {}, scanningText, false},
        {"scanning, named", true, true, true, true, true, {"NAMED", "person Ann"}, std::nullopt, false},
        {"nothing at all", true, false, false, false, false, {}, nothingText, false},
        {"named only", true, false, true, false, false, {"NAMED", "person Ann"}, std::nullopt, false},
        {"everything",
         true,
         false,
         true,
         true,
         true,
         {"NAMED", "person Ann", "NOT NAMED YET", "group 3 faces", "VOICES NOT NAMED YET", "voice Who is Voice 1?"},
         std::nullopt,
         true},
    };
    PageWindow window;
    PeopleController& page = window.page;
    // One page serves all the cases, so each rebuild must also clear what the last one left:
    // "nothing at all" follows a case that listed Ann.
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        page.people = each.people ? std::vector<Person>{personOf(1, "Ann", 1, 0)} : std::vector<Person>{};
        page.clusters = each.groups ? std::vector<FaceCluster>{clusterOf({7, 8, 9})} : std::vector<FaceCluster>{};
        page.voices = each.voices ? std::vector<UnnamedVoice>{voiceOf(1, 12, 1)} : std::vector<UnnamedVoice>{};
        page.scanning = each.scanning;
        // Whether faces are on is passed in, while scanning and the three lists are read from the
        // page's fields, so those are set first.
        page.rebuild(each.facesOn);
        QApplication::processEvents();
        EXPECT_EQ(shownList(page), each.listed);
        EXPECT_EQ(page.empty->isVisible(), each.empty.has_value());
        if (each.empty) {
            EXPECT_EQ(page.empty->text().toStdString(), *each.empty);
        }
        EXPECT_EQ(page.hint->isVisible(), each.hint);
        // The wording is checked even while the hint is hidden.
        EXPECT_EQ(page.hint->text(), QString("Type a name that already exists to join that person."));
    }
}

TEST(PeoplePage, TypedNamesAreTrimmedAndOnlyRealChangesLeaveThePage) {
    PageWindow window;
    PeopleController& page = window.page;
    std::vector<std::pair<PersonID, QString>> renamed;
    std::vector<std::pair<std::vector<FaceID>, QString>> named;
    std::vector<std::pair<std::vector<SpeakerTurnID>, QString>> voiced;
    page.actions.onRename = [&](PersonID person, const QString& name) { renamed.emplace_back(person, name); };
    page.actions.onName = [&](const std::vector<FaceID>& faces, const QString& name) {
        named.emplace_back(faces, name);
    };
    page.actions.onNameVoice = [&](const std::vector<SpeakerTurnID>& turns, const QString& name) {
        voiced.emplace_back(turns, name);
    };
    page.people = {personOf(1, "Ann", 1, 0)};
    page.clusters = {clusterOf({7, 8, 9})};
    page.voices = {voiceOf(3, 12, 1)};
    page.rebuild(true);
    // These references hold because the test never rebuilds after this point.
    PersonRow& ann = *window.rowsOf<PersonRow>().front();
    ClusterRow& group = *window.rowsOf<ClusterRow>().front();
    VoiceRow& voice = *window.rowsOf<VoiceRow>().front();

    // The same name with spaces, or nothing: no rename, the name back.
    for (const char* typed : {"  Ann\t", "   "}) {
        ann.name->setText(typed);
        ann.commitName();
        EXPECT_EQ(ann.name->text(), QString("Ann"));
    }
    EXPECT_TRUE(renamed.empty());
    ann.name->setText(" Annie ");
    ann.commitName();
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(renamed.size(), 1U);
    EXPECT_EQ(renamed[0], std::make_pair(PersonID{1}, QString("Annie")));
    EXPECT_EQ(ann.name->text(), QString(" Annie ")) << "the field keeps what was typed";

    // Only spaces name nobody and stay; a name is trimmed and the field
    // emptied.
    group.field->setText("   ");
    group.commitTypedName();
    EXPECT_TRUE(named.empty());
    EXPECT_EQ(group.field->text(), QString("   "));
    // The group's name goes in by the Return key, not by a direct call to commitTypedName, so the
    // key's connection is covered too.
    group.field->setFocus();
    group.field->setText(" Ann ");
    QTest::keyClick(group.field, Qt::Key_Return);
    // One entry only: Return must not report the same name twice.
    ASSERT_EQ(named.size(), 1U);
    EXPECT_EQ(named[0].first, (std::vector<FaceID>{FaceID{7}, FaceID{8}, FaceID{9}}));
    EXPECT_EQ(named[0].second, QString("Ann"));
    EXPECT_TRUE(group.field->text().isEmpty());

    voice.field->setText("Mira ");
    voice.commitTypedName();
    ASSERT_EQ(voiced.size(), 1U);
    EXPECT_EQ(voiced[0], std::make_pair(std::vector<SpeakerTurnID>{SpeakerTurnID{30}}, QString("Mira")));
}

TEST(PeoplePage, FaceImagesAreAskedOnceAndServedFromTheCache) {
    PageWindow window;
    PeopleController& page = window.page;
    std::vector<std::pair<FaceID, FaceImageDone>> asked;
    // The callbacks are kept, not answered, so the test decides when each image arrives and
    // whether it does. This must be in place before the rebuild, which is what asks.
    page.actions.onThumbnail = [&](FaceID face, FaceImageDone done) { asked.emplace_back(face, std::move(done)); };
    page.people = {personOf(1, "Ann", 1, 0), personOf(2, "Bo", 1, 0), personOf(3, "Cy", 1, 0)};
    // Two rows show the same face; Cy has none.
    page.representatives = {{PersonID{1}, FaceID{5}}, {PersonID{2}, FaceID{5}}};
    page.rebuild(true);
    ASSERT_EQ(asked.size(), 2U) << "before an answer both rows ask";
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    asked[0].second(red);
    // An empty answer for face 5 must not drop the image already cached for it: after the next
    // rebuild Bo's row shows that image too.
    asked[1].second(std::nullopt);
    std::vector<PersonRow*> rows = window.rowsOf<PersonRow>();
    EXPECT_TRUE(rows[0]->thumb->image().has_value());
    EXPECT_FALSE(rows[1]->thumb->image().has_value()) << "no image leaves the placeholder";
    EXPECT_FALSE(rows[2]->thumb->image().has_value());

    page.rebuild(true);
    EXPECT_EQ(asked.size(), 2U) << "the cached face is not asked again";
    rows = window.rowsOf<PersonRow>();
    EXPECT_TRUE(rows[0]->thumb->image().has_value());
    EXPECT_TRUE(rows[1]->thumb->image().has_value());

    // An answer after its row was thrown away still fills the cache.
    page.rebuild(true);
    // Asks for a face that no row shows, with a callback that does nothing, so only the cache can
    // reveal that the answer arrived.
    page.thumbnail(FaceID{6}, [](const std::optional<QImage>&) {});
    page.rebuild(true);
    // The last request is the one for face 6, since the rebuilds get face 5 from the cache and ask
    // for nothing.
    asked.back().second(red);
    EXPECT_TRUE(page.thumbnails.contains(FaceID{6}));
}

TEST(PeoplePage, TheReviewStripSitsUnderItsPersonWhileTheyAreListed) {
    PageWindow window;
    PeopleController& page = window.page;
    std::vector<std::tuple<PersonID, std::vector<FaceID>, std::vector<FaceID>, bool>> answers;
    page.actions.onReviewAnswer = [&](PersonID person, const std::vector<FaceID>& yes, const std::vector<FaceID>& no,
                                      bool more) { answers.emplace_back(person, yes, no, more); };
    const Person ann = personOf(1, "Ann", 1, 0);
    const Person bo = personOf(2, "Bo", 1, 0);
    page.people = {ann, bo};
    Face face;
    face.id = FaceID{40};
    // No rebuild is called first, so the list checked next shows that showReview brings the rows
    // up to date itself.
    page.showReview(bo, {FaceReviewItem{face, 0.6f, false}});
    EXPECT_EQ(shownList(page), (std::vector<std::string>{"NAMED", "person Ann", "person Bo", "review"}));
    FaceReviewStrip* strip = page.review->strip;
    EXPECT_EQ(strip->title->text(), QString("Is this Bo?"));
    // The first segment is the yes answer: face 40 comes back in the first list, the second stays
    // empty, and the next button sends true for more.
    strip->asked[0].answer->segment(0).click();
    strip->next->click();
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_EQ(answers[0], std::make_tuple(PersonID{2}, std::vector<FaceID>{FaceID{40}}, std::vector<FaceID>{}, true));

    // Gone from the list, the strip hides; back, it comes back, the same.
    page.people = {ann};
    page.rebuild(true);
    EXPECT_EQ(shownList(page), (std::vector<std::string>{"NAMED", "person Ann"}));
    page.people = {ann, bo};
    page.rebuild(true);
    EXPECT_EQ(shownList(page), (std::vector<std::string>{"NAMED", "person Ann", "person Bo", "review"}));
    // Compares pointers: the strip is the same widget, not a new one with the same content.
    EXPECT_EQ(page.review->strip, strip);

    // Another person's review takes its place.
    page.showReview(ann, {});
    // Even with no faces to ask about, the strip stands, now between Ann and Bo.
    EXPECT_EQ(shownList(page), (std::vector<std::string>{"NAMED", "person Ann", "review", "person Bo"}));
    EXPECT_EQ(page.review->strip->title->text(), QString("Is this Ann?"));
}

// Only the user's clicks may call onSetEnabled. If setting the switch from code did too, a flow
// that sets it in response would be called again by its own change.
TEST(PeoplePage, TheSwitchReportsTheUsersFlipAndLeavesItToTheFlow) {
    PageWindow window;
    std::vector<bool> flipped;
    window.page.actions.onSetEnabled = [&](bool on) { flipped.push_back(on); };
    QTest::mouseClick(window.page.facesSwitch, Qt::LeftButton);
    QTest::mouseClick(window.page.facesSwitch, Qt::LeftButton);
    EXPECT_EQ(flipped, (std::vector<bool>{true, false}));
    // After two clicks the switch is off again, so this is a real change of state and the silence
    // means something.
    window.page.facesSwitch->setChecked(true);
    EXPECT_EQ(flipped.size(), 2U) << "the flow setting it says nothing";
}

} // namespace
} // namespace tarnix
