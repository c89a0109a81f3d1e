#include "domain/footage/file_stamp.h"

namespace tarnix {

bool settled(const FileStamp& seen, const std::optional<FileStamp>& earlier, double since, Date now, double settleTime,
             double hold) {
    if (!seen.modifiedAt) return true;
    if (now.secondsSince1970 - *seen.modifiedAt >= settleTime) return true;
    return earlier == seen && since >= hold;
}

namespace {

bool sizeChanged(const FileStamp& stored, const FileStamp& seen) {
    return stored.bytes && seen.bytes && *stored.bytes != *seen.bytes;
}

bool timeMoved(const FileStamp& stored, const FileStamp& seen) {
    return stored.modifiedAt && seen.modifiedAt && *stored.modifiedAt != *seen.modifiedAt;
}

} // namespace

bool needsFingerprint(const KeptFile& kept, const FileStamp& seen) {
    if (sizeChanged(kept.stamp, seen)) return false;
    return !kept.fingerprint || kept.changed || timeMoved(kept.stamp, seen);
}

FileLook lookAt(const KeptFile& kept, const FileStamp& seen, const std::optional<std::string>& fingerprint) {
    if (sizeChanged(kept.stamp, seen)) return FileLook::changed;
    if (!kept.changed && !timeMoved(kept.stamp, seen)) {
        // A stamp kept without a time or a size, or a clip without a
        // fingerprint, gains what this look saw.
        const bool gains = (!kept.stamp.modifiedAt && seen.modifiedAt) || (!kept.stamp.bytes && seen.bytes) ||
                           (!kept.fingerprint && fingerprint);
        return gains ? FileLook::restamped : FileLook::unchanged;
    }
    if (!kept.fingerprint) return FileLook::restamped;
    if (!fingerprint) return FileLook::undecided;
    return *fingerprint == *kept.fingerprint ? FileLook::restamped : FileLook::changed;
}

std::optional<std::string_view> toText(ReadAgain why) {
    switch (why) {
    case ReadAgain::asked:
        return std::nullopt;
    case ReadAgain::grown:
        return "grown";
    case ReadAgain::replaced:
        return "replaced";
    }
    return std::nullopt;
}

// Unknown text, as a later release might write, drops nothing: the old
// shots with work on them stay.
ReadAgain readAgainFromText(const std::optional<std::string>& text) {
    if (!text) return ReadAgain::asked;
    return *text == "grown" ? ReadAgain::grown : ReadAgain::replaced;
}

} // namespace tarnix
