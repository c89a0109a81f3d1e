#pragma once

#include <chrono>

// What the panel and the insert helper exchange over the named pasteboard:
// the panel writes the mode, the helper the outcome, each only its own.
namespace tarnix::InsertExchange {

inline constexpr const char* pasteboardName = "com.tarnix.Tarnix.Insert";
inline constexpr const char* modeType = "com.tarnix.insert.mode";
inline constexpr const char* outcomeType = "com.tarnix.insert.outcome";

// How long the helper's run may take, from its start to its outcome. The
// panel gives the user's clipboard back when its own wait ends, so the run
// ends inside that wait with time to spare: a paste pressed later would
// paste the user's clipboard rather than the document.
inline constexpr std::chrono::milliseconds helperBudget{3000};

} // namespace tarnix::InsertExchange
