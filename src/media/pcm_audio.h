#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "domain/base/error.h"
#include "domain/time/time_range.h"

namespace tarnix {

// Decoded audio of one channel, as the analysis stages read it from the
// linear-PCM CAF files that audio extraction writes.
struct PCMAudio {
    // Why a file did not read as linear-PCM CAF audio.
    class ReadError : public Error {
    public:
        enum class Kind { notCAF, unsupported };

        static ReadError notCAF() { return ReadError(Kind::notCAF, {}, "not a CAF file"); }
        static ReadError unsupported(const std::string& reason) {
            return ReadError(Kind::unsupported, reason, "unsupported CAF: " + reason);
        }

        Kind kind() const { return kind_; }
        const std::string& reason() const { return reason_; }

    private:
        ReadError(Kind kind, std::string reason, const std::string& sentence)
            : Error(sentence), kind_(kind), reason_(std::move(reason)) {}

        Kind kind_;
        std::string reason_;
    };

    std::int64_t sampleRate = 0;
    std::vector<float> samples; // the first channel, integers scaled to [-1, 1)

    // Maps the file and parses it. A file that cannot be opened or mapped
    // throws std::filesystem::filesystem_error; bad contents throw ReadError.
    static PCMAudio read(const std::filesystem::path& file);
    // Parses the bytes of a whole CAF file; throws ReadError.
    static PCMAudio parse(std::span<const std::uint8_t> bytes);

    // Seconds of audio; a rate below 1 counts as 1.
    double duration() const;
    // The loudness of each range in dB relative to full scale; -100 for
    // silence and for a range holding no samples.
    std::vector<double> levels(const std::vector<TimeRange>& ranges) const;

    bool operator==(const PCMAudio&) const = default;
};

} // namespace tarnix
