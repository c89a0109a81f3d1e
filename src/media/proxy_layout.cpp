/*
 * Turns clip ids into paths and times into frame positions, and sweeps abandoned temporaries out
 * of the proxy folders. The time arithmetic passes its quotients through index(), and locate and
 * framesInSpan both count from firstFrame, so their roundings must stay in step. On the file side,
 * partialURL and isPartialName have to agree on how a temporary is named, while Writing and
 * removeLeftoverPartials meet on a lock of the clip's folder. A writer therefore constructs
 * Writing before it calls partialURL.
 */
#include "media/proxy_layout.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <utility>

#include "domain/base/random_uuid.h"
#include "domain/base/text.h"

namespace tarnix {

namespace {

// A quotient as a 64-bit index, at least 0; nothing when it is not a
// finite number that fits.
std::optional<std::int64_t> index(double quotient) {
    // Casting NaN or an out-of-range double to an integer is undefined, so both are sorted out
    // before the cast.
    if (std::isnan(quotient)) return std::nullopt;
    if (quotient < 0) return 0;
    // 2^63 is the first double past the largest 64-bit integer.
    if (!(quotient < 9223372036854775808.0)) return std::nullopt;
    return static_cast<std::int64_t>(quotient);
}

// "<name>.<UUID>.partial.<ext>", as partialURL names a temporary.
bool isPartialName(std::string_view name) {
    static constexpr std::string_view marker = ".partial.";
    static constexpr std::size_t uuidSize = 36;
    const std::size_t at = name.rfind(marker);
    // The UUID and the dot before it need 37 characters ahead of the marker, and an extension must
    // follow it. In "3.UUID.partial.mov" the marker is at 38, the UUID starts at 2 and its dot is
    // at 1.
    if (at == std::string_view::npos || at < uuidSize + 1 || at + marker.size() == name.size()) return false;
    if (name[at - uuidSize - 1] != '.') return false;
    const std::string_view uuid = name.substr(at - uuidSize, uuidSize);
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        // Hyphens at these places group the digits 8-4-4-4-12.
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? uuid[i] != '-' : std::isxdigit(static_cast<unsigned char>(uuid[i])) == 0) return false;
    }
    return true;
}

// Locks the folder as the operation asks, answering the descriptor that
// holds the lock, or -1 when it cannot be had.
int lockFolder(const std::filesystem::path& folder, int operation) {
    // O_NOFOLLOW refuses a symbolic link standing in the folder's place, and O_CLOEXEC keeps a
    // program started meanwhile from inheriting the descriptor and with it the lock. Closing the
    // descriptor releases the lock.
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) return -1;
    int locked = 0;
    while ((locked = ::flock(descriptor, operation)) != 0 && errno == EINTR) continue;
    if (locked == 0) return descriptor;
    ::close(descriptor);
    return -1;
}

} // namespace

// Shares the folder with other writers, but waits here while a sweep holds it exclusively.
ProxyLayout::Writing::Writing(const std::filesystem::path& folder) : folder_(lockFolder(folder, LOCK_SH)) {}

ProxyLayout::Writing::~Writing() {
    if (folder_ >= 0) ::close(folder_);
}

ProxyLayout::ProxyLayout(std::filesystem::path root, std::string sequenceExtension, double span, double interval)
    : span(span), interval(interval), sequenceExtension(std::move(sequenceExtension)), root(std::move(root)) {}

std::filesystem::path ProxyLayout::proxyFolder(ClipID clip) const { return root / "Proxy" / std::to_string(clip.raw); }

std::filesystem::path ProxyLayout::sequenceFile(ClipID clip, std::int64_t spanIndex) const {
    return proxyFolder(clip) / (std::to_string(spanIndex) + "." + sequenceExtension);
}

std::filesystem::path ProxyLayout::audioProxy(ClipID clip) const { return proxyFolder(clip) / "audio.m4a"; }

std::filesystem::path ProxyLayout::audioCAF(ClipID clip) const {
    return root / "Audio" / (std::to_string(clip.raw) + ".caf");
}

// The order of the list sets the preference; a candidate whose existence cannot be determined
// counts as absent.
std::optional<std::filesystem::path> ProxyLayout::existingAudio(ClipID clip) const {
    std::error_code error;
    for (auto candidate : {audioProxy(clip), audioCAF(clip)})
        if (std::filesystem::exists(candidate, error)) return candidate;
    return std::nullopt;
}

// The temporary stays in the file's own folder, so the folder's lock covers it. Just the last
// extension is cut: "3.mov" with extension "mov" becomes "3.UUID.partial.mov". The extension is
// passed without its dot and must not be empty, or isPartialName would not recognise the name.
std::filesystem::path ProxyLayout::partialURL(const std::filesystem::path& file, std::string_view extension) {
    const std::string name = file.filename().string();
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    return file.parent_path() / (stem + "." + randomUUID(LetterCase::upper) + ".partial." + std::string(extension));
}

