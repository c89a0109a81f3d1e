#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "store/studio_move_error.h"
#include "store/studio_store.h"

namespace tarnix {

// Studio file counts, copies and verification.
struct ContentCounts {
    std::int64_t projects = 0;
    std::int64_t clips = 0;
    std::int64_t shots = 0;
    std::int64_t words = 0;
    std::int64_t notes = 0;
    std::int64_t stacks = 0;
    std::int64_t people = 0;
    std::int64_t faces = 0;
    std::int64_t footageBytes = 0;

    bool operator==(const ContentCounts&) const = default;
};

ContentCounts contentCounts(StudioStore& store);

// A compacted copy of the committed database, written beside the
// destination first so that a failure leaves no half-written file. It
// reads through a connection of its own, so any thread may make it; while
// set, goOn is asked now and then, and a false answer stops the copy as a
// failure.
void backUp(StudioStore& store, const std::filesystem::path& destination, const std::function<bool()>& goOn = {});

// Where a copy to the destination is written before it is renamed into
// place: the destination's path followed by ".partial".
std::filesystem::path partialCopy(const std::filesystem::path& destination);

// Removes a partial copy and the rollback journal SQLite writes beside it
// ("-journal"), each only when it is a file or a link: a folder of that name
// is not a copy of ours and stays. Answers whether neither is left.
bool removePartialCopy(const std::filesystem::path& partial) noexcept;

// These open a short-lived connection of their own on any studio file.
bool checkpoint(const std::filesystem::path& file);
std::int64_t clipCount(const std::filesystem::path& file);

// Throws StudioMoveError when the copy cannot be read back or lacks clips.
void verify(const std::filesystem::path& file, std::optional<std::int64_t> clips);

} // namespace tarnix
