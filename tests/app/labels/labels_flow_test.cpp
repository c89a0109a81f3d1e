/*
 * Runs the labels page against a real studio on its own thread and a host that records what it is
 * told. A click or a hook call on the page sends a change to the studio, whose answer comes back
 * as a status text, a reloaded page and sometimes a forced search. Since that happens across
 * threads, the tests turn the event loop until the expected status appears, or settle the window
 * before reading the page. What was stored is read back on the studio's thread, not taken from the
 * page.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "app/kit/theme.h"
#include "app/labels/banner.h"
#include "app/labels/label_composer.h"
#include "app/labels/labels_flow.h"
#include "app/studio_on_thread.h"
#include "core/labels/label_commands.h"
#include "core/studio/studio_error.h"
#include "core/studio/user_message.h"
#include "labels_fixture.h"
#include "media/embed/resource_bundle.h"
#include "recording_labels_host.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/settings.h"
#include "store/shots.h"
#include "store/studio_store.h"
#include "store/usage.h"
#include "support/fake_embedder.h"
#include "support/patience.h"
#include "support/test_adapters.h"

namespace tarnix {
namespace {

using testing::labelIndex;
using testing::processEventsUntil;

// The labels flow alone over a real studio with the project Wedding, its
// labels page shown, its host recording the status texts, the searches and
// the shots asked for.
struct LabelsWindow {
    // Members are built in this order and destroyed in reverse, so the studio is there before the
    // project and the flow that need it and goes after them.
    testing::StudioOnThread service;
    Project wedding = service.thread.run([this] { return createProject(*service.store, "Wedding", {}, true); });
    testing::RecordingLabelsHost host;
    LabelsFlow flow{host, *service.link};
    // Another name for the host's list, not a copy, so it shows new texts as they come.
    std::vector<QString>& statuses = host.said;
    LabelsController* page = nullptr;

    // Over the studio of those adapters, with that many one-shot clips.
    explicit LabelsWindow(bool withProject = false, StudioAdapters adapters = testing::plainAdapters(),
                          std::int64_t shots = 0)
        : service(std::move(adapters)) {
        // Each turn is one job on the studio's thread: it adds a clip under a name of its own,
        // gives it a length of 10 seconds and lays a single shot over the whole of it.
        for (std::int64_t made = 0; made < shots; ++made)
            service.thread.run([&] {
                StudioStore& store = *service.store;
                const std::string name = "/footage/A00" + std::to_string(made) + ".mov";
                const ClipID clip = addClip(store, wedding.id, name, std::nullopt, MediaKind::video, std::nullopt)->id;
                updateClipProbe(store, clip, 10, 25, 1920, 1080, MediaKind::video, false, std::nullopt, std::nullopt);
                replaceShots(store, clip, {{{0, 10}, 0, std::vector<float>(StudioStore::vectorValues, 0.0f)}});
            });
        // Set before the page is first shown, so that the page opens already knowing the project.
        if (withProject) host.project = wedding;
        page = &flow.showLabelsPage();
        page->view().resize(1000, 900);
        page->view().show();
        QApplication::setActiveWindow(&page->view());
        (void)QTest::qWaitForWindowActive(&page->view(), testing::patienceMs);
        // The page loads from the studio, so a test starts only once that first load has arrived.
        settle();
    }
    ~LabelsWindow() {
        // Runs before any member is destroyed: waiting for an empty job lets the work queued ahead
        // of it finish while the flow and the host still exist.
        service.thread.run([] {});
    }

    int searchesRun() const { return host.searches; }
    void settle() { service.drain(); }
    // How often a command has run, told by the timings it leaves in the store. Tests compare the
    // number before and after an act.
    std::size_t timings(const char* command) {
        return service.thread.run([&] { return recentTimings(*service.store, command, 100).size(); });
    }
    // Without a scope, the vocabulary of the whole studio.
    LabelVocabulary inForce(std::optional<ProjectID> scope = std::nullopt) {
        return service.thread.run([&] { return activeVocabulary(*service.studio, scope); });
    }
    const LabelDefinition* definition(const LabelVocabulary& vocabulary, const std::string& value) {
        // Kept between calls so that the pointer returned stays good after the function ends. The
        // next call refills it, so a pointer from an earlier call must not be used after that. The
        // result is null when no label has the value.
        static std::vector<LabelDefinition> known;
        known = vocabulary.known();
        for (const LabelDefinition& label : known)
            if (label.value == value) return &label;
        return nullptr;
    }
    QCheckBox* box(const std::string& id) {
        for (const auto& [pack, check] : page->packs->boxes)
            if (pack.id == id) return check;
        // Null when the page shows no such pack.
        return nullptr;
    }
};

TEST(LabelsFlow, SwitchingALabelOffRelabelsTellsTheDrawerAndSearchesAgain) {
    LabelsWindow window;
    LabelsController& page = *window.page;
    ASSERT_FALSE(page.summary->text().isEmpty());
    const QString words = page.summary->text();
    const int before = window.searchesRun();
    const QModelIndex dancing = labelIndex(page, "activity", "dancing");
    // The click is aimed by the row's place in the viewport, so the row has to be scrolled into
    // view first.
    page.outline->scrollTo(dancing);
    QTest::mouseClick(page.outline->viewport(), Qt::LeftButton, {}, testing::rowLayout(page, dancing).box.center());

    // Read straight after the click, before the studio's answer can come in: the page and the host
    // both say at once that work is under way.
    EXPECT_EQ(page.summary->text(), QString::fromUtf8("Relabeling…"));
    EXPECT_EQ(page.summary->palette().color(QPalette::WindowText), Theme::red().resolve());
    ASSERT_FALSE(window.statuses.empty());
    EXPECT_EQ(window.statuses.back(), QString::fromUtf8("relabeling…"));
    ASSERT_TRUE(processEventsUntil([&] { return window.statuses.back() == "dancing off"; }));
    EXPECT_TRUE(processEventsUntil([&] { return window.searchesRun() == before + 1; })) << "one forced search";
    EXPECT_FALSE(window.definition(window.inForce(), "dancing")->enabled);
    // The status can arrive before the page has loaded again, so the page is read only after
    // everything has settled.
    window.settle();
    EXPECT_NE(page.summary->text(), words) << "one word fewer in force";
    // The index is looked up afresh, as the one from before the reload may no longer point at the
    // row.
    EXPECT_FALSE(page.nodeAt(labelIndex(page, "activity", "dancing"))->definition->enabled);
}

// Without the image and text models no label can be seen in a picture: the
// page says which files are missing and where they go, and no label on no
// shot is said to match nothing, as it is with the models.
TEST(LabelsFlow, WithoutTheImageAndTextModelsThePageSaysSoAndBlamesNoLabel) {
    struct Case {
        const char* embedder;
        std::shared_ptr<const Embedder> made;
        bool said;
    };
    // Both cases have the same clips and the same count of nought; only the embedder differs, so
    // it alone decides whether the row's note or the page's message is shown.
    const Case cases[] = {
        {"one that knows words", testing::plainAdapters().embedder, false},
        {"one that knows no words", std::make_shared<testing::WordlessEmbedder>(StudioStore::vectorValues), true},
    };
    for (const Case& at : cases) {
        SCOPED_TRACE(at.embedder);
        StudioAdapters adapters = testing::plainAdapters();
        adapters.embedder = at.made;
        // Two shots, so that a count of nought is about the label and not about an empty studio.
        LabelsWindow window(false, std::move(adapters), 2);
        LabelsController& page = *window.page;
        const QModelIndex dog = labelIndex(page, "subject", "dog");
        ASSERT_TRUE(dog.isValid());
        ASSERT_EQ(page.nodeAt(dog)->count, 0);
        const LabelRow row = page.labelRow(*page.nodeAt(dog));
        EXPECT_EQ(row.note.shown, !at.said);
        EXPECT_EQ(page.picturesUnworded->isVisible(), at.said);
        if (!at.said) continue;
        const QString resources = QString::fromStdString(resourceBundle().string());
        EXPECT_EQ(page.picturesUnworded->text(),
                  "Labels can't be seen in pictures without the image and text models: put "
                  "ViT-B-16-SigLIP-256-image.tsmodel and ViT-B-16-SigLIP-256-text.tsmodel in " +
                      resources + "/models and siglip_vocab.txt in " + resources + ", then open Tarnix again.");
    }
}

TEST(LabelsFlow, TickedPacksAreReportedSortedWhateverTheOrder) {
    LabelsWindow window;
    QTest::mouseClick(window.box("wedding"), Qt::LeftButton);
    // Lets the first tick be stored and the page load again before the second one is made.
    window.settle();
    QTest::mouseClick(window.box("product"), Qt::LeftButton);
    // Wedding was ticked first, yet product is named first.
    ASSERT_TRUE(processEventsUntil([&] { return window.statuses.back() == "packs: product, wedding"; }));
    EXPECT_EQ(window.inForce().packs, (std::set<std::string>{"product", "wedding"}));
}

TEST(LabelsFlow, AFailingChangeReloadsAndShowsItsSentenceWithoutSearching) {
    LabelsWindow window;
    LabelsController& page = *window.page;
    const int before = window.searchesRun();
    LabelDefinition duplicate = testing::ownLabel(0, "setting", "beach", "sand");
    // Without an id it is asked for as a new label, and the setting category already has the word
    // beach.
    duplicate.id.reset();
    // Called directly, because the composer refuses a word its category has and would never send
    // this one.
    page.hooks.onSave(duplicate);
    const QString sentence =
        QString::fromStdString(userMessage(std::make_exception_ptr(StudioError(StudioError::Case::duplicateLabel))));
    ASSERT_TRUE(processEventsUntil([&] { return window.statuses.back() == sentence; }));
    window.settle();
    EXPECT_NE(page.summary->text(), QString::fromUtf8("Relabeling…")) << "the page was loaded again";
    EXPECT_EQ(window.searchesRun(), before);
}

TEST(LabelsFlow, ShowingThePageAgainReusesItAndOffersThePacksAgain) {
    LabelsWindow window;
    // Showing the page for the first time, while the window was made, has already marked the packs
    // as offered.
    EXPECT_TRUE(window.service.thread.run([&] { return askedPacks(*window.service.store); }));
    window.service.thread.run(
        [&] { (*window.service.store->connection()).run("UPDATE studio SET asked_packs = 0 WHERE id = 1"); });
    LabelsController& again = window.flow.showLabelsPage();
    EXPECT_EQ(&again, window.page);
    window.settle();
    EXPECT_TRUE(window.service.thread.run([&] { return askedPacks(*window.service.store); }));
}

TEST(LabelsFlow, InTheProjectScopeTheStudiosPacksStayAndTheProjectsAreReported) {
    LabelsWindow window(true);
    LabelsController& page = *window.page;
    ASSERT_EQ(page.scope->count(), 2);
    EXPECT_EQ(page.scope->itemText(0), "All Projects");
    EXPECT_EQ(page.scope->itemText(1), "Wedding Only");
    EXPECT_FALSE(page.scope->isHidden());
    // Set in the studio directly, with no project, so this pack belongs to all projects.
    window.service.thread.run([&] { setLabelPacks(*window.service.studio, {"wedding"}, std::nullopt); });

    page.scope->setCurrentIndex(1);
    // Changing the index from code does not emit activated, so the choice is announced by hand.
    Q_EMIT page.scope->activated(1);
    window.settle();
    EXPECT_TRUE(window.box("wedding")->isChecked());
    // Ticked because the studio has it in force, but not to be unticked from within one project.
    EXPECT_FALSE(window.box("wedding")->isEnabled());
    QTest::mouseClick(window.box("product"), Qt::LeftButton);
    // Only the project's own pack is named; wedding is in force here too, but comes from the
    // studio.
    ASSERT_TRUE(processEventsUntil([&] { return window.statuses.back() == "packs: product"; }));
    // Each scope keeps its own set, so the tick has added nothing to the studio's.
    EXPECT_EQ(window.service.thread.run([&] { return vocabulary(*window.service.studio, window.wedding.id).packs; }),
              std::set<std::string>{"product"});
    EXPECT_EQ(window.service.thread.run([&] { return vocabulary(*window.service.studio, std::nullopt).packs; }),
              std::set<std::string>{"wedding"});

    // Without a project the pop-up goes, and the studio is the scope.
    window.host.project.reset();
    window.flow.reloadLabels();
    EXPECT_TRUE(page.scope->isHidden());
    EXPECT_EQ(window.flow.pageScope(), std::nullopt);
}

TEST(LabelsFlow, APackLabelsStrictnessIsAskedForAndSaved) {
    LabelsWindow window;
    LabelsController& page = *window.page;
    // Counted before the label is opened, since opening it is what asks for a suggestion.
    const std::size_t asked = window.timings("cut_suggestion");
    const QModelIndex dancing = labelIndex(page, "activity", "dancing");
    page.outline->scrollTo(dancing);
    // A double click on the prompt opens the label in the composer; a click on the box would
    // switch it instead.
    QTest::mouseDClick(page.outline->viewport(), Qt::LeftButton, {}, testing::rowLayout(page, dancing).prompt.center());
    ASSERT_EQ(page.composer->title->text(), QString::fromUtf8("Editing “dancing”"));
    EXPECT_TRUE(processEventsUntil([&] { return window.timings("cut_suggestion") == asked + 1; }));

    page.composer->setThreshold(0.355f);
    QTest::mouseClick(page.composer->save, Qt::LeftButton);
    // The status gives whole per cents, so 0.355 reads as 35%, while the stored value keeps the
    // half.
    ASSERT_TRUE(processEventsUntil([&] { return window.statuses.back() == "dancing at 35%"; }));
    const LabelDefinition* stored = window.definition(window.inForce(), "dancing");
    ASSERT_TRUE(stored->threshold);
    EXPECT_NEAR(*stored->threshold, 0.355, 0.001);
    // Saving a strictness must not switch the label off.
    EXPECT_TRUE(stored->enabled);
}

TEST(LabelsFlow, TwoQuickEditsAskForOnePreview) {
    LabelsWindow window;
    LabelComposer& composer = *window.page->composer;
    // Only previews asked for from here on count.
    const std::size_t before = window.timings("preview_label");
    QTest::keyClicks(composer.prompt, "a lighthouse");
    QTest::keyClicks(composer.name, "lighthouse");
    // Past the pause before a preview, whose timer a turn after it runs.
    QTest::qWait(500);
    QApplication::processEvents();
    // The preview runs on the studio's thread, so its answer has to be let through before the
    // readout is checked.
    window.settle();
    EXPECT_EQ(window.timings("preview_label"), before + 1);
    EXPECT_NE(composer.readout->text(), QString::fromUtf8("counting…")) << "the answer reached the composer";
}

TEST(LabelsFlow, ShowingAGapsShotsAsksForLookAlikes) {
    LabelsWindow window;
    // Calls the hook that the page would call, with a made-up shot, as only the passing on to the
    // host is tested.
    window.page->hooks.onShow(ShotID{12});
    EXPECT_EQ(window.host.shotsLike, std::vector<ShotID>{ShotID{12}});
}

} // namespace
} // namespace tarnix