std::optional<std::int64_t> ProxyLayout::spanIndex(double time) const { return index(std::floor(time / span)); }

// With an interval of 0.5 the samples lie at 0.25, 0.75 and so on; time 0.5 gives 0.25 / 0.5 =
// 0.5, which rounds up to frame 1.
std::optional<std::int64_t> ProxyLayout::frameIndex(double time) const {
    return index(std::round((time - interval / 2) / interval));
}

// With span 30 and interval 0.5, span 1 gives ceil(29.75 / 0.5) = ceil(59.5) = 60, the frame
// sampled at 30.25.
std::int64_t ProxyLayout::firstFrame(std::int64_t spanIndex) const {
    return index(std::ceil((span * static_cast<double>(spanIndex) - interval / 2) / interval)).value_or(0);
}

std::optional<ProxyLayout::Location> ProxyLayout::locate(double time) const {
    // The time comes first because std::max then hands NaN through, and frameIndex answers it with
    // nothing.
    const auto frame = frameIndex(std::max(time, 0.0));
    if (!frame) return std::nullopt;
    // The span follows from the frame's sample time, not from the requested time. With span 30 and
    // interval 4, time 28.5 is nearest to frame 7, sampled at 30, so the answer is span 1, index
    // 0, although 28.5 itself lies in span 0.
    const auto spanOfFrame = index(std::floor((interval / 2 + interval * static_cast<double>(*frame)) / span));
    if (!spanOfFrame) return std::nullopt;
    return Location{*spanOfFrame, *frame - firstFrame(*spanOfFrame)};
}

std::int64_t ProxyLayout::framesInSpan(std::int64_t spanIndex, double duration) const {
    // Counts the frames sampled before the end of the clip. With span 30 and interval 0.5, a
    // duration of 40 gives 80 frames, of which span 1 holds 80 - 60 = 20; for span 2 the
    // difference is negative and becomes 0.
    const std::int64_t total = index(std::ceil((duration - interval / 2) / interval)).value_or(0);
    return std::max<std::int64_t>(0, std::min(total, firstFrame(spanIndex + 1)) - firstFrame(spanIndex));
}

std::unordered_set<ClipID> ProxyLayout::proxiedClips() const {
    std::unordered_set<ClipID> clips;
    std::error_code error;
    // A missing Proxy folder sets the error at once and leaves the set empty; a failure midway
    // keeps the clips found so far.
    for (std::filesystem::directory_iterator entry(root / "Proxy", error), end; !error && entry != end;
         entry.increment(error))
        if (auto id = wholeNumberFromText(entry->path().filename().string())) clips.insert(ClipID(*id));
    return clips;
}

std::int64_t ProxyLayout::proxySize(ClipID clip) const {
    std::int64_t total = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(proxyFolder(clip), error), end; !error && entry != end;
         entry.increment(error)) {
        // Kept apart from the listing's error, so an entry whose size cannot be read is skipped
        // without ending the loop.
        std::error_code sizeError;
        const auto size = entry->file_size(sizeError);
        if (!sizeError) total += static_cast<std::int64_t>(size);
    }
    return total;
}

std::int64_t ProxyLayout::removeLeftoverPartials() const {
    std::int64_t removed = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator clip(root / "Proxy", error), end; !error && clip != end;
         clip.increment(error)) {
        std::error_code kind;
        // is_directory follows symbolic links, hence the second test, which keeps the sweep out of
        // linked folders.
        if (!clip->is_directory(kind) || clip->is_symlink(kind)) continue;
        // Held while the folder is swept: a writer that comes now names its
        // temporary after the sweep.
        const int sweeping = lockFolder(clip->path(), LOCK_EX | LOCK_NB);
        // With LOCK_NB a folder held by a writer is passed over at once instead of waited for.
        if (sweeping < 0) continue;
        std::error_code listing;
        for (std::filesystem::directory_iterator entry(clip->path(), listing); !listing && entry != end;
             entry.increment(listing)) {
            std::error_code ignored;
            // Both the name and the file type must match, and a file that is already gone is not
            // counted.
            if (isPartialName(entry->path().filename().string()) && entry->is_regular_file(ignored) &&
                std::filesystem::remove(entry->path(), ignored))
                ++removed;
        }
        ::close(sweeping);
    }
    return removed;
}

// Failures are not reported, so a caller that needs to know must look at the folder afterwards.
void ProxyLayout::removeProxies(ClipID clip) const {
    std::error_code ignored;
    std::filesystem::remove_all(proxyFolder(clip), ignored);
}

} // namespace tarnix
