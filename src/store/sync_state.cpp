/*
 * Converts sync states to their stored text and back; the reverse lookup goes through toText, so
 * both directions use one spelling.
 */
#include "store/sync_state.h"

namespace tarnix {

std::string_view toText(SyncState state) {
    switch (state) {
    case SyncState::pending: return "pending";
    case SyncState::indexed: return "indexed";
    case SyncState::failed: return "failed";
    case SyncState::user: return "user";
    }
    return "pending";
}

// The match is exact, including case.
std::optional<SyncState> syncStateFromText(std::string_view text) {
    for (SyncState state : allSyncStates)
        if (toText(state) == text) return state;
    return std::nullopt;
}

} // namespace tarnix
