#include "media/proxy_layout.h"

#include <cmath>
#include <utility>

#include "domain/base/random_uuid.h"
#include "domain/base/text.h"

namespace tarnix {

namespace {

// A quotient as a 64-bit index, at least 0; nothing when it is not a
// finite number that fits.
std::optional<std::int64_t> index(double quotient) {
    if (std::isnan(quotient)) return std::nullopt;
    if (quotient < 0) return 0;
    // 2^63 is the first double past the largest 64-bit integer.
    if (!(quotient < 9223372036854775808.0)) return std::nullopt;
    return static_cast<std::int64_t>(quotient);
}

} // namespace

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

std::optional<std::filesystem::path> ProxyLayout::existingAudio(ClipID clip) const {
    std::error_code error;
    for (auto candidate : {audioProxy(clip), audioCAF(clip)})
        if (std::filesystem::exists(candidate, error)) return candidate;
    return std::nullopt;
}

std::filesystem::path ProxyLayout::partialURL(const std::filesystem::path& file, std::string_view extension) {
    const std::string name = file.filename().string();
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    return file.parent_path() / (stem + "." + randomUUID(LetterCase::upper) + ".partial." + std::string(extension));
}

std::optional<std::int64_t> ProxyLayout::spanIndex(double time) const { return index(std::floor(time / span)); }

std::optional<std::int64_t> ProxyLayout::frameIndex(double time) const {
    return index(std::round((time - interval / 2) / interval));
}

std::int64_t ProxyLayout::firstFrame(std::int64_t spanIndex) const {
    return index(std::ceil((span * static_cast<double>(spanIndex) - interval / 2) / interval)).value_or(0);
}

std::optional<ProxyLayout::Location> ProxyLayout::locate(double time) const {
    const auto frame = frameIndex(std::max(time, 0.0));
    if (!frame) return std::nullopt;
    const auto spanOfFrame = index(std::floor((interval / 2 + interval * static_cast<double>(*frame)) / span));
    if (!spanOfFrame) return std::nullopt;
    return Location{*spanOfFrame, *frame - firstFrame(*spanOfFrame)};
}

std::int64_t ProxyLayout::framesInSpan(std::int64_t spanIndex, double duration) const {
    const std::int64_t total = index(std::ceil((duration - interval / 2) / interval)).value_or(0);
    return std::max<std::int64_t>(0, std::min(total, firstFrame(spanIndex + 1)) - firstFrame(spanIndex));
}

std::unordered_set<ClipID> ProxyLayout::proxiedClips() const {
    std::unordered_set<ClipID> clips;
    std::error_code error;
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
        std::error_code sizeError;
        const auto size = entry->file_size(sizeError);
        if (!sizeError) total += static_cast<std::int64_t>(size);
    }
    return total;
}

void ProxyLayout::removeProxies(ClipID clip) const {
    std::error_code ignored;
    std::filesystem::remove_all(proxyFolder(clip), ignored);
}

} // namespace tarnix
