#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/base/date.h"

namespace tarnix {

// A clip file's size and content modification time, as one look at it saw
// them (seconds since 1970). A stored stamp may lack either part: studios
// from before stamps were kept know only the size the file had when added.
struct FileStamp {
    std::optional<std::int64_t> bytes;
    std::optional<double> modifiedAt;

    bool operator==(const FileStamp&) const = default;
};

// Whether a file whose latest look is `seen` is done being written: its
// modification time lies at least `settleTime` seconds before `now`, or a
// look `since` seconds after an `earlier` one, with `since` at least
// `hold`, found it unchanged. The second test alone serves a file whose
// time is ahead of this computer's clock. A stamp without a time is
// settled: nothing says it changes.
bool settled(const FileStamp& seen, const std::optional<FileStamp>& earlier, double since, Date now, double settleTime,
             double hold);

// What the studio keeps of a clip's file: its stamp and the fingerprint of
// its content as its pictures were last read (none for clips read before
// fingerprints were kept), and whether a look found the content changed
// since, the clip being left as it was for the user's work on its shots.
struct KeptFile {
    FileStamp stamp;
    std::optional<std::string> fingerprint;
    bool changed = false;

    bool operator==(const KeptFile&) const = default;
};

// How a look at a clip's file compares with what the studio kept of it.
enum class FileLook {
    // Nothing to do.
    unchanged,
    // The same content: the stamp seen, and the fingerprint read, are kept
    // from now on.
    restamped,
    // Other content than the clip's shots were read from.
    changed,
    // A fingerprint is needed and was not read: nothing is decided.
    undecided,
};

// Whether a look at the file must read its fingerprint for lookAt to tell:
// a time moved with the size kept says nothing of the content, and a clip
// without a fingerprint gains one while its stamp vouches for it.
bool needsFingerprint(const KeptFile& kept, const FileStamp& seen);

// A time alone never says the content changed: a copy made without its
// times, a restored backup, a network share, a card read in another time
// zone or a touch all move it and keep the bytes. Only another size or
// another fingerprint does. What cannot be compared, a clip kept without a
// fingerprint, takes the look as the same file. Parts of a stamp either
// side lacks are not compared.
FileLook lookAt(const KeptFile& kept, const FileStamp& seen, const std::optional<std::string>& fingerprint);

// Why a clip's pictures are read again, which says what becomes of the
// user's work on its shots when the read replaces them. Only the user's own
// reindex lets a read drop that work.
enum class ReadAgain {
    // The user's reindex, or no read before: the new shots replace the old.
    asked,
    // Read while still being written, and grown since: the same take read
    // further, whose work moves onto the new shots at the same clip times.
    grown,
    // Other content: old shots with the user's work on them stay, and the
    // clip is said changed, as a look that found the work would have left it.
    replaced,
};

// Stored as text; `asked` is stored as nothing.
std::optional<std::string_view> toText(ReadAgain why);
ReadAgain readAgainFromText(const std::optional<std::string>& text);

} // namespace tarnix
