/*
 * Checks the folders a project keeps and its package record. Folders are noted, followed and
 * marked as scanned by project and path, then read back for one project or for all. A package
 * record is held once per project and overwritten by the next one. Deleting the project row
 * removes both.
 */
#include <gtest/gtest.h>

#include "store/folders.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

struct ProjectFoldersTest : ::testing::Test {
    StudioFixture studio;
    // Refers into studio, which must therefore be declared first.
    StudioStore& store = *studio.store;
    ProjectID project = studio.addProject("A");
    ProjectID other = studio.addProject("B");
};

TEST_F(ProjectFoldersTest, AddingAFolderAgainKeepsWhatItIsNotGiven) {
    noteFolder(store, project, "/media/x", Bytes{1});
    noteFolder(store, project, "/media/x", Bytes{2});
    EXPECT_EQ(projectFolders(store, project).at(0).bookmark, Bytes{2});
    setFollowing(store, project, "/media/x", true);
    markScanned(store, project, "/media/x", Date{50});
    // A missing bookmark means "not given", so the stored Bytes{2} stays, as do the following flag
    // and the scan date.
    noteFolder(store, project, "/media/x", std::nullopt);
    EXPECT_EQ(projectFolders(store, project),
              (std::vector<ProjectFolder>{{project, "/media/x", Bytes{2}, true, Date{50}}}));

    // A path that was never noted is ignored without an error.
    setFollowing(store, project, "/media/none", true);
    studio.sql->run("UPDATE project_folder SET bookmark = x''");
    // An empty blob must read as present but empty, not as a missing bookmark.
    EXPECT_EQ(projectFolders(store, project).at(0).bookmark, Bytes{});
}

TEST_F(ProjectFoldersTest, FoldersListByProjectThenPathBytes) {
    noteFolder(store, other, "/b", std::nullopt);
    noteFolder(store, project, "/b", std::nullopt);
    noteFolder(store, project, "/a", std::nullopt);
    // An uppercase "B" has a lower byte value than "a", so "/B" is expected ahead of "/a" although
    // it was added last.
    noteFolder(store, project, "/B", std::nullopt);
    std::vector<std::string> order;
    for (const ProjectFolder& folder : projectFolders(store, std::nullopt))
        order.push_back(std::to_string(folder.project.raw) + folder.path);
    const std::string a = std::to_string(project.raw), b = std::to_string(other.raw);
    EXPECT_EQ(order, (std::vector<std::string>{a + "/B", a + "/a", a + "/b", b + "/b"}));
    EXPECT_EQ(projectFolders(store, other).size(), 1u);
    EXPECT_EQ(projectFolders(store, other)[0].scannedAt, std::nullopt);
    EXPECT_FALSE(projectFolders(store, other)[0].following);
}

TEST_F(ProjectFoldersTest, APackageRecordPerProjectGoesWithIt) {
    const PackageRecord published{
        project, "/media/Shoot.tarnixproject", PackageRecord::Role::published, "Ann", "edit-1", Date{10}, 12};
    PackageRecord copied = published;
    copied.role = PackageRecord::Role::copied;
    copied.clips = 13;
    setPackage(store, published);
    // The same project again: the second record replaces the first, so one remains, with 13 clips.
    setPackage(store, copied);
    EXPECT_EQ(packages(store), std::vector<PackageRecord>{copied});
    noteFolder(store, project, "/media", std::nullopt);
    // Deletes with plain SQL, so the cleanup has to come from the database itself and not from a
    // store function.
    studio.sql->run("DELETE FROM project WHERE id = ?", {project});
    EXPECT_TRUE(packages(store).empty());
    EXPECT_TRUE(projectFolders(store, std::nullopt).empty());
}

} // namespace
} // namespace tarnix
