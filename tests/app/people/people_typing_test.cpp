#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <string>
#include <vector>

#include "app/drawer/drawer_fixture.h"
#include "app/labels/label_composer.h"
#include "app/labels/labels_controller.h"
#include "app/labels/labels_flow.h"
#include "app/people/people_flow.h"
#include "core/people/people_commands.h"
#include "media/embed/resource_bundle.h"
#include "people_fixture.h"
#include "store/clips.h"
#include "store/people.h"
#include "store/settings.h"

namespace tarnix {
namespace {

using namespace std::chrono_literals;
using testing::near;
using testing::probe;
using testing::processEventsUntil;

// The application's main window over a studio with a face analyzer, faces
// on, with the clip "A.mov" whose faces are found. Footage is added as the
// indexer adds it: the clip's rows written, then the windows told.
struct TypingWindow : testing::DrawerWindow {
    explicit TypingWindow(StudioAdapters adapters = testing::peopleAdapters("dlib-facecrop-v1"))
        : testing::DrawerWindow(std::move(adapters)) {
        service.thread.run([this] { setFacesEnabled(*service.store, true); });
    }

    // The clip's faces come back.
    std::vector<FaceID> addFootage(const std::string& name, IndexState faces,
                                   const std::vector<std::vector<float>>& embeddings = {}) {
        const ClipID clip = testing::addPeopleClip(service, project, name, 1, faces);
        std::vector<FaceID> found;
        if (!embeddings.empty()) found = testing::addClipFaces(service, clip, embeddings);
        service.thread.run([this] { service.studio->onIndexChanged(); });
        return found;
    }
    void choose(const char* selector) { menus.item(selector)->trigger(); }
    PeopleController& peoplePage() { return *probe(main()).people()->peopleController; }
    std::string people() {
        std::string names;
        for (const Person& person : service.thread.run([this] { return tarnix::people(*service.store); }))
            names += person.name + ";";
        return names;
    }
    // The page's group rows as they show now.
    std::vector<ClusterRow*> groups() {
        std::vector<ClusterRow*> shown;
        for (QWidget* view : peoplePage().arrangedViews())
            if (auto* row = dynamic_cast<ClusterRow*>(view); row != nullptr && row->isVisible()) shown.push_back(row);
        return shown;
    }
    // The people page open on its groups, with the library's own reloads
    // answered: a click lands on a row that stays.
    bool openPeopleOn(std::size_t groupCount) {
        choose("openPeople");
        service.drain();
        return processEventsUntil([&] {
            PeopleFlow& flow = *probe(main()).people();
            return flow.peopleController && groups().size() == groupCount;
        });
    }
    QLineEdit& clickInto(QLineEdit& field) {
        EXPECT_TRUE(processEventsUntil([&] { return clickable(field); }));
        click(field);
        EXPECT_EQ(QApplication::focusWidget(), &field);
        return field;
    }
};

// A name being typed on the people page while footage is added: the page
// rebuilds as the scan starts and again as it ends, and the row keeps its
// text and the keyboard through both; the letters typed meanwhile join it,
// and Return names the group it stands for.
TEST(PeopleTyping, ANameTypedWhileFootageIsAddedIsKeptUntilReturn) {
    TypingWindow window;
    window.addFootage("A.mov", IndexState::indexed, {near(1, 2), near(1, 3), near(1, 4)});
    ASSERT_TRUE(window.openPeopleOn(1));
    const QPointer<QLineEdit> field = &window.clickInto(*window.groups().front()->field);
    window.type("Mar");

    window.addFootage("B.mov", IndexState::pending);
    ASSERT_TRUE(processEventsUntil([&] { return window.peoplePage().scanning; }));
    ASSERT_TRUE(field) << "the row was thrown away";
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), QString("Mar"));
    EXPECT_EQ(QApplication::focusWidget(), field);
    window.type("t");

    window.service.thread.run([&] {
        StudioStore& store = *window.service.store;
        for (const Clip& clip : clipsIn(store, window.project)) updateFaceState(store, clip.id, IndexState::indexed);
        window.service.studio->onIndexChanged();
    });
    ASSERT_TRUE(processEventsUntil([&] { return !window.peoplePage().scanning; }));
    ASSERT_TRUE(field);
    EXPECT_EQ(window.groups(), std::vector<ClusterRow*>{dynamic_cast<ClusterRow*>(field->parentWidget())})
        << "the row stands in its group's place";
    EXPECT_EQ(QApplication::focusWidget(), field);
    window.type("a");
    EXPECT_EQ(field->text(), QString("Marta"));
    window.press(Qt::Key_Return);
    EXPECT_TRUE(processEventsUntil([&] { return window.people() == "Marta;"; })) << window.people();
}

