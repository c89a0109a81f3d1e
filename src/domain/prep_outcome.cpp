/*
 * Gives each outcome its stored word and finds the outcome again from such a word. The words are
 * kept in a table, so changing one would cut off the rows already written with it.
 */
#include "domain/prep_outcome.h"
#include "domain/base/closed_set.h"

namespace tarnix {

std::string_view toText(PrepOutcome outcome) {
    switch (outcome) {
    case PrepOutcome::made:
        return "made";
    case PrepOutcome::kept:
        return "kept";
    case PrepOutcome::trimmed:
        return "trimmed";
    case PrepOutcome::swapped:
        return "swapped";
    case PrepOutcome::moved:
        return "moved";
    case PrepOutcome::removed:
        return "removed";
    case PrepOutcome::claimed:
        return "claimed";
    case PrepOutcome::replaced:
        return "replaced";
    }
    // Reached only by a value outside the enum, as each enumerator returns above.
    return "made";
}

std::optional<PrepOutcome> prepOutcomeFromText(std::string_view text) { return caseFromText(allPrepOutcomes, text); }

} // namespace tarnix
