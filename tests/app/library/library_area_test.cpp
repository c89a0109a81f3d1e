/*
 * Drives the library's view controller in a window over a studio running on its own thread, and
 * checks what the sidebar, project list and page do in answer. AreaTest builds the window and
 * clears the user defaults at both ends of a test, so a remembered sidebar does not leak into the
 * next one. Tests write to the store through service.thread, call reload to bring the change to
 * the views, then turn the event loop until the expected state arrives. PosterTest adds the
 * platform's media source, so that a project's picture can come from real video files. The
 * PosterClip table checks the choice of clip alone, without window or studio.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QSplitter>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/kit/segmented_control.h"
#include "app/kit/user_defaults.h"
#include "app/library/indexing_page.h"
#include "app/library/library_page.h"
#include "app/library/library_sidebar.h"
#include "app/library_view_controller.h"
#include "app/pieces/empty_state_view.h"
#include "app/studio_on_thread.h"
#include "media/composite_media_source.h"
#include "platform/platform_adapters.h"
#include "store/clips.h"
#include "store/projects.h"
#include "support/patience.h"
#include "support/test_adapters.h"

namespace tarnix {
namespace {

// Visibility is judged relative to root: a view counts even while root itself is hidden, but not
// when a widget between the two is.
template <class View>
std::vector<View*> visibleViewsIn(const QWidget& root) {
    std::vector<View*> found;
    for (QWidget* child : root.findChildren<QWidget*>())
        if (auto* view = dynamic_cast<View*>(child); view && view->isVisibleTo(&root)) found.push_back(view);
    return found;
}

// Members are built in the order service, window, library and torn down in reverse. The window
// owns the library widget through its layout, so the controller is gone before the studio whose
// link it was given.
struct AreaTest : ::testing::Test {
    explicit AreaTest(StudioAdapters adapters = testing::plainAdapters()) : service(std::move(adapters)) {
        userDefaults()->clear();
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(library);
    }
    ~AreaTest() override { userDefaults()->clear(); }

    // A failed ASSERT returns from the function it stands in, so this helper must return void, and
    // the calling test carries on after it.
    void showAt(int width) {
        window.resize(width, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, testing::patienceMs));
    }
    // Waits for the width the controller has recorded, since it reacts to the resize event and not
    // to the call. A width equal to the last one meets the condition without any resize.
    void resizeTo(int width) {
        window.resize(width, 800);
        ASSERT_TRUE(testing::processEventsUntil([&] { return library->lastWidth == width; }));
    }
    // Tells a sidebar hidden by the window's width from one collapsed by hand. An unset value
    // reads as false, which is the state after the defaults are cleared.
    bool hiddenForWidth() { return userDefaults()->value("librarySidebarHiddenForWidth", false).toBool(); }

    // Creates the projects on the studio's thread and hands their ids back in the order of the
    // names. The views know nothing of them until reload is called.
    std::vector<ProjectID> addProjects(const std::vector<std::string>& names) {
        return service.thread.run([&] {
            std::vector<ProjectID> ids;
            for (const std::string& name : names) ids.push_back(createProject(*service.store, name, {}, true).id);
            return ids;
        });
    }
    // Reloads and waits until the sidebar took the second reading too.
    void reload() {
        // No count can be -1, so the wait below cannot be met by the number left from an earlier
        // reload. Without this, a second reload in the same test could return before the new
        // reading came.
        library->sidebar.last.projects = -1;
        library->reload();
        ASSERT_TRUE(testing::processEventsUntil([&] { return library->sidebar.last.projects >= 0; }));
    }
    // A title cut to fit keeps its whole name in the tooltip, so the tooltip wins when there is
    // one. A page without a title gives a null string, which equals no project's name here.
    QString pageProject() {
        auto* name = library->page.findChild<QLabel*>("projectName");
        return name != nullptr ? name->toolTip().isEmpty() ? name->text() : name->toolTip() : QString();
    }
    // Nothing is returned both when no empty state shows and when several do, so a test that
    // expects one also proves there is just one.
    std::optional<EmptyStateView::State> emptyState() {
        // A view added to a shown page shows on the next turn of the loop.
        QApplication::processEvents();
        const std::vector<EmptyStateView*> states = visibleViewsIn<EmptyStateView>(library->page);
        if (states.size() != 1) return std::nullopt;
        return states.front()->state();
    }

    testing::StudioOnThread service;
    QWidget window;
    LibraryViewController* library = new LibraryViewController(*service.link);
};

// The limit lies between 1200 and 1250: the sidebar is gone at the first and back at the second.
// Widths are taken in an order that crosses this limit, because the return depends on how the
// sidebar went.
TEST_F(AreaTest, TheSidebarCollapsesInANarrowWindowAndComesBackOnlyIfItWentByItself) {
    showAt(1200);
    EXPECT_TRUE(library->sidebarCollapsed());
    EXPECT_TRUE(hiddenForWidth());
    resizeTo(1250);
    EXPECT_FALSE(library->sidebarCollapsed());
    EXPECT_FALSE(hiddenForWidth());
    resizeTo(1400);
    EXPECT_FALSE(library->sidebarCollapsed());

    // Collapsed by hand in a wide window, it stays.
    library->setSidebarCollapsed(true);
    // Wide to wider crosses no limit, so the choice made by hand holds and the flag stays false.
    resizeTo(1500);
    EXPECT_TRUE(library->sidebarCollapsed());
    EXPECT_FALSE(hiddenForWidth());
    // Narrowing takes the collapse over: the flag turns true although the sidebar was already
    // collapsed by hand, and so widening to 1300 brings it back.
    resizeTo(1200);
    EXPECT_TRUE(hiddenForWidth());
    resizeTo(1300);
    EXPECT_FALSE(library->sidebarCollapsed());
    // The split remembers what was last shown.
    EXPECT_FALSE(userDefaults()->value("LibrarySplit").toMap().value("sidebarCollapsed").toBool());
}

// With a single project the list has nothing to offer, so it collapses and the page opens that
// project unasked. A second project reopens the list with no row selected, and the page falls back
// to the FirstRun state instead of keeping Harbour.
TEST_F(AreaTest, OneProjectFillsThePageAndTwoWaitForAChoice) {
    showAt(1440);
    addProjects({"Harbour"});
    reload();
    EXPECT_TRUE(library->listCollapsed());
    ASSERT_TRUE(testing::processEventsUntil([&] { return pageProject() == "Harbour"; }));
    EXPECT_EQ(library->sidebar.last.projects, 1);
    EXPECT_EQ(library->sidebar.last.studioName, "Test");

    addProjects({"Wedding"});
    reload();
    EXPECT_FALSE(library->listCollapsed());
    EXPECT_EQ(library->list.selectedProject(), std::nullopt);
    EXPECT_EQ(emptyState(), EmptyStateView::State(EmptyStateView::FirstRun{}));
}

TEST_F(AreaTest, SearchingProjectsFiltersTheListAndSaysWhenNothingMatches) {
    showAt(1440);
    addProjects({"Harbour", "Wedding"});
    reload();
    // Starts from another destination with the list collapsed, so the search has to lead back to
    // the projects by itself.
    library->pick(LibraryDestination::studio());
    ASSERT_TRUE(library->listCollapsed());

    // Only spaces: everything, and no "No projects match".
    library->filterProjects("   ");
    EXPECT_EQ(library->destination, LibraryDestination::projects());
    EXPECT_FALSE(library->listCollapsed());
    EXPECT_EQ(library->list.query, "");
    // Two projects give three entries: with an empty query the list holds one entry more than
    // there are projects. When nothing matches, that entry goes too.
    EXPECT_EQ(library->list.shown.size(), 3U);
    EXPECT_NE(emptyState(), EmptyStateView::State(EmptyStateView::Message{"No projects match"}));

    library->filterProjects("zz");
    EXPECT_TRUE(library->list.shown.empty());
    EXPECT_EQ(emptyState(), EmptyStateView::State(EmptyStateView::Message{"No projects match"}));

    // The query is trimmed and lowercased before matching, so " WED " becomes "wed" and finds
    // Wedding. The match is also selected, which is what fills the page.
    library->filterProjects(" WED ");
    EXPECT_EQ(library->list.query, "wed");
    ASSERT_TRUE(library->list.selectedProject().has_value());
    ASSERT_TRUE(testing::processEventsUntil([&] { return pageProject() == "Wedding"; }));
}

// Segment 0 is the filter at first and segment 2 the failed one. showIndexing leaves the filter
// where it was, so 2 survives the second call. The page runs only while it is shown: leaving for
// the studio also stops it.
TEST_F(AreaTest, FailedClipsOpenTheIndexingPageOnItsFailedFilter) {
    showAt(1440);
    reload();
    library->showIndexing();
    EXPECT_EQ(library->destination, LibraryDestination::indexing());
    EXPECT_TRUE(library->page.indexing.isVisible());
    EXPECT_TRUE(library->page.indexing.started());
    EXPECT_EQ(library->page.indexing.show->selectedSegment(), 0);
    library->showFailedClips();
    EXPECT_EQ(library->page.indexing.show->selectedSegment(), 2);
    library->showIndexing();
    EXPECT_EQ(library->page.indexing.show->selectedSegment(), 2);

    library->pick(LibraryDestination::studio());
    EXPECT_FALSE(library->page.indexing.isVisible());
    EXPECT_FALSE(library->page.indexing.started());
}

TEST_F(AreaTest, AnArchiveLeavingWhileShownBringsTheProjectsBack) {
    showAt(1440);
    reload();
    // Lives on the test's stack and is lent to the page through the hook, so the page may host it
    // but must not delete it. For other destinations the hook returns null.
    QWidget archivePage;
    library->hooks.organizePage = [&](const LibraryDestination& destination) -> QWidget* {
        return destination == LibraryDestination::archive() ? &archivePage : nullptr;
    };
    library->setArchive("Shoot 2024");
    library->pick(LibraryDestination::archive());
    EXPECT_EQ(library->page.hosted, &archivePage);
    // Taking away the archive that is on show must also unhost its page, or the page would go on
    // showing a place that no longer exists.
    library->setArchive(std::nullopt);
    EXPECT_EQ(library->destination, LibraryDestination::projects());
    EXPECT_EQ(library->page.hosted, nullptr);
    archivePage.setParent(nullptr);

    // Leaving another place shown, the archive's going changes nothing.
    library->setArchive("Shoot 2025");
    library->pick(LibraryDestination::studio());
    library->setArchive(std::nullopt);
    EXPECT_EQ(library->destination, LibraryDestination::studio());
}

// A name too long for its row in the list or for the page's title is cut
// at its tail there, and shows whole where the pointer rests on it.
TEST_F(AreaTest, ALongNameCutInTheListAndTheTitleShowsWholeWherePointedAt) {
    showAt(1440);
    // The start has 28 characters and each round adds 22: seven rounds give 182, an eighth 204,
    // and resize cuts that to 183. The last character is therefore a space, and a name trimmed on
    // its way would fail the exact comparisons below.
    std::string name = "A very long project name for";
    while (name.size() < 183) name += " the footage of a week";
    name.resize(183);
    const QString whole = QString::fromStdString(name);
    addProjects({name, "Harbour"});
    reload();
    // Sends the tooltip event straight to the widget, so no real pointer has to move or rest. The
    // point is in the widget's own coordinates; for the table that means its viewport, where
    // visualRect measures and item views take their mouse events.
    const auto pointAt = [](QWidget& view, QPoint at) {
        QHelpEvent help(QEvent::ToolTip, at, view.mapToGlobal(at));
        QApplication::sendEvent(&view, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };

    // The row, clicked as a person chooses it.
    QListView& table = *library->list.tableView;
    ASSERT_TRUE(testing::processEventsUntil([&] { return library->list.all.size() == 2 && table.isVisible(); }));
    // Finds the row by its text, so the test does not depend on the list's order. If the name is
    // missing, the row ends equal to rowCount and the ASSERT stops the test before an invalid
    // index is used.
    int row = 0;
    while (row < table.model()->rowCount() && table.model()->index(row, 0).data().toString() != whole) ++row;
    ASSERT_LT(row, table.model()->rowCount());
    const QRect place = table.visualRect(table.model()->index(row, 0));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, place.center());
    ASSERT_TRUE(testing::processEventsUntil([&] { return pageProject() == whole; }));
    EXPECT_EQ(pointAt(*table.viewport(), place.center()).toStdString(), name);

    auto* title = library->page.findChild<QLabel*>("projectName");
    ASSERT_NE(title, nullptr);
    // The cut depends on the width the layout gives the title, so the ellipsis may come a few
    // turns of the loop later.
    ASSERT_TRUE(testing::processEventsUntil([&] { return title->text().endsWith(QChar(0x2026)); }))
        << title->text().toStdString();
    EXPECT_EQ(pointAt(*title, title->rect().center()).toStdString(), name);

    // A name that fits says nothing more when pointed at.
    int harbour = 0;
    while (harbour < table.model()->rowCount() && table.model()->index(harbour, 0).data().toString() != "Harbour")
        ++harbour;
    ASSERT_LT(harbour, table.model()->rowCount());
    // The title's tooltip may still be up, and Qt hides it after a short delay. The returned text
    // could be that old one, so it is ignored and the wait below looks for the tooltip to vanish.
    pointAt(*table.viewport(), table.visualRect(table.model()->index(harbour, 0)).center());
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
}

// The hour counts from a fixed moment, so 9 gives 1.7e9 + 32,400 seconds; only the order between
// clips matters. Without an hour the clip stays undated.
Clip clipRecorded(std::int64_t id, std::optional<int> hour, MediaKind kind = MediaKind::video,
                  IndexState state = IndexState::indexed) {
    Clip clip;
    clip.id = ClipID{id};
    clip.kind = kind;
    clip.indexState = state;
    clip.duration = 9;
    if (hour) clip.recordedAt = Date{1.7e9 + *hour * 3600.0};
    return clip;
}

// Of n usable clips in order, the one at index n / 2 is expected. Four give index 2, the third
// clip; two give index 1, the later one. Photos count as pictures, audio and failed clips do not.
// Undated 5 and 7 come before dated 9, so 7 is the middle.
TEST(PosterClip, TheMiddlePictureClipInRecordingOrder) {
    struct Case {
        const char* name;
        std::vector<Clip> clips;
        std::optional<std::int64_t> poster;
    };
    const std::vector<Case> cases{
        {"four dated", {clipRecorded(4, 9), clipRecorded(3, 10), clipRecorded(2, 11), clipRecorded(1, 12)}, 2},
        {"audio only", {clipRecorded(1, 9, MediaKind::audio)}, std::nullopt},
        {"none", {}, std::nullopt},
        {"audio left out", {clipRecorded(1, 9), clipRecorded(2, 10, MediaKind::audio), clipRecorded(3, 11)}, 3},
        {"undated first, then by id",
         {clipRecorded(9, 8), clipRecorded(7, std::nullopt), clipRecorded(5, std::nullopt, MediaKind::photo)},
         7},
        {"an unreadable clip left out",
         {clipRecorded(1, std::nullopt), clipRecorded(2, std::nullopt, MediaKind::video, IndexState::failed)},
         1},
    };
    for (const Case& c : cases) {
        const std::optional<Clip> chosen = posterClip(c.clips);
        EXPECT_EQ(chosen ? std::optional(chosen->id.raw) : std::nullopt, c.poster) << c.name;
    }
}

struct PosterTest : AreaTest {
    PosterTest() : AreaTest(withMedia()) {}
    // Static because it runs before the base class is built, when no member of the fixture exists
    // yet.
    static StudioAdapters withMedia() {
        StudioAdapters adapters = testing::plainAdapters();
        adapters.media = std::make_shared<CompositeMediaSource>(Platform::mediaSource());
        return adapters;
    }
};

// The takes are ordered by minute, so index 4 / 2 = 2 is the blue one at 9:20. Each file is a
// single flat colour, which makes the picture tell which clip was chosen. Needs an ffmpeg with
// libx264 that the shell can find.
TEST_F(PosterTest, FourClipsFromNineToHalfPastGiveTheTwentyPastClipsPicture) {
    struct Take {
        const char* colour;
        int minute;
    };
    const std::vector<Take> takes{{"red", 0}, {"lime", 10}, {"blue", 20}, {"yellow", 30}};
    const ProjectID project = addProjects({"Harbour"}).front();
    for (const Take& take : takes) {
        const std::filesystem::path file = service.dir / (std::string(take.colour) + ".mp4");
        ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -f lavfi -i color=c=" + std::string(take.colour) +
                               ":size=64x36:rate=10:duration=1 -c:v libx264 -pix_fmt yuv420p '" + file.string() + "'")
                                  .c_str()),
                  0);
        service.thread.run([&] {
            const Clip clip = *addClip(*service.store, project, file.string(), std::nullopt, MediaKind::video, 1000);
            const QDateTime recorded(QDate(2024, 5, 4), QTime(9, take.minute));
            // The probe values repeat what ffmpeg was asked for: 1 second, 10 frames a second, 64
            // by 36.
            updateClipProbe(*service.store, clip.id, 1, 10, 64, 36, MediaKind::video, false, std::nullopt,
                            Date{double(recorded.toSecsSinceEpoch())});
        });
    }
    std::optional<QImage> poster;
    // Kept apart from the poster, because an empty answer is also an answer and must end the wait.
    bool answered = false;
    library->projectPoster(project, [&](std::optional<QImage> picture) {
        poster = std::move(picture);
        answered = true;
    });
    ASSERT_TRUE(testing::processEventsUntil([&] { return answered; }));
    ASSERT_TRUE(poster.has_value());
    // Encoding shifts colours a little, so the limits are loose. They still rule out the other
    // takes: red and yellow fail on red, lime on green.
    const QColor middle = poster->pixelColor(poster->width() / 2, poster->height() / 2);
    EXPECT_LT(middle.red(), 60);
    EXPECT_LT(middle.green(), 60);
    EXPECT_GT(middle.blue(), 180);
}

} // namespace
} // namespace tarnix
