/*
 * Checks the one-line summary of a project's preparation and the title that goes with it. Each
 * case fills in a few counts and leaves the others at their defaults, so the line shows which
 * parts are left out at zero and how singular and plural are written.
 */
#include <gtest/gtest.h>

#include "domain/reports/prep_summary.h"

namespace tarnix {
namespace {

TEST(PrepSummary, WritesOneLineOfHowFarPreparationCame) {
    struct Case {
        PrepSummary summary;
        const char* line;
        const char* title;
    };
    // Clips left to index or a running sync give "Preparing", and indexing hides the sync when
    // both apply. Once ready, found moments are named only if none are thin or missing, and the
    // word "moments" goes to the first of those two. With 2 of 2 clips failed, or with no clips,
    // the title remains "Preparing". The 20 selects do not appear in the line.
    const Case cases[] = {
        {PrepSummary{
             .project = ProjectID{1}, .name = "Wedding", .clips = 9, .indexing = 3, .failed = 1, .syncing = true},
         "Wedding, 3 clips to index, 1 failed", "Preparing"},
        {PrepSummary{.project = ProjectID{1}, .name = "Wedding", .clips = 9, .indexing = 1}, "Wedding, 1 clip to index",
         "Preparing"},
        {PrepSummary{.project = ProjectID{1}, .name = "Wedding", .clips = 9, .syncing = true}, "Wedding, syncing",
         "Preparing"},
        {PrepSummary{.project = ProjectID{1},
                     .name = "Wedding",
                     .clips = 9,
                     .failed = 1,
                     .syncGroups = 2,
                     .syncedClips = 6,
                     .partsOfTheDay = 3,
                     .found = 10,
                     .thin = 2,
                     .missing = 1,
                     .stacks = 4,
                     .selects = 20},
         "Wedding, 3 parts of the day, 2 synced groups, 4 stacks, 2 moments thin, 1 missing, 1 clip failed",
         "Prep ready"},
        {PrepSummary{.project = ProjectID{1},
                     .name = "Wedding",
                     .clips = 9,
                     .syncGroups = 1,
                     .partsOfTheDay = 1,
                     .found = 12,
                     .stacks = 1},
         "Wedding, 1 part of the day, 1 synced group, 1 stack, 12 moments found", "Prep ready"},
        {PrepSummary{.project = ProjectID{1}, .name = "Wedding", .clips = 9, .found = 4, .thin = 1, .missing = 3},
         "Wedding, 1 moment thin, 3 missing", "Prep ready"},
        {PrepSummary{.project = ProjectID{1}, .name = "Wedding", .clips = 9, .missing = 3},
         "Wedding, 3 moments missing", "Prep ready"},
        {PrepSummary{.project = ProjectID{1}, .name = "Wedding", .clips = 9}, "Wedding", "Prep ready"},
        {PrepSummary{.project = ProjectID{1}, .name = "Wedding", .clips = 2, .failed = 2}, "Wedding, 2 failed",
         "Preparing"},
        {PrepSummary{.project = ProjectID{1}, .name = "Wedding"}, "Wedding", "Preparing"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.summary.text(), c.line);
        // Prints the line with a failure, since the cases share the same project name.
        EXPECT_EQ(c.summary.title(), c.title) << c.line;
    }
}

} // namespace
} // namespace tarnix
