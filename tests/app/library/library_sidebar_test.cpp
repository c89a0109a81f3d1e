/*
 * Drives a real, visible LibrarySidebar and reads the results back through its outline's model,
 * selection and pixels. Tests put their numbers and drives into sidebar.last, or set chosen and
 * archive, and nothing of that reaches the outline until rebuild() is called. Rows are then looked
 * up by heading and title, so an expectation does not depend on a row's position. Clicks go
 * through the viewport as a user's would, and onSelect is where a choice is reported. The last
 * test leaves the widget aside and checks LibraryDestination as a value and as a hash key.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QTreeView>
#include <unordered_set>
#include <vector>

#include "app/kit/theme.h"
#include "app/library/library_destination.h"
#include "app/library/library_sidebar.h"

namespace tarnix {
namespace {

// The defaults describe a connected card on this machine, so a test spells out just what it
// varies. The id has to differ between drives in one list, because a drive destination is compared
// by its volume.
Drive drive(std::int64_t id, std::string name, bool connected, std::string mount = "/media/me/Card",
            bool local = true) {
    Drive drive;
    drive.id = VolumeID{id};
    drive.name = std::move(name);
    drive.connected = connected;
    drive.mount = std::move(mount);
    drive.isLocal = local;
    return drive;
}

// The sidebar is given a size and shown in the constructor because visualRect(), clicks and grab()
// all need rows that have been laid out. Each test gets a fresh sidebar with no drives, no archive
// and no onSelect, and calls rebuild() itself once its state is set.
struct SidebarTest : ::testing::Test {
    SidebarTest() {
        sidebar.resize(240, 600);
        sidebar.show();
    }

    QAbstractItemModel& model() { return *sidebar.outline->model(); }

    // An invalid parent stands for the top level, so titles() without an argument lists the
    // headings and titles(group("Drives")) lists the rows under one of them.
    std::vector<QString> titles(const QModelIndex& parent = {}) {
        std::vector<QString> found;
        for (int row = 0; row < model().rowCount(parent); ++row)
            found.push_back(model().index(row, 0, parent).data().toString());
        return found;
    }

    // Gives an invalid index when no heading has the title. Passed on as a parent, that index
    // means the top level again, so titles(group("Drives")) in a sidebar without drives would list
    // the headings and not an empty list.
    QModelIndex group(const QString& title) {
        for (int row = 0; row < model().rowCount({}); ++row)
            if (model().index(row, 0).data().toString() == title) return model().index(row, 0);
        return {};
    }

    // The first match wins, and an invalid index comes back when there is none. Data read from an
    // invalid index is an empty QVariant, which passes for "no badge" or "not dimmed", so a
    // misspelt title can let a negative expectation succeed.
    QModelIndex row(const QString& groupTitle, const QString& title) {
        const QModelIndex parent = group(groupTitle);
        for (int row = 0; row < model().rowCount(parent); ++row)
            if (model().index(row, 0, parent).data().toString() == title) return model().index(row, 0, parent);
        return {};
    }

    // Empty both when nothing is selected and when more than one index is, so comparing with a
    // title also proves that the selection is a single row.
    QString selectedTitle() {
        const QModelIndexList selected = sidebar.outline->selectionModel()->selectedIndexes();
        return selected.size() == 1 ? selected.front().data().toString() : QString();
    }

    void click(const QModelIndex& index) {
        // visualRect() is in viewport coordinates, which is why the click is sent to the viewport
        // and not to the outline itself.
        QTest::mouseClick(sidebar.outline->viewport(), Qt::LeftButton, {}, sidebar.outline->visualRect(index).center());
    }

    LibrarySidebar sidebar;
    // Stays empty unless a test installs an onSelect that fills it.
    std::vector<LibraryDestination> reported;
};

TEST_F(SidebarTest, ListsConnectedDrivesFirstByPlainNameAndDimsTheAwayOne) {
    // Zeta, alpha and Beta are connected and come first, in plain character order: "B" is 66, "Z"
    // is 90 and "a" is 97, so alpha follows Zeta. Aardvark would lead by name, but it is away and
    // therefore goes last.
    sidebar.last.drives = {drive(1, "Zeta", true), drive(2, "alpha", true), drive(3, "Aardvark", false),
                           drive(4, "Beta", true)};
    sidebar.rebuild();

    EXPECT_EQ(titles(), (std::vector<QString>{"Library", "Drives", "Studio"}));
    EXPECT_EQ(titles(group("Drives")), (std::vector<QString>{"Beta", "Zeta", "alpha", "Aardvark"}));
    for (const char* name : {"Beta", "Zeta", "alpha"})
        EXPECT_FALSE(row("Drives", name).data(LibrarySidebar::dimmedRole).toBool()) << name;
    EXPECT_TRUE(row("Drives", "Aardvark").data(LibrarySidebar::dimmedRole).toBool());
}

TEST_F(SidebarTest, DriveSymbolFollowsWhereTheDriveIsMounted) {
    struct Case {
        const char* mount;
        bool local;
        const char* symbol;
    };
    // A local drive counts as external by the folder it is mounted under. "/mediaX" guards the
    // folder boundary: it begins with the letters of "/media" but is not inside that folder, so it
    // stays internal. "/srv/share" would be internal by its path and is external because it is not
    // local.
    const Case cases[] = {
        {"/", true, "internaldrive"},
        {"/srv/footage", true, "internaldrive"},
        {"/media/me/Card", true, "externaldrive"},
        {"/run/media/me/Card", true, "externaldrive"},
        {"/mnt/raid", true, "externaldrive"},
        {"/Volumes/Shuttle", true, "externaldrive"},
        {"/mediaX", true, "internaldrive"},
        {"/srv/share", false, "externaldrive"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LibrarySidebar::driveSymbol(drive(1, "D", true, c.mount, c.local)), c.symbol) << c.mount;
}

TEST_F(SidebarTest, WithoutDrivesOnlyLibraryAndStudioShowWithTheirRows) {
    sidebar.rebuild();
    EXPECT_EQ(titles(), (std::vector<QString>{"Library", "Studio"}));
    EXPECT_EQ(titles(group("Library")), (std::vector<QString>{"Projects", "Indexing"}));
    EXPECT_EQ(titles(group("Studio")), (std::vector<QString>{"Studio", "People", "Labels", "Rules"}));
    // A count of zero gives no badge at all, an invalid value rather than the text "0".
    EXPECT_FALSE(row("Library", "Projects").data(LibrarySidebar::badgeRole).isValid());
    EXPECT_FALSE(row("Library", "Indexing").data(LibrarySidebar::badgeRole).isValid());
    // Groups are always open and show no disclosure.
    EXPECT_TRUE(sidebar.outline->isExpanded(group("Library")));
    EXPECT_FALSE(sidebar.outline->rootIsDecorated());
}

TEST_F(SidebarTest, FailedClipsPutARedCountOnIndexing) {
    sidebar.last.projects = 12;
    sidebar.last.failed = 3;
    sidebar.last.studioName = "Harbour";
    sidebar.rebuild();
    // Lets the layout and pending paint work finish before row rectangles are read and the picture
    // is taken.
    QApplication::processEvents();

    const QModelIndex indexing = row("Library", "Indexing");
    EXPECT_EQ(indexing.data(LibrarySidebar::badgeRole).toString(), "3");
    EXPECT_EQ(indexing.data(Qt::AccessibleDescriptionRole).toString(), "3 failed");
    EXPECT_EQ(row("Library", "Projects").data(LibrarySidebar::badgeRole).toString(), "12");
    EXPECT_EQ(titles(group("Studio")).front(), "Harbour");

    // What a person sees: red in the Indexing row's badge, none in the
    // Projects row's.
    const QImage shot = sidebar.outline->viewport()->grab().toImage();
    // Counts pixels near the theme's red in the trailing half of a row, from its centre to its
    // right edge, where the badge is drawn. A channel may differ by up to 39, which lets blended
    // edge pixels count too.
    const auto redPixels = [&](const QModelIndex& index) {
        const QRect place = sidebar.outline->visualRect(index);
        const QColor red = Theme::red().resolve();
        int count = 0;
        for (int y = place.top(); y <= place.bottom(); ++y)
            for (int x = place.center().x(); x <= place.right(); ++x) {
                // Row rectangles are in logical pixels while the grabbed image is in device
                // pixels. On a screen with ratio 2, the point 120, 10 is read at 240, 20.
                const QColor pixel = shot.pixelColor(x * shot.devicePixelRatio(), y * shot.devicePixelRatio());
                if (std::abs(pixel.red() - red.red()) < 40 && std::abs(pixel.green() - red.green()) < 40 &&
                    std::abs(pixel.blue() - red.blue()) < 40)
                    ++count;
            }
        return count;
    };
    // A threshold above zero keeps a few stray pixels from passing for a badge, without tying the
    // test to a font or a badge size.
    EXPECT_GT(redPixels(indexing), 5);
    EXPECT_EQ(redPixels(row("Library", "Projects")), 0);
}

TEST_F(SidebarTest, ARebuildSelectsTheChosenRowQuietlyAndAClickReportsOnce) {
    // Installed before the rebuild on purpose: the selection made by rebuild() must not come back
    // as a user's choice, and a callback set later could not show that.
    sidebar.onSelect = [&](const LibraryDestination& destination) { reported.push_back(destination); };
    sidebar.chosen = LibraryDestination::studio();
    sidebar.rebuild();
    EXPECT_EQ(selectedTitle(), "Studio");
    EXPECT_TRUE(reported.empty());

    click(row("Studio", "People"));
    // Asserted rather than expected, since front() on an empty vector would be undefined.
    ASSERT_EQ(reported.size(), 1U);
    EXPECT_EQ(reported.front(), LibraryDestination::people());
    EXPECT_EQ(sidebar.chosen, LibraryDestination::people());

    // A heading is no place: the selection stays on People.
    click(group("Library"));
    EXPECT_EQ(selectedTitle(), "People");
    EXPECT_EQ(reported.size(), 1U);

    // Selecting what is selected says nothing; another place is reported.
    sidebar.select(LibraryDestination::people());
    EXPECT_EQ(reported.size(), 1U);
    sidebar.select(LibraryDestination::indexing());
    EXPECT_EQ(selectedTitle(), "Indexing");
    ASSERT_EQ(reported.size(), 2U);
    EXPECT_EQ(reported.back(), LibraryDestination::indexing());
}

TEST_F(SidebarTest, AnArchiveBeingAddedSitsBetweenProjectsAndIndexing) {
    // The archive is optional. While it holds a name the row is there, and after reset() the next
    // rebuild drops it.
    sidebar.archive = "Shoot 2024";
    sidebar.rebuild();
    EXPECT_EQ(titles(group("Library")), (std::vector<QString>{"Projects", "Add Archive: Shoot 2024", "Indexing"}));
    sidebar.archive.reset();
    sidebar.rebuild();
    EXPECT_EQ(titles(group("Library")), (std::vector<QString>{"Projects", "Indexing"}));
}

TEST(LibraryDestination, DrivesAreEqualByVolumeAndCasesByKind) {
    const LibraryDestination one = LibraryDestination::drive(VolumeID{1});
    EXPECT_EQ(one, LibraryDestination::drive(VolumeID{1}));
    // Equal destinations must hash alike, or the unordered_set below could hold the same drive
    // twice.
    EXPECT_EQ(std::hash<LibraryDestination>{}(one),
              std::hash<LibraryDestination>{}(LibraryDestination::drive(VolumeID{1})));
    EXPECT_NE(one, LibraryDestination::drive(VolumeID{2}));
    EXPECT_NE(LibraryDestination::people(), LibraryDestination::labels());
    // Nine entries that must all stay distinct: seven plain kinds and two drives, which share
    // their kind and differ by volume alone. If equality looked at the kind only, the set would
    // shrink to eight.
    const std::unordered_set<LibraryDestination> all{
        LibraryDestination::projects(),         LibraryDestination::indexing(), one,
        LibraryDestination::drive(VolumeID{2}), LibraryDestination::studio(),   LibraryDestination::people(),
        LibraryDestination::labels(),           LibraryDestination::rules(),    LibraryDestination::archive()};
    EXPECT_EQ(all.size(), 9U);
}

} // namespace
} // namespace tarnix
