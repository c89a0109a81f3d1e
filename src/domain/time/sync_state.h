#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tarnix {

// Where a clip stands with the sync passes; "user" means a person settled
// its sync by hand and automatic passes leave it alone.
enum class SyncState { pending, indexed, failed, user };

inline constexpr std::array<SyncState, 4> allSyncStates{SyncState::pending, SyncState::indexed, SyncState::failed,
                                                        SyncState::user};

std::string_view toText(SyncState state);
std::optional<SyncState> syncStateFromText(std::string_view text);

} // namespace tarnix
