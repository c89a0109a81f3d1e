/*
 * Turns the counts of a project's preparation into a yes or no, a title and one line of text.
 * ready() decides for the other two, so the results are listed only under the title "Prep ready".
 */
#include "domain/reports/prep_summary.h"

#include <string_view>
#include <vector>

namespace tarnix {

namespace {

// Plain decimal, whatever the locale: the line is the same everywhere.
std::string counted(std::int64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

} // namespace

// The last test rules out a project without clips (0 < 0) and one whose clips all failed; 2 failed
// of 5 is still ready.
bool PrepSummary::ready() const { return indexing == 0 && !syncing && failed < clips; }

std::string PrepSummary::title() const { return ready() ? "Prep ready" : "Preparing"; }

std::string PrepSummary::text() const {
    std::vector<std::string> pieces{name};
    // Indexing hides syncing when both are under way.
    if (indexing > 0) {
        pieces.push_back(counted(indexing, "clip", "clips") + " to index");
    } else if (syncing) {
        pieces.push_back("syncing");
    }
    if (ready()) {
        if (partsOfTheDay > 0) pieces.push_back(counted(partsOfTheDay, "part", "parts") + " of the day");
        if (syncGroups > 0)
            pieces.push_back(std::to_string(syncGroups) + " synced " + (syncGroups == 1 ? "group" : "groups"));
        if (stacks > 0) pieces.push_back(counted(stacks, "stack", "stacks"));
        // Thin or missing moments displace the found count. The noun comes once: "2 moments thin,
        // 1 missing", but "1 moment missing" alone.
        if (thin > 0 || missing > 0) {
            if (thin > 0) pieces.push_back(counted(thin, "moment", "moments") + " thin");
            if (missing > 0)
                pieces.push_back(thin > 0 ? std::to_string(missing) + " missing"
                                          : counted(missing, "moment", "moments") + " missing");
        } else if (found > 0) {
            pieces.push_back(counted(found, "moment", "moments") + " found");
        }
        if (failed > 0) pieces.push_back(counted(failed, "clip", "clips") + " failed");
    } else if (failed > 0) {
        // Also reached when every clip failed and no work is left.
        pieces.push_back(std::to_string(failed) + " failed");
    }
    std::string line = pieces.front();
    for (std::size_t i = 1; i < pieces.size(); ++i) line += ", " + pieces[i];
    return line;
}

} // namespace tarnix
