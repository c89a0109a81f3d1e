#include "media/broadcast_wave.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

#include <unistd.h>

#include "media/whole_file.h"

namespace tarnix {

namespace {

// Description, Originator, OriginatorReference, OriginationDate and
// OriginationTime come before the two 32-bit halves of the time reference.
constexpr std::int64_t timeReferenceOffset = 256 + 32 + 32 + 10 + 8;
constexpr std::int64_t secondsADay = 24 * 60 * 60;
// Enough for every chunk a recorder writes; a file of tiny chunks cannot
// keep the probe walking.
constexpr int mostChunks = 4096;

bool readAt(const OpenedFile& file, std::int64_t offset, void* into, std::size_t count) {
    auto* bytes = static_cast<char*>(into);
    while (count > 0) {
        const ssize_t read = ::pread(file.descriptor(), bytes, count, offset);
        if (read < 0 && errno == EINTR) continue;
        if (read <= 0) return false;
        bytes += read;
        offset += read;
        count -= static_cast<std::size_t>(read);
    }
    return true;
}

std::uint64_t littleEndian(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

bool named(const unsigned char* bytes, std::string_view name) { return std::memcmp(bytes, name.data(), 4) == 0; }

} // namespace

std::optional<std::uint64_t> broadcastTimeReference(const std::filesystem::path& file) {
    const OpenedFile opened(file);
    std::array<unsigned char, 12> head{};
    if (!readAt(opened, 0, head.data(), head.size())) return std::nullopt;
    if (!(named(head.data(), "RIFF") || named(head.data(), "RF64") || named(head.data(), "BW64")) ||
        !named(head.data() + 8, "WAVE"))
        return std::nullopt;
    std::int64_t at = 12;
    for (int chunk = 0; chunk < mostChunks && at + 8 <= opened.size(); ++chunk) {
        std::array<unsigned char, 8> header{};
        if (!readAt(opened, at, header.data(), header.size())) return std::nullopt;
        const auto size = static_cast<std::int64_t>(littleEndian(header.data() + 4, 4));
        if (named(header.data(), "bext")) {
            std::array<unsigned char, 8> reference{};
            if (size < timeReferenceOffset + 8 ||
                !readAt(opened, at + 8 + timeReferenceOffset, reference.data(), reference.size()))
                return std::nullopt;
            return littleEndian(reference.data(), 8);
        }
        // An RF64 data chunk's true size lies in its ds64 chunk; recorders
        // write bext before the sound, so the walk ends there.
        if (size == 0xFFFFFFFF) return std::nullopt;
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

std::optional<SourceTimecode> recorderTimecode(std::uint64_t samples, std::int64_t sampleRate) {
    // A WAV file's sample rate is a 32-bit field.
    if (sampleRate < 1 || sampleRate > INT32_MAX) return std::nullopt;
    // Writers without a clock to follow leave the reference at 0; taken as
    // midnight it would line up every such take with every other.
    if (samples == 0) return std::nullopt;
    const auto rate = static_cast<std::uint64_t>(sampleRate);
    const std::uint64_t seconds = samples / rate;
    if (seconds >= static_cast<std::uint64_t>(secondsADay)) return std::nullopt;
    // The part of a second is below a 32-bit rate, so its product with the
    // frame rate cannot overflow.
    const std::uint64_t frames = seconds * recorderTimecodeRate + samples % rate * recorderTimecodeRate / rate;
    return SourceTimecode(static_cast<std::int64_t>(frames), recorderTimecodeRate, 1, false,
                          SourceTimecode::Origin::container);
}

} // namespace tarnix
