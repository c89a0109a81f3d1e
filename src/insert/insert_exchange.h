#pragma once

// What the panel and the insert helper exchange over the named pasteboard:
// the panel writes the mode, the helper the outcome, each only its own.
namespace tarnix::InsertExchange {

inline constexpr const char* pasteboardName = "com.tarnix.Tarnix.Insert";
inline constexpr const char* modeType = "com.tarnix.insert.mode";
inline constexpr const char* outcomeType = "com.tarnix.insert.outcome";

} // namespace tarnix::InsertExchange
