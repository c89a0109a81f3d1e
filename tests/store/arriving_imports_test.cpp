#include <gtest/gtest.h>

#include "store/arrivals.h"
#include "store/projects.h"
#include "studio_fixture.h"

namespace tarnix {
namespace {

using testing::StudioFixture;

// Paths go in and come back byte for byte, a legacy code page's name
// included; an import goes with its project, and one without a project
// stays.
TEST(ArrivingImports, KeptImportsComeBackAsKeptUntilForgottenOrTheirProjectGoes) {
    StudioFixture studio;
    StudioStore& store = *studio.store;
    const ProjectID shoot = studio.addProject("Shoot");
    const std::string legacy = "/media/card/caf\xe9";
    const std::int64_t card =
        keepArrivingImport(store, {legacy, "/media/b"}, shoot, std::nullopt, {legacy + "/A001.mov"});
    const std::int64_t loose = keepArrivingImport(store, {"/media/c"}, std::nullopt, "Day 2", {});
    noteArrivalWalk(store, card, shoot, {legacy + "/A001.mov", legacy + "/B001.mov"});

    EXPECT_EQ(arrivingImports(store), (std::vector<ArrivingImport>{{card, {legacy, "/media/b"}, shoot, std::nullopt},
                                                                   {loose, {"/media/c"}, std::nullopt, "Day 2"}}));
    EXPECT_EQ(arrivalWalked(store, card),
              (std::unordered_set<std::string>{legacy + "/A001.mov", legacy + "/B001.mov"}));
    EXPECT_TRUE(arrivalWalked(store, loose).empty());

    deleteProject(store, shoot);
    EXPECT_EQ(arrivingImports(store), (std::vector<ArrivingImport>{{loose, {"/media/c"}, std::nullopt, "Day 2"}}));
    EXPECT_EQ(studio.text("SELECT COUNT(*) FROM arrival_file"), "0");
    forgetArrivingImport(store, loose);
    EXPECT_TRUE(arrivingImports(store).empty());
}

} // namespace
} // namespace tarnix
