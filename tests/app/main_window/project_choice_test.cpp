#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/main_window/project_choice.h"

namespace tarnix {
namespace {

Project project(std::int64_t id, double created, std::optional<double> opened = std::nullopt) {
    Project made;
    made.id = ProjectID{id};
    made.createdAt = Date{created};
    if (opened) made.openedAt = Date{*opened};
    return made;
}

// The stored project first, then the remembered one, then the latest opened,
// an unknown id being passed over at each step.
TEST(ProjectChoice, TheFirstCurrentProjectFallsBackStepByStep) {
    const std::vector<Project> read{project(1, 10, 50), project(2, 60), project(3, 20, 40)};
    struct Case {
        const char* label;
        std::optional<ProjectID> stored;
        std::optional<ProjectID> remembered;
        std::optional<std::int64_t> chosen;
    };
    const Case cases[] = {
        {"stored wins over remembered", ProjectID{3}, ProjectID{1}, 3},
        {"a stored id no project has", ProjectID{9}, ProjectID{1}, 1},
        {"nothing stored", std::nullopt, ProjectID{3}, 3},
        // Never opened counts as its creation, which is the latest here.
        {"neither known: the latest opened", ProjectID{9}, ProjectID{8}, 2},
        {"nothing at all", std::nullopt, std::nullopt, 2},
    };
    for (const Case& each : cases) {
        const std::optional<Project> chosen = ProjectChoice::first(read, each.stored, each.remembered);
        ASSERT_TRUE(chosen.has_value()) << each.label;
        EXPECT_EQ(chosen->id, ProjectID{*each.chosen}) << each.label;
    }
}

TEST(ProjectChoice, OfEqualTimesTheOneListedFirstWinsAndNoProjectsChooseNone) {
    const std::vector<Project> tied{project(4, 5, 30), project(5, 30), project(6, 1, 30)};
    EXPECT_EQ(ProjectChoice::first(tied, std::nullopt, std::nullopt)->id, ProjectID{4});
    EXPECT_FALSE(ProjectChoice::first({}, ProjectID{1}, ProjectID{1}).has_value());
}

} // namespace
} // namespace tarnix
