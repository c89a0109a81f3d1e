#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "panel/platform/media_time.h"

namespace tarnix {

// Places a document into the editor's timeline: the document goes on the
// clipboard under the editor's types, the mode on the named pasteboard, the
// insert helper presses the editor's paste item, and the run waits for the
// helper's word and for the playhead to move. The user's clipboard is put
// back on every way out. Runs on the GUI thread without blocking it.
namespace Insert {

// The clipboard's items (Qt keeps one): each its types and their bytes.
using SavedItems = std::vector<std::map<std::string, std::string>>;
SavedItems saveItems();
// Clears the clipboard, then puts the items back; none leaves it empty.
void restoreItems(const SavedItems& saved);

// TarnixInsert in Library/Helpers, two folders above the plug-in whose
// resources are given (the plug-in's folder holds "Resources").
std::filesystem::path helperURL(const std::filesystem::path& resources);

using Playhead = std::function<std::optional<MediaTime>()>;
// Nothing on success, else the sentence of the failure.
using Done = std::function<void(std::optional<std::string> failure)>;
// Starts the helper, not waiting for it; false with the system's reason
// when it cannot.
using Opener = std::function<bool(std::string& failure)>;
Opener helperOpener(std::filesystem::path helper);

// How often and how long the helper's word is waited for.
inline constexpr std::chrono::milliseconds pollInterval{50};
inline constexpr int polls = 80;

// One insert; a second asked for while one is under way starts once it has
// finished, since both would share the named pasteboard and the clipboard.
void run(std::string document, bool connect, Playhead playhead, Done done, Opener open);

} // namespace Insert

} // namespace tarnix
