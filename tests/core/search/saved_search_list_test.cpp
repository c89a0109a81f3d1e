/*
 * Tests the helpers behind saved searches, which compare names, trim typed text and work out a new
 * order, and then how a search scope turns into projects and a shot count. The first three tests
 * need no store, as these functions work on their arguments alone. The scope tests set up projects
 * in a store and switch their in-search setting, since that setting decides what some scopes
 * cover.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/search/projects_in_scope.h"
#include "core/search/saved_search_list.h"
#include "store/projects.h"
#include "store/studio_fixture.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

using IDs = std::vector<SavedSearchID>;

TEST(SavedSearchList, NamesMatchWithoutCaseAndDiacritics) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // Names are UTF-8, with accented letters written as bytes. The sharp s is split from the e
    // that follows because a hex escape takes every hex digit it meets, and e is one. A trailing
    // blank still makes a difference here, so names have to be trimmed before they are compared.
    const Case cases[] = {
        {"Dusk", "dusk", true},
        {"Dusk", "D\xC3\xB9sk", true}, // Dùsk
        {"DUSK", "du\xCC\x80sk", true}, // the grave accent as a combining mark
        {"Stra\xC3\x9F"
         "e",
         "STRASSE", true}, // full case folding
        {"Dusk", "Dusk ", false},
        {"Dusk", "Dawn", false},
        {"\xC3\x89t\xC3\xA9", "ete", true}, // Été
    };
    for (const Case& c : cases) EXPECT_EQ(sameSavedSearchName(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(SavedSearchList, TypedTextLosesWhiteSpaceAndLineBreaksAtItsEnds) {
    // Blanks inside the text stay; the ideographic space at the end shows that trimming goes
    // beyond ASCII.
    EXPECT_EQ(trimmedSavedSearchText(" \t\nDusk at sea\r\n\xE3\x80\x80"), "Dusk at sea"); // ends in U+3000
    EXPECT_EQ(trimmedSavedSearchText("  \n "), "");
    EXPECT_EQ(trimmedSavedSearchText("sort:newest"), "sort:newest");
}

// The position counts in the list that is left once the moved ids are taken out. Moving a to 2
// leaves b, c, d and inserts after c, giving b, c, a, d. Positions out of range are pulled to the
// nearest end, so 99 acts as 3 and -5 as 0.
TEST(SavedSearchList, ReorderingMovesABlock) {
    const SavedSearchID a(1), b(2), c(3), d(4);
    const IDs list{a, b, c, d};
    struct Case {
        const char* name;
        IDs moved;
        std::int64_t position;
        std::optional<IDs> order;
    };
    const Case cases[] = {
        {"one down", {a}, 2, IDs{b, c, a, d}},
        {"two to the top", {d, a}, 0, IDs{d, a, b, c}},
        {"past the end", {a}, 99, IDs{b, c, d, a}},
        {"before the top", {c}, -5, IDs{c, a, b, d}},
        {"unknown ids are ignored", {SavedSearchID(9), b}, 3, IDs{a, c, d, b}},
        {"nothing known", {SavedSearchID(9)}, 0, std::nullopt},
        {"nothing given", {}, 0, std::nullopt},
        {"no change", {b, c}, 1, std::nullopt},
    };
    // An empty result means there is nothing to store, either because no known id was given or
    // because the order stays the same: b and c put back at 1 between a and d.
    for (const Case& c : cases) EXPECT_EQ(reorderedSavedSearches(list, c.moved, c.position), c.order) << c.name;
}

TEST(ProjectsInScope, ScopesListTheirProjectsInCreationOrder) {
    testing::StudioFixture studio;
    const ProjectID three = studio.addProject("three");
    const ProjectID five = studio.addProject("five");
    const ProjectID seven = studio.addProject("seven");
    // Projects added in quick succession could share a creation time, which would leave their
    // order open.
    studio.sql->run("UPDATE project SET created_at = id"); // no ties in creation order
    setProjectInSearch(*studio.store, seven, false);
    const ProjectID elsewhere(42);

    // A scope of one project gives back its id as is, even though no project 42 was created.
    EXPECT_EQ(projectsInScope(*studio.store, {SearchScope::Project{elsewhere}}), std::vector<ProjectID>{elsewhere});
    // This scope covers the projects in search plus the one it names, so seven is listed although
    // it was just switched off.
    EXPECT_EQ(projectsInScope(*studio.store, {SearchScope::Studio{seven}}),
              (std::vector<ProjectID>{three, five, seven}));
    EXPECT_EQ(projectsInScope(*studio.store, {SearchScope::Enabled{}}), (std::vector<ProjectID>{three, five}));
    EXPECT_EQ(projectsInScope(*studio.store, {SearchScope::Everything{}}),
              (std::vector<ProjectID>{three, five, seven}));

    // Now seven is both in search and the named project, and must still appear once.
    setProjectInSearch(*studio.store, seven, true);
    EXPECT_EQ(projectsInScope(*studio.store, {SearchScope::Studio{seven}}),
              (std::vector<ProjectID>{three, five, seven}));
    // With nothing in search, the enabled scope is empty, while the studio scope keeps the project
    // it names.
    for (ProjectID id : {three, five, seven}) setProjectInSearch(*studio.store, id, false);
    EXPECT_TRUE(projectsInScope(*studio.store, {SearchScope::Enabled{}}).empty());
    EXPECT_EQ(projectsInScope(*studio.store, {SearchScope::Studio{five}}), std::vector<ProjectID>{five});
}

TEST(ProjectsInScope, ShotCountCountsTheShotsOfTheScopesProjectsOnly) {
    testing::quietLogs();
    testing::StudioService service;
    StudioStore& store = *service.store;
    // Stores a project with one clip and the given number of one-second shots laid end to end.
    const auto projectWithShots = [&](const std::string& name, bool inSearch, std::size_t count) {
        const ProjectID project = createProject(store, name, {}, inSearch).id;
        const ClipID clip =
            addClip(store, project, "/footage/" + name + ".mov", std::nullopt, MediaKind::video, std::nullopt)
                .value()
                .id;
        std::vector<NewShot> shots;
        for (std::size_t i = 0; i < count; ++i) {
            const auto start = static_cast<double>(i);
            // The vector is all zeros; its length is what the store expects, and its content plays
            // no part in counting.
            shots.push_back({{start, start + 1}, start, std::vector<float>(StudioStore::vectorValues)});
        }
        replaceShots(store, clip, shots);
        return project;
    };
    // The sizes 2 and 3 differ, so a count of 2, 3 or 5 tells which of the two projects was
    // included.
    projectWithShots("picked", true, 2);
    const ProjectID other = projectWithShots("other", false, 3);
    const ProjectID empty = projectWithShots("empty", false, 0);

    struct Case {
        std::string name;
        SearchScope scope;
        std::int64_t shots;
    };
    // Naming the project outside search adds its 3 shots to the 2 in search, the same 5 as for
    // every project.
    for (const Case& c : std::vector<Case>{
             {"one project", {SearchScope::Project{other}}, 3},
             {"a project without shots", {SearchScope::Project{empty}}, 0},
             {"the projects in search", {SearchScope::Enabled{}}, 2},
             {"those and the current one", {SearchScope::Studio{other}}, 5},
             {"every project", {SearchScope::Everything{}}, 5},
         })
        EXPECT_EQ(shotCountInScope(service.studio, c.scope), c.shots) << c.name;
}

} // namespace
} // namespace tarnix
