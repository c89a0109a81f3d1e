/*
 * Turns sync states into their stable text names and back.
 */
#include "domain/time/sync_state.h"
#include "domain/base/closed_set.h"

namespace tarnix {

std::string_view toText(SyncState state) {
    switch (state) {
    case SyncState::pending:
        return "pending";
    case SyncState::indexed:
        return "indexed";
    case SyncState::failed:
        return "failed";
    case SyncState::user:
        return "user";
    }
    // Reached only by a value that is none of the enumerators, such as one cast from an integer.
    return "pending";
}

std::optional<SyncState> syncStateFromText(std::string_view text) { return caseFromText(allSyncStates, text); }

} // namespace tarnix