// Without the speaker models no voice can be found: the people page, opened
// from the menu, says which files are missing and where they go; with them
// it says nothing of the kind.
TEST(PeopleTyping, WithoutTheSpeakerModelsThePageSaysVoicesCannotBeFound) {
    for (const bool speakers : {true, false}) {
        SCOPED_TRACE(speakers ? "with the speaker models" : "without them");
        StudioAdapters adapters = testing::peopleAdapters("dlib-facecrop-v1");
        if (!speakers) adapters.speakers = nullptr;
        TypingWindow window(std::move(adapters));
        window.addFootage("A.mov", IndexState::indexed, {near(1, 2), near(1, 3), near(1, 4)});
        ASSERT_TRUE(window.openPeopleOn(1));
        const QLabel& said = *window.peoplePage().voicesMissing;
        EXPECT_EQ(said.isVisible(), !speakers);
        if (speakers) continue;
        EXPECT_EQ(said.text(), "Voices can't be found without the speaker models: put SpeakerSegmentation.tsmodel "
                               "and SpeakerEmbedding.tsmodel in " +
                                   QString::fromStdString((resourceBundle() / "models").string()) +
                                   ", then open Tarnix again.");
    }
}

// A row whose group was named elsewhere while its name was typed stays
// until the editing ends, and Return then says the name was not given;
// Escape in a row drops what was typed and names nobody.
TEST(PeopleTyping, ANameForAGroupThatWentIsSaidNotGivenAndEscapeDropsOne) {
    TypingWindow window;
    const std::vector<FaceID> faces = window.addFootage(
        "A.mov", IndexState::indexed, {near(1, 2), near(1, 3), near(1, 4), near(6, 2), near(6, 3), near(6, 4)});
    ASSERT_TRUE(window.openPeopleOn(2));
    const QPointer<ClusterRow> typedIn = window.groups().front();
    window.clickInto(*typedIn->field);
    window.type("Ann");

    // Another window or a tool names the group, and footage comes.
    window.service.thread.run([&] {
        namePerson(*window.service.studio, {faces[0], faces[1], faces[2]}, "Bea");
        namePerson(*window.service.studio, {faces[3], faces[4], faces[5]}, "Cy");
    });
    window.addFootage("B.mov", IndexState::indexed);
    ASSERT_TRUE(processEventsUntil([&] { return window.peoplePage().people.size() == 2; }));
    ASSERT_TRUE(typedIn);
    EXPECT_EQ(typedIn->field->text(), QString("Ann"));
    EXPECT_EQ(QApplication::focusWidget(), typedIn->field);
    window.press(Qt::Key_Return);
    EXPECT_EQ(window.peoplePage().hint->text(),
              QString("\u201CAnn\u201D was not given: the group it was typed for is gone."));
    EXPECT_TRUE(window.peoplePage().hint->isVisible());
    EXPECT_TRUE(processEventsUntil([&] { return window.groups().empty(); }));
    window.service.drain();
    EXPECT_EQ(window.people(), "Bea;Cy;");
    // The page rebuilds as a scan starts and ends; the sentence stays.
    window.addFootage("B2.mov", IndexState::pending);
    ASSERT_TRUE(processEventsUntil([&] { return window.peoplePage().scanning; }));
    window.service.thread.run([&] {
        StudioStore& store = *window.service.store;
        for (const Clip& clip : clipsIn(store, window.project)) updateFaceState(store, clip.id, IndexState::indexed);
        window.service.studio->onIndexChanged();
    });
    ASSERT_TRUE(processEventsUntil([&] { return !window.peoplePage().scanning; }));
    EXPECT_EQ(window.peoplePage().hint->text(),
              QString("\u201CAnn\u201D was not given: the group it was typed for is gone."));
    EXPECT_TRUE(window.peoplePage().hint->isVisible());

    window.service.thread.run(
        [&] { removePerson(*window.service.studio, tarnix::people(*window.service.store)[1].id); });
    window.addFootage("C.mov", IndexState::indexed);
    ASSERT_TRUE(processEventsUntil([&] { return window.groups().size() == 1; }));
    window.service.drain();
    ASSERT_TRUE(processEventsUntil([&] { return window.groups().size() == 1; }));
    QLineEdit& field = window.clickInto(*window.groups().front()->field);
    window.type("Dee");
    // The next name typed takes its place.
    EXPECT_EQ(window.peoplePage().hint->text(), QString("Type a name that already exists to join that person."));
    window.press(Qt::Key_Escape);
    EXPECT_EQ(field.text(), QString());
    EXPECT_NE(QApplication::focusWidget(), &field);
    window.service.drain();
    EXPECT_EQ(window.people(), "Bea;");
}

