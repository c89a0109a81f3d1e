#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/footage/clip.h"
#include "store/studio_store.h"

namespace tarnix {

// A read of a file under way in a process: the file, what reads it, the
// clip it is (none for a file that is no clip yet), and the process.
struct ReadNote {
    std::string path;
    std::string reader;
    std::optional<ClipID> clip;
    std::int32_t pid = 0;
    Date started;

    bool operator==(const ReadNote&) const = default;
};

// The ends of the process a file met while that reader read it: those a
// crash record told against it, those without one, how far the clip's
// pictures had got at the last, and whether it reads alone next.
struct ReadEnds {
    std::string path;
    std::string reader;
    std::int64_t crashes = 0;
    std::int64_t quiet = 0;
    double through = 0;
    bool alone = false;

    bool operator==(const ReadEnds&) const = default;
};

// Writes the note of a read the holder starts; answers its id.
std::int64_t noteRead(StudioStore& store, const ReadNote& note, const std::string& holder);
// Takes the note back as its read ends; with `forgetEnds`, the ends that
// file and reader met before go too: it was read to its end.
void endRead(StudioStore& store, std::int64_t note, const std::optional<ReadNote>& forgetEnds);

// Takes back the notes of processes other than the holder that have ended,
// and answers them by process and then as written. Each is taken by one
// statement, so of two processes sweeping at once only one answers it.
std::vector<ReadNote> clearDeadReads(StudioStore& store, const std::string& holder);

// The ends every reader of the file met.
std::vector<ReadEnds> readEndsOf(StudioStore& store, const std::string& path);
void setReadEnds(StudioStore& store, const ReadEnds& ends);
// The count of every reader of the clips' files (of every file without a
// list) starts again: Retry, the file added again.
void forgetReadEnds(StudioStore& store, const std::optional<std::vector<ClipID>>& clips);

} // namespace tarnix
