#include <gtest/gtest.h>

#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

struct ProjectFoldersTest : ::testing::Test {
    StudioFixture studio;
    StudioStore& store = *studio.store;
    ProjectID project = studio.addProject("A");
    ProjectID other = studio.addProject("B");
};

TEST_F(ProjectFoldersTest, AddingAFolderAgainKeepsWhatItIsNotGiven) {
    store.noteFolder(project, "/media/x", Bytes{1});
    store.noteFolder(project, "/media/x", Bytes{2});
    EXPECT_EQ(store.projectFolders(project).at(0).bookmark, Bytes{2});
    store.setFollowing(project, "/media/x", true);
    store.markScanned(project, "/media/x", Date{50});
    store.noteFolder(project, "/media/x", std::nullopt);
    EXPECT_EQ(store.projectFolders(project),
              (std::vector<ProjectFolder>{{project, "/media/x", Bytes{2}, true, Date{50}}}));

    store.setFollowing(project, "/media/none", true);
    studio.sql->run("UPDATE project_folder SET bookmark = x''");
    EXPECT_EQ(store.projectFolders(project).at(0).bookmark, Bytes{});
}

TEST_F(ProjectFoldersTest, FoldersListByProjectThenPathBytes) {
    store.noteFolder(other, "/b", std::nullopt);
    store.noteFolder(project, "/b", std::nullopt);
    store.noteFolder(project, "/a", std::nullopt);
    store.noteFolder(project, "/B", std::nullopt);
    std::vector<std::string> order;
    for (const ProjectFolder& folder : store.projectFolders(std::nullopt))
        order.push_back(std::to_string(folder.project.raw) + folder.path);
    const std::string a = std::to_string(project.raw), b = std::to_string(other.raw);
    EXPECT_EQ(order, (std::vector<std::string>{a + "/B", a + "/a", a + "/b", b + "/b"}));
    EXPECT_EQ(store.projectFolders(other).size(), 1u);
    EXPECT_EQ(store.projectFolders(other)[0].scannedAt, std::nullopt);
    EXPECT_FALSE(store.projectFolders(other)[0].following);
}

TEST_F(ProjectFoldersTest, APackageRecordPerProjectGoesWithIt) {
    const PackageRecord published{
        project, "/media/Shoot.tarnixproject", PackageRecord::Role::published, "Ann", "edit-1", Date{10}, 12};
    PackageRecord copied = published;
    copied.role = PackageRecord::Role::copied;
    copied.clips = 13;
    store.setPackage(published);
    store.setPackage(copied);
    EXPECT_EQ(store.packages(), std::vector<PackageRecord>{copied});
    store.noteFolder(project, "/media", std::nullopt);
    studio.sql->run("DELETE FROM project WHERE id = ?", {project});
    EXPECT_TRUE(store.packages().empty());
    EXPECT_TRUE(store.projectFolders(std::nullopt).empty());
}

} // namespace
} // namespace tarnix
