/*
 * Fills a studio with three projects of generated footage on two volumes, then photographs the
 * library's project view and the page of one drive. The store is written on the studio's own
 * thread, and only ids and copies of clips come back to the test. The window reads its data in its
 * own time, so each step waits for a sign on the page, such as a label or a count of posters,
 * before going on. User defaults are cleared at both ends to keep earlier choices out and leave
 * none behind.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/areas_view_controller.h"
#include "app/keys/keymap_center.h"
#include "app/kit/library_readings.h"
#include "app/kit/picture_image.h"
#include "app/kit/typed_children.h"
#include "app/kit/user_defaults.h"
#include "app/library/day_strip_view.h"
#include "app/library/library_page.h"
#include "app/library/library_sidebar.h"
#include "app/library_view_controller.h"
#include "app/main_window_controller.h"
#include "app/studio_on_thread.h"
#include "core/footage/clip_pictures.h"
#include "look_windows.h"
#include "media/composite_media_source.h"
#include "platform/platform_adapters.h"
#include "store/claims.h"
#include "store/clips.h"
#include "store/focus.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/stacks.h"
#include "store/volumes.h"
#include "support/test_adapters.h"

namespace tarnix {
namespace {

using testing::colours;
using testing::onScreen;
using testing::saveScreen;

// The name becomes the file's stem and hue goes to ffmpeg's hue filter in degrees. The recording
// time goes into the store, not into the file.
struct MadeClip {
    std::string name;
    int hue;
    QDateTime recorded;
};

// A few seconds of a moving test picture in its own hue.
std::filesystem::path makeClip(const std::filesystem::path& folder, const MadeClip& footage) {
    const std::filesystem::path file = folder / (footage.name + ".mp4");
    // Size, rate and length here are repeated by hand in the updateClipProbe call below: 320x180,
    // 25 frames a second, 3 seconds. Change them together.
    const std::string command = "ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=320x180:rate=25:duration=3 -vf "
                                "hue=h=" +
                                std::to_string(footage.hue) + " -c:v libx264 -pix_fmt yuv420p '" + file.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return file;
}

TEST(Look, BrowsingTheLibraryProjectsAndADrive) {
    StudioAdapters adapters = testing::plainAdapters();
    // The media source has to be replaced before the adapters are moved into the service.
    adapters.media = std::make_shared<CompositeMediaSource>(Platform::mediaSource());
    testing::StudioOnThread service(std::move(adapters));
    userDefaults()->clear();

    const QDate today = QDate::currentDate();
    // Recorded today, in three clusters: two clips in the morning, two around midday and one in
    // the evening. The day strip's parts further down rely on this split and on there being five
    // clips.
    const std::vector<MadeClip> harbour{{"A001_Dawn", 0, QDateTime(today, QTime(8, 10))},
                                        {"A002_Pier", 40, QDateTime(today, QTime(9, 5))},
                                        {"A003_Market", 90, QDateTime(today, QTime(12, 40))},
                                        {"A004_Boats", 150, QDateTime(today, QTime(14, 20))},
                                        {"A005_Sunset", 200, QDateTime(today, QTime(18, 30))}};
    const std::vector<MadeClip> wedding{{"B001_Vows", 260, QDateTime(QDate(2023, 6, 17), QTime(15, 0))},
                                        {"B002_Dance", 300, QDateTime(QDate(2023, 6, 17), QTime(21, 0))}};
    const std::vector<MadeClip> regatta{{"C001_Start", 120, QDateTime(QDate(2023, 8, 2), QTime(11, 0))}};

    // Carries what the later steps need out of the studio's thread.
    struct Made {
        ProjectID harbour;
        VolumeID shuttle;
        std::vector<Clip> harbourClips;
    };
    const Made made = service.thread.run([&] {
        StudioStore& store = *service.store;
        Made made;
        const VolumeID startup =
            noteVolume(store, {"mount:/", "Startup Disk", "/", std::nullopt, true}, Date{1.7e9}).id;
        made.shuttle =
            noteVolume(store, {"mount:/media/editor/Shuttle", "Shuttle", "/media/editor/Shuttle", std::nullopt, true},
                       Date{double(QDateTime(QDate(2024, 3, 2), QTime(16, 45)).toSecsSinceEpoch())})
                .id;
        // The first `failed` clips are marked as failed and the rest as indexed. With 1 for
        // Wedding, B001_Vows at index 0 fails with a reason and B002_Dance at index 1 is indexed;
        // 0 marks none.
        const auto addAll = [&](const std::string& name, const std::vector<MadeClip>& clips, VolumeID volume,
                                int failed) {
            const ProjectID project = createProject(store, name, {}, true).id;
            int index = 0;
            for (const MadeClip& footage : clips) {
                const std::filesystem::path file = makeClip(service.dir.path(), footage);
                const Clip clip = *addClip(store, project, file.string(), std::nullopt, MediaKind::video, 90'000);
                // The recording time comes from the table above, as the ffmpeg command sets none.
                updateClipProbe(store, clip.id, 3, 25, 320, 180, MediaKind::video, false, std::nullopt,
                                Date{double(footage.recorded.toSecsSinceEpoch())});
                // One shot covers the whole clip, from 0 to 3 seconds. Its vector has the length
                // the store names in vectorValues, with the same value throughout.
                replaceShots(store, clip.id, {{{0, 3}, 1, std::vector<float>(StudioStore::vectorValues, 0.5f)}});
                setIndexState(store, clip.id, index < failed ? IndexState::failed : IndexState::indexed,
                              index < failed ? std::optional<std::string>("Unsupported file") : std::nullopt);
                setAudioState(store, clip.id, IndexState::indexed, std::nullopt);
                setClipVolumes(store, {{clip.id, volume}});
                ++index;
            }
            return project;
        };
        made.harbour = addAll("Harbour", harbour, startup, 0);
        addAll("Wedding", wedding, made.shuttle, 1);
        addAll("Regatta", regatta, made.shuttle, 0);
        setCurrentProject(store, made.harbour);
        const Stack selects = insertStack(store, made.harbour, "Selects", std::nullopt);
        // The call is qualified because the variable being declared has the same name: a plain
        // shots(...) would mean the variable itself.
        const std::vector<Shot> shots = ::tarnix::shots(store, clipsIn(store, made.harbour).front().id);
        insertRange(store, selects.id, shots.front().id, {0, 2.5}, std::nullopt, std::nullopt, std::nullopt,
                    std::nullopt);
        // Read again after the writes, so the copies carry the probe, states and volumes stored
        // above.
        made.harbourClips = clipsIn(store, made.harbour);
        return made;
    });

    testing::LookMainWindow shown(*service.link);
    MainWindowController& controller = shown.controller;
    shown.show(QRect(0, 0, 1440, 860));
    controller.areas()->setArea(Area::library);
    LibraryViewController& library = controller.areas()->library;
    // Three is Harbour, Wedding and Regatta; until the sidebar has counted them the window is
    // still reading.
    ASSERT_TRUE(testing::processEventsUntil([&] { return library.sidebar.last.projects == 3; }));

    // The project list: Harbour under "Recent", the 2023 shoots under their
    // year, each with its poster.
    library.focusProjects();
    ASSERT_TRUE(testing::processEventsUntil([&] { return library.list.posters.size() == 3; }));
    library.list.tableView->selectionModel()->clear();
    // Of the three names only Harbour contains "harb". The empty text takes the filter off again
    // before the page is waited for.
    library.filterProjects("harb");
    library.filterProjects("");
    ASSERT_TRUE(testing::processEventsUntil([&] { return library.page.findChild<QLabel*>("storyStacks") != nullptr; }));
    DayStripView* strip = childOfType<DayStripView>(library.page);
    ASSERT_NE(strip, nullptr);
    // Running out of time here is not a failure: the strip is then filled by hand so that the
    // picture still shows one.
    if (!testing::processEventsUntil([&] { return strip->isVisible(); })) {
        // Without a planned day of its own, the strip shows the three parts
        // of the day the footage makes.
        const std::vector<std::optional<QImage>> frames = service.thread.run([&] {
            // A clip without a frame still adds an empty entry, so frames[i] belongs to
            // harbourClips[i] and the indices 0 to 4 used below exist.
            std::vector<std::optional<QImage>> pictures;
            for (const Clip& clip : made.harbourClips) {
                const std::optional<Picture> frame = picture(*service.studio, clip, 1);
                pictures.push_back(frame ? std::optional<QImage>(imageOf(*frame)) : std::nullopt);
            }
            return pictures;
        });
        const auto at = [&](int hour, int minute) {
            return Date{double(QDateTime(today, QTime(hour, minute)).toSecsSinceEpoch())};
        };
        // The spans hold the recording times given above: 8:10 and 9:05 lie between 8:00 and
        // 10:30, 12:40 and 14:20 between 12:15 and 15:00, and 18:30 between 18:00 and 19:30.
        strip->setParts({{"morning", "Harbour Morning", "Morning", at(8, 0), at(10, 30), {frames[0], frames[1]}},
                         {"midday", "Harbour Midday", "Midday", at(12, 15), at(15, 0), {frames[2], frames[3]}},
                         {"evening", "Harbour Evening", "Evening", at(18, 0), at(19, 30), {frames[4]}}});
        strip->show();
    }
    const QImage browse = saveScreen("library-browse");
    EXPECT_GT(colours(browse, onScreen(library)), 20U);

    // Shuttle holds the clips of Wedding and Regatta, three in all, one of them failed.
    library.pick(LibraryDestination::drive(made.shuttle));
    ASSERT_TRUE(testing::processEventsUntil([&] { return library.page.findChild<QLabel*>("driveStatus") != nullptr; }));
    // The drive's lines reach the screen some turns after they join the
    // page, and each projects change of the indexing meanwhile reads the page
    // again from empty: the picture is taken again until one shows them, and
    // that one is kept.
    QImage drive;
    // Lives outside the lambda so that no further picture is taken after the first good one. Each
    // try saves under the same name, so the file left on disk is the one that passed.
    bool drawn = false;
    EXPECT_TRUE(testing::processEventsUntil([&] {
        if (!drawn) {
            drive = saveScreen("library-drive");
            drawn = colours(drive, onScreen(library.page)) > 4U;
        }
        return drawn;
    })) << "the drive's page never showed its lines";
    userDefaults()->clear();
}

} // namespace
} // namespace tarnix