// A person renamed with the name of another while footage comes: the
// field keeps what is typed through the rebuild, and Return joins the two,
// the row going with the person it named and nothing said against it.
TEST(PeopleTyping, APersonRenamedWhileFootageIsAddedJoinsTheNamedOne) {
    TypingWindow window;
    const std::vector<FaceID> faces =
        window.addFootage("A.mov", IndexState::indexed, {near(1, 2), near(1, 3), near(6, 2), near(6, 3)});
    window.service.thread.run([&] {
        namePerson(*window.service.studio, {faces[0], faces[1]}, "Ann");
        namePerson(*window.service.studio, {faces[2], faces[3]}, "Bea");
    });
    window.choose("openPeople");
    window.service.drain();
    std::vector<PersonRow*> named;
    ASSERT_TRUE(processEventsUntil([&] {
        named.clear();
        for (QWidget* view : window.peoplePage().arrangedViews())
            if (auto* row = dynamic_cast<PersonRow*>(view); row != nullptr && row->isVisible()) named.push_back(row);
        return named.size() == 2;
    }));
    const QPointer<QLineEdit> field = &window.clickInto(*named.front()->name);
    window.press(Qt::Key_A, Qt::ControlModifier);
    window.type("Be");

    window.addFootage("B.mov", IndexState::indexed);
    ASSERT_TRUE(processEventsUntil([&] { return window.peoplePage().status->text().contains("2 clips"); }));
    ASSERT_TRUE(field);
    EXPECT_EQ(QApplication::focusWidget(), field);
    window.type("a");
    window.press(Qt::Key_Return);
    EXPECT_TRUE(processEventsUntil([&] { return window.peoplePage().people.size() == 1; }));
    EXPECT_EQ(window.people(), "Bea;");
    EXPECT_EQ(window.peoplePage().hint->text(), QString("Type a name that already exists to join that person."));
    EXPECT_TRUE(processEventsUntil([&] { return !field; })) << "the row went with Ann";
}

// The menu bar taken with Alt while a name is typed, the page rebuilt as
// footage comes, then a click elsewhere on the page: the row waits for the
// keys the bar holds for it, and the click ends its editing, naming the
// group.
TEST(PeopleTyping, ANameLeftForTheMenuBarIsGivenByAClickElsewhere) {
    TypingWindow window;
    window.addFootage("A.mov", IndexState::indexed, {near(1, 2), near(1, 3), near(1, 4)});
    ASSERT_TRUE(window.openPeopleOn(1));
    const QPointer<QLineEdit> field = &window.clickInto(*window.groups().front()->field);
    window.type("Mar");
    QTest::keyPress(&window.desktop(), Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(&window.desktop(), Qt::Key_Alt);
    ASSERT_EQ(QApplication::focusWidget(), window.controller.window().findChild<QMenuBar*>());

    window.addFootage("B.mov", IndexState::indexed);
    ASSERT_TRUE(processEventsUntil([&] { return window.peoplePage().status->text().contains("2 clips"); }));
    ASSERT_TRUE(field) << "the row was thrown away";
    EXPECT_EQ(field->text(), QString("Mar"));
    window.click(*window.peoplePage().scroll);
    EXPECT_NE(QApplication::focusWidget(), window.controller.window().findChild<QMenuBar*>());
    EXPECT_TRUE(processEventsUntil([&] { return window.people() == "Mar;"; })) << window.people();
}

// The labels page reloaded while a label's name and words are typed in its
// composer: both stay, with the keyboard.
TEST(PeopleTyping, TheLabelsComposerKeepsWhatIsTypedThroughAReload) {
    TypingWindow window;
    window.choose("openLabels");
    ASSERT_TRUE(processEventsUntil([&] {
        const auto& flow = probe(window.main()).labels();
        return flow && flow->labelsController && flow->labelsController->composer->isVisible();
    }));
    LabelsController& page = *probe(window.main()).labels()->labelsController;
    window.service.drain();
    QApplication::processEvents();
    for (QLineEdit* field : {page.composer->name, page.composer->prompt}) {
        window.clickInto(*field);
        window.type("dun");
        page.summary->clear();
        window.addFootage(field == page.composer->name ? "A.mov" : "B.mov", IndexState::indexed);
        ASSERT_TRUE(processEventsUntil([&] { return !page.summary->text().isEmpty(); })) << "the page reloaded";
        EXPECT_EQ(QApplication::focusWidget(), field);
        window.type("es");
        EXPECT_EQ(field->text(), QString("dunes"));
    }
}

} // namespace
} // namespace tarnix
