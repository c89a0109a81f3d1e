/*
 * Shows project and drive pages over a real studio store and reads their boxes, labels and buttons
 * back as text. Each test first writes projects, clips, stacks or volumes through
 * service.thread.run(), which runs its lambda on the service's thread and hands back the result.
 * The page is then asked to show one of them and fills in later, so showsProject() and
 * showsDrive() process events until a known box has rows. Whether files and mount folders exist on
 * disk matters: it decides what the page calls offline, connected or away.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/areas_view_controller.h"
#include "app/library/day_strip_view.h"
#include "core/indexing/indexer.h"
#include "core/studio/studio.h"
#include "library_page_fixture.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/stacks.h"
#include "store/volumes.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

using testing::textOf;
using testing::viewsIn;

// "A3.mov" for 3.
std::string clipName(int number) {
    // The longest result, for the smallest 32-bit int, is "A-2147483648.mov" with 16 characters
    // and its terminator, so 32 bytes are enough.
    char name[32];
    std::snprintf(name, sizeof name, "A%d.mov", number);
    return name;
}

// The page, the service and boxes() come from the base fixture. The helpers here turn widgets into
// text, so a test names a box and a label and never a widget's position.
struct PagesTest : testing::LibraryPageTest {
    // Label and value of each row of the box titled so, or nothing.
    std::vector<std::pair<QString, QString>> rows(const QString& title) const {
        // Labels and controls are matched by index. If several boxes share the title, their rows
        // are strung together, so a box left over from an earlier page shows up as extra rows.
        std::vector<std::pair<QString, QString>> found;
        for (GroupBox* box : boxes(title))
            for (std::size_t i = 0; i < box->labels.size(); ++i)
                found.push_back({box->labels[i]->text(), textOf(box->controls[i])});
        return found;
    }
    // An absent row and a row with empty text look the same here, so use hasRow() to prove that a
    // row is missing.
    QString value(const QString& title, const QString& label) const {
        for (const auto& [name, text] : rows(title))
            if (name == label) return text;
        return {};
    }
    bool hasRow(const QString& title, const QString& label) const {
        for (const auto& [name, text] : rows(title))
            if (name == label) return true;
        return false;
    }
    // Collects every push button on the page, links inside the boxes included, so comparing the
    // whole list also proves that no other button is there.
    QStringList buttons() const {
        QStringList titles;
        for (QPushButton* button : page->findChildren<QPushButton*>()) titles << button->text();
        return titles;
    }

    // False means that the Story box got no rows in time. Assert the result before reading values,
    // as the helpers give empty answers for a page that is not filled yet.
    bool showsProject(ProjectID project) {
        page->showProject(project);
        return testing::processEventsUntil([&] { return !rows("Story").empty(); });
    }
    bool showsDrive(VolumeID volume) {
        page->showDrive(volume);
        return testing::processEventsUntil([&] { return !rows("On this drive").empty(); });
    }

    // Ten clips whose files are gone: indexed, pending and failed as asked.
    ProjectID projectOfTen(int indexed, int failed) {
        // The clips go in order: the first ones are indexed, the next ones failed, the rest left
        // as added. With 7 and 2, A0 to A6 are indexed, A7 and A8 failed, and A9 is still to do.
        return service.thread.run([&] {
            StudioStore& store = *service.store;
            const ProjectID project = createProject(store, "Harbour", {}, true).id;
            for (int i = 0; i < 10; ++i) {
                const ClipID clip =
                    addClip(store, project, "/footage/" + clipName(i), std::nullopt, MediaKind::video, 1000)->id;
                if (i < indexed) {
                    // Pictures and sound have separate states, and a clip counts as indexed only
                    // when both are done.
                    setIndexState(store, clip, IndexState::indexed, std::nullopt);
                    setAudioState(store, clip, IndexState::indexed, std::nullopt);
                } else if (i < indexed + failed)
                    setIndexState(store, clip, IndexState::failed, "Unsupported file: A.mov");
            }
            return project;
        });
    }
};

TEST_F(PagesTest, IndexedCountsAndAFailedLinkThatOpensIndexing) {
    const ProjectID seven = projectOfTen(7, 0);
    ASSERT_TRUE(showsProject(seven));
    // The three clips left over cannot be read, because nothing exists under /footage, so the page
    // gives that as the reason.
    EXPECT_EQ(value("Footage", "Indexed"), "7 of 10 \u00B7 3 clips are offline");
    EXPECT_FALSE(hasRow("Footage", "Failed"));
    EXPECT_EQ(value("Footage", "Drives"), "None");
    EXPECT_EQ(textOf(page->findChild<QLabel*>("projectFacts")), "10 clips");
    EXPECT_EQ(value("Story", "Stacks"), "No stack yet");
    EXPECT_TRUE(buttons().contains("Open in Story"));
    EXPECT_TRUE(buttons().contains("Open in Cull"));

    int indexingAsked = 0;
    page->onShowIndexing = [&] { ++indexingAsked; };
    const ProjectID failing = projectOfTen(7, 2);
    ASSERT_TRUE(showsProject(failing));
    // The two failed clips are told in their own row and not among the offline ones. That leaves
    // one clip, and a single one is named instead of counted.
    EXPECT_EQ(value("Footage", "Indexed"), "7 of 10 \u00B7 A9.mov is offline");
    ASSERT_EQ(value("Footage", "Failed"), "2 clips");
    // The link is a push button whose text is the row's value, so it is found by that text.
    for (QPushButton* link : page->findChildren<QPushButton*>())
        if (link->text() == "2 clips") QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(indexingAsked, 1);

    const ProjectID all = projectOfTen(10, 0);
    ASSERT_TRUE(showsProject(all));
    EXPECT_EQ(value("Footage", "Indexed"), "All 10 clips");

    // Its pictures done, a clip whose sound is still to be heard is not
    // indexed, and its file is missing.
    service.thread.run([&] {
        // The last clip is A9, the one the expected sentence names.
        const ClipID last = clipsIn(*service.store, all).back().id;
        setAudioState(*service.store, last, IndexState::pending, std::nullopt);
    });
    ASSERT_TRUE(showsProject(all));
    EXPECT_EQ(value("Footage", "Indexed"), "9 of 10 \u00B7 A9.mov is offline");
}

// While the studio's disk takes no writes, what is left to index waits, and
// the page says why as the indexing bar does.
TEST_F(PagesTest, AFullDiskIsSaidBesideWhatIsLeftToIndex) {
    const std::string full = "The disk is full. Free some space and try again.";
    testing::TempDir footage;
    const ProjectID project = service.thread.run([&] {
        StudioStore& store = *service.store;
        const ProjectID made = createProject(store, "Harbour", {}, true).id;
        for (int i = 0; i < 2; ++i) {
            const std::filesystem::path file = footage / clipName(i);
            // The files have to exist, or the clips would be offline and the page would have that
            // to say. Their content does not matter, as nothing here reads them as movies.
            std::ofstream(file) << "not really a movie";
            const ClipID clip = addClip(store, made, file.string(), std::nullopt, MediaKind::video, 1000)->id;
            // The first clip is done and the second is left waiting, which gives "1 of 2".
            if (i == 0) {
                setIndexState(store, clip, IndexState::indexed, std::nullopt);
                setAudioState(store, clip, IndexState::indexed, std::nullopt);
            }
        }
        return made;
    });
    // Sets or clears the hold and its sentence together, on the service's thread and inside
    // withState(), so that the two never disagree. Passing nothing clears both.
    const auto hold = [&](std::optional<std::string> sentence) {
        service.thread.run([&] {
            service.studio->indexer.withState([&](Indexer::State& state) {
                state.hold = sentence ? std::optional(StudioHold::diskFull) : std::nullopt;
                state.holdSentence = sentence;
            });
        });
    };
    hold(full);
    ASSERT_TRUE(showsProject(project));
    EXPECT_EQ(value("Footage", "Indexed"), "1 of 2 \u00B7 " + QString::fromStdString(full));
    hold(std::nullopt);
    ASSERT_TRUE(showsProject(project));
    // With the hold gone and the file in place there is no reason left to give, so the count
    // stands alone.
    EXPECT_EQ(value("Footage", "Indexed"), "1 of 2");
}

TEST_F(PagesTest, TheStoryCountsStacksSelectsAndTheirLength) {
    const auto [one, two] = service.thread.run([&] {
        StudioStore& store = *service.store;
        const ProjectID one = createProject(store, "One", {}, true).id;
        const ClipID clip = addClip(store, one, "/footage/a.mov", std::nullopt, MediaKind::video, 1000)->id;
        // One shot from 0 to 20 seconds, so that the select below has something to lie in. The
        // vector is filler of the length the store works with; its values play no part in the
        // counts.
        const std::vector<Shot> shots =
            replaceShots(store, clip, {{{0, 20}, 0, std::vector<float>(StudioStore::vectorValues, 0.5f)}});
        const Stack stack = insertStack(store, one, "Selects", std::nullopt);
        // The select runs from 2 to 14.5, which is 12.5 seconds and is shown as 0:12.
        insertRange(store, stack.id, shots[0].id, {2, 14.5}, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        const ProjectID two = createProject(store, "Two", {}, true).id;
        insertStack(store, two, "A", std::nullopt);
        insertStack(store, two, "B", std::nullopt);
        return std::pair{one, two};
    });
    ASSERT_TRUE(showsProject(one));
    EXPECT_EQ(value("Story", "Stacks"), "1 stack · 1 select · 0:12");
    ASSERT_TRUE(showsProject(two));
    // With no selects the length is left out rather than shown as zero.
    EXPECT_EQ(value("Story", "Stacks"), "2 stacks · 0 selects");
}

TEST_F(PagesTest, ChoosingAPartOfTheDaySearchesItsChapter) {
    const ProjectID project = projectOfTen(10, 0);
    std::vector<std::pair<ProjectID, QString>> searches;
    page->onSearch = [&](ProjectID id, const QString& query) { searches.push_back({id, query}); };
    ASSERT_TRUE(showsProject(project));
    const std::vector<DayStripView*> strips = viewsIn<DayStripView>(*page);
    ASSERT_EQ(strips.size(), 1U);
    // The project has no day of its own to plan: the strip waits hidden.
    EXPECT_TRUE(strips[0]->isHidden());
    // The part is put in by hand because the clips bring no day of their own. Its first string,
    // "morning", is what ends up in the query; the capitalised ones do not. The part lasts 3600
    // seconds, one hour.
    strips[0]->setParts({{"morning", "Morning", "Morning", Date{1.7e9}, Date{1.7e9 + 3600}, {}}});
    strips[0]->show();
    QApplication::processEvents();
    ASSERT_EQ(strips[0]->buttons.size(), 1U);
    QTest::mouseClick(strips[0]->buttons[0], Qt::LeftButton);
    ASSERT_EQ(searches.size(), 1U);
    EXPECT_EQ(searches[0], (std::pair{project, QString("chapter:morning")}));
}

TEST_F(PagesTest, SwitchingProjectsWhileReadingShowsOnlyTheLastOne) {
    const ProjectID first = projectOfTen(10, 0);
    const ProjectID second = service.thread.run([&] {
        const ProjectID project = createProject(*service.store, "Wedding", {}, true).id;
        insertStack(*service.store, project, "A", std::nullopt);
        return project;
    });
    // Not waited for on purpose, so that the second request is made while the first may still be
    // under way.
    page->showProject(first);
    ASSERT_TRUE(showsProject(second));
    // Gives a late answer for the first project the chance to arrive before the page is checked.
    service.drain();
    // The Story box has one row. A page filled from both projects would show two here, and more
    // than two boxes below.
    EXPECT_EQ(rows("Story").size(), 1U);
    EXPECT_EQ(viewsIn<GroupBox>(*page).size(), 2U);
    EXPECT_EQ(textOf(page->findChild<QLabel*>("projectName")), "Wedding");
}

TEST_F(PagesTest, TheStartupDiskCannotBeShelvedOrEjected) {
    const VolumeID volume = service.thread.run([&] {
        StudioStore& store = *service.store;
        const ProjectID project = createProject(store, "Harbour", {}, true).id;
        const ClipID clip = addClip(store, project, "/footage/a.mov", std::nullopt, MediaKind::video, 1000)->id;
        // The volume is mounted at "/", which exists on every Unix system, so the drive is
        // connected. That same mount is why neither the shelf row nor Eject is offered.
        const VolumeID id = noteVolume(store, {"mount:/", "Startup Disk", "/", std::nullopt, true}, Date{1.7e9}).id;
        setClipVolumes(store, {{clip, id}});
        return id;
    });
    ASSERT_TRUE(showsDrive(volume));
    EXPECT_EQ(textOf(page->findChild<QLabel*>("driveName")), "Startup Disk");
    EXPECT_EQ(textOf(page->findChild<QLabel*>("driveStatus")), "Connected");
    EXPECT_FALSE(hasRow("On this drive", "Can go back on the shelf"));
    EXPECT_EQ(value("On this drive", "Projects"), "Harbour");
    EXPECT_EQ(value("On this drive", "Clips"), "1");
    EXPECT_EQ(buttons(), QStringList{"Show in File Manager"});
    ASSERT_TRUE(page->shownDrive.has_value());
}

TEST_F(PagesTest, AConnectedDriveNamesWhatStillNeedsItAndOffersEject) {
    // The temporary folder plays the card's mount point and has to live as long as the test,
    // because its existence is what makes the drive connected.
    testing::TempDir card;
    const VolumeID volume = service.thread.run([&] {
        StudioStore& store = *service.store;
        const ProjectID project = createProject(store, "Harbour", {}, true).id;
        const VolumeID id =
            noteVolume(store, {"mount:" + card.path().string(), "Card", card.path().string(), std::nullopt, true},
                       Date{1.7e9})
                .id;
        for (int i = 0; i < 3; ++i) {
            const ClipID clip =
                addClip(store, project, (card / clipName(i)).string(), std::nullopt, MediaKind::video, 1000)->id;
            setClipVolumes(store, {{clip, id}});
        }
        return id;
    });
    ASSERT_TRUE(showsDrive(volume));
    // The three clips were added and never indexed, so the drive is still needed and the row says
    // for what.
    EXPECT_EQ(value("On this drive", "Can go back on the shelf"), "3 clips need indexing first");
    EXPECT_EQ(buttons(), (QStringList{"Show in File Manager", "Eject"}));
}

TEST_F(PagesTest, AnAwayDriveSaysWhenItWasLastSeenAndOffersRelinkOnly) {
    const VolumeID volume = service.thread.run([&] {
        StudioStore& store = *service.store;
        // A second project without clips on this drive; the Projects row must leave it out.
        createProject(store, "Other", {}, true);
        const ProjectID project = createProject(store, "Harbour", {}, true).id;
        const ClipID clip = addClip(store, project, "/gone/Shuttle/a.mov", std::nullopt, MediaKind::video, 1000)->id;
        // Nothing is mounted at this path, so the drive counts as away although the volume is
        // noted in the same way as a connected one.
        const VolumeID id =
            noteVolume(store, {"mount:/gone/Shuttle", "Shuttle", "/gone/Shuttle", std::nullopt, true}, Date{1.7e9}).id;
        setClipVolumes(store, {{clip, id}});
        return id;
    });
    ASSERT_TRUE(showsDrive(volume));
    EXPECT_TRUE(textOf(page->findChild<QLabel*>("driveStatus")).startsWith("Last seen "));
    // What follows the prefix depends on the date's wording, so the test asks only that something
    // does.
    EXPECT_GT(textOf(page->findChild<QLabel*>("driveStatus")).size(), QString("Last seen ").size());
    EXPECT_EQ(buttons(), QStringList{"Relink Media…"});
    EXPECT_EQ(value("On this drive", "Projects"), "Harbour");
    // shownDrive is filled for a drive that is connected and stays empty for one that is away.
    EXPECT_FALSE(page->shownDrive.has_value());
}

} // namespace
} // namespace tarnix
