#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "domain/base/id.h"

namespace tarnix {

// Where a studio keeps the offline copies of its clips, and how a time of a
// clip maps to a frame-sequence file and a picture inside it. Below root:
// Proxy/<clip>/<span>.<sequenceExtension> (the grid pictures whose sample
// times fall in [span k, span k + 1)), Proxy/<clip>/audio.m4a and
// Audio/<clip>.caf. Touches nothing but the file system.
struct ProxyLayout {
    // A picture's place: the span's file and the index within it.
    struct Location {
        std::int64_t span = 0;
        std::int64_t index = 0;

        bool operator==(const Location&) const = default;
    };

    double span = 30;
    double interval = 0.5;
    std::string sequenceExtension;
    std::filesystem::path root;

    ProxyLayout(std::filesystem::path root, std::string sequenceExtension, double span, double interval);

    std::filesystem::path proxyFolder(ClipID clip) const;
    std::filesystem::path sequenceFile(ClipID clip, std::int64_t spanIndex) const;
    std::filesystem::path audioProxy(ClipID clip) const;
    std::filesystem::path audioCAF(ClipID clip) const;
    // The audio proxy when it exists, else the analysis audio when it
    // exists.
    std::optional<std::filesystem::path> existingAudio(ClipID clip) const;

    // A fresh temporary name beside the file, "<name>.<UUID>.partial.<ext>",
    // so that two writers never share one and readers never see half a file.
    static std::filesystem::path partialURL(const std::filesystem::path& file, std::string_view extension);

    // Held by a writer from before it names a temporary in a proxy folder
    // until the temporary is moved into place or removed: a shared lock on
    // the folder, which goes with the process, so that a sweep never takes
    // the temporary of a live writer, in this process or another. The
    // folder must exist; where it cannot be locked, nothing is held and no
    // sweep removes anything there either.
    class Writing {
    public:
        explicit Writing(const std::filesystem::path& folder);
        ~Writing();
        Writing(const Writing&) = delete;
        Writing& operator=(const Writing&) = delete;

    private:
        int folder_ = -1;
    };

    // Removes the temporaries that writers cut short (a kill, a power cut)
    // left in the clips' proxy folders, leaving alone every folder a live
    // writer holds; the finished files stay. Answers how many were removed.
    std::int64_t removeLeftoverPartials() const;

    // The index operations give nothing for a time that is not finite or
    // whose index does not fit 64 bits; every index is at least 0.
    std::optional<std::int64_t> spanIndex(double time) const;
    // The grid frame nearest to the time; halves go to the later frame.
    std::optional<std::int64_t> frameIndex(double time) const;
    // The first frame whose sample time is at or after the span's start.
    std::int64_t firstFrame(std::int64_t spanIndex) const;
    std::optional<Location> locate(double time) const;
    // How many grid frames of a clip of this duration lie in the span.
    std::int64_t framesInSpan(std::int64_t spanIndex, double duration) const;

    // The clips with an entry under Proxy named by a signed decimal id.
    std::unordered_set<ClipID> proxiedClips() const;
    // The bytes of the files directly in the clip's proxy folder.
    std::int64_t proxySize(ClipID clip) const;
    // Removes the proxy folder; the analysis audio stays.
    void removeProxies(ClipID clip) const;

    bool operator==(const ProxyLayout&) const = default;
};

} // namespace tarnix
