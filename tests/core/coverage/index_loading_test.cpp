/*
 * Checks which projects ensureIndexLoaded brings into the search index, in what order, and when it
 * loads again. Each test writes the search focus and the picked projects to the store, asks for
 * one project and reads the loader's list. What is in the store counts at the time of a load, so a
 * later change shows only after the index is marked stale.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/search/index_loader.h"
#include "core/studio/index_invalidation.h"
#include "store/focus.h"
#include "store/projects.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

TEST(EnsureIndexLoadedTest, LoadsTheSearchScopeWithTheProjectAfterIt) {
    // Projects a and b are picked for search, c is not.
    struct Case {
        std::string name;
        SearchFocus focus;
        std::optional<char> current;
        char asked;
        std::string loaded;
    };
    // Letters stand for projects, in load order. The asked project is added at the end only when
    // the scope lacks it: picked gives a and b, then c, but asking for b under everything adds
    // nothing. A focus on one project with none current loads all three.
    const std::vector<Case> cases{
        {"one project, another asked", SearchFocus::project, 'a', 'c', "ac"},
        {"one project, none current", SearchFocus::project, std::nullopt, 'b', "abc"},
        {"picked, the current one after them", SearchFocus::picked, 'c', 'c', "abc"},
        {"picked, none current", SearchFocus::picked, std::nullopt, 'a', "ab"},
        {"everything", SearchFocus::everything, 'a', 'b', "abc"},
    };
    for (const Case& c : cases) {
        testing::StudioService service;
        StudioStore& store = *service.store;
        // Braced lists are evaluated left to right, so the ids come in the order a, b, c and a
        // letter's distance from 'a' is its position.
        const std::vector<ProjectID> ids{createProject(store, "a", {}, true).id, createProject(store, "b", {}, true).id,
                                         createProject(store, "c", {}, false).id};
        const auto id = [&](char letter) { return ids[static_cast<std::size_t>(letter - 'a')]; };
        setSearchFocus(store, c.focus);
        setCurrentProject(store, c.current ? std::optional(id(*c.current)) : std::nullopt);
        ensureIndexLoaded(service.studio, id(c.asked));
        std::vector<ProjectID> expected;
        for (char letter : c.loaded) expected.push_back(id(letter));
        EXPECT_EQ(indexLoader(service.studio).loaded, expected) << c.name;
    }
}

TEST(EnsureIndexLoadedTest, ALoadedProjectIsLoadedAgainOnlyOnceTheIndexIsStale) {
    testing::StudioService service;
    StudioStore& store = *service.store;
    const ProjectID a = createProject(store, "a", {}, true).id;
    const ProjectID b = createProject(store, "b", {}, false).id;
    setSearchFocus(store, SearchFocus::picked);
    ensureIndexLoaded(service.studio, a);
    // Held by reference, so the checks below see what later calls do to the same loader.
    IndexLoader& loader = indexLoader(service.studio);
    ASSERT_EQ(loader.loaded, std::vector<ProjectID>{a});
    // A project now picked shows only once the index is found stale.
    setProjectInSearch(store, b, true);
    ensureIndexLoaded(service.studio, a);
    EXPECT_EQ(loader.loaded, std::vector<ProjectID>{a});
    markIndexStale(service.studio);
    ensureIndexLoaded(service.studio, a);
    EXPECT_EQ(loader.loaded, (std::vector<ProjectID>{a, b}));
}

} // namespace
} // namespace tarnix
