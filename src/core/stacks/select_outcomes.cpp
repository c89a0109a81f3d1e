/*
 * Narrows a command's selects to preparation's picks, writes them as one batch under a single
 * time, and queues the rows on the studio.
 */
#include "core/stacks/select_outcomes.h"

#include <exception>

#include "core/studio/studio.h"
#include "store/outcomes.h"

namespace tarnix {

void recordOutcome(Studio& studio, PrepOutcome outcome, const std::vector<SelectMoment>& selects) {
    std::vector<RangeID> picks;
    for (const auto& [range, moment] : selects)
        if (moment) picks.push_back(range);
    // A command that touched only the editor's own selects stops here, before the store is called.
    if (picks.empty()) return;
    try {
        std::vector<OutcomeRow> rows = recordOutcomes(*studio.store, outcome, picks, Date::now());
        if (outcome == PrepOutcome::kept) return;
        // Appended, so that rows already waiting from an earlier call stay in the list.
        studio.outcomesThisCommand.insert(studio.outcomesThisCommand.end(), rows.begin(), rows.end());
    } catch (const std::exception& error) {
        studio.log.error(std::string("select outcome: ") + error.what());
    } catch (...) {
        studio.log.error("select outcome: unknown error");
    }
}

} // namespace tarnix
