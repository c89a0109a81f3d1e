#include "media/broadcast_wave.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <unistd.h>

#include "media/whole_file.h"

namespace tarnix {

namespace {

// Description, Originator and OriginatorReference come before the
// OriginationDate and OriginationTime, and those before the two 32-bit
// halves of the time reference.
constexpr std::int64_t originationOffset = 256 + 32 + 32;
constexpr std::size_t dateSize = 10, timeSize = 8;
constexpr std::int64_t timeReferenceOffset = originationOffset + dateSize + timeSize;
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

// A fixed-size text field, up to its first NUL.
std::string fieldText(const unsigned char* bytes, std::size_t size) {
    const auto* text = reinterpret_cast<const char*>(bytes);
    return std::string(text, ::strnlen(text, size));
}

// Digits at the digit places of the pattern ('9') and a separator at each
// of its other places.
bool ofShape(std::string_view text, std::string_view pattern) {
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (pattern[i] == '9' ? !digit : std::string_view("-_:. /").find(text[i]) == std::string_view::npos)
            return false;
    }
    return true;
}

} // namespace

std::optional<BroadcastExtension> broadcastExtension(const std::filesystem::path& file) {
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
            std::array<unsigned char, dateSize + timeSize + 8> fields{};
            if (size < timeReferenceOffset + 8 ||
                !readAt(opened, at + 8 + originationOffset, fields.data(), fields.size()))
                return std::nullopt;
            return BroadcastExtension{fieldText(fields.data(), dateSize), fieldText(fields.data() + dateSize, timeSize),
                                      littleEndian(fields.data() + dateSize + timeSize, 8)};
        }
        // An RF64 data chunk's true size lies in its ds64 chunk; recorders
        // write bext before the sound, so the walk ends there.
        if (size == 0xFFFFFFFF) return std::nullopt;
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

std::optional<SourceTimecode> recorderTimecode(std::uint64_t samples, std::int64_t sampleRate) {
    if (!SourceTimecode::plausibleSampleRate(sampleRate, 1)) return std::nullopt;
    // Writers without a clock to follow leave the reference at 0; taken as
    // midnight it would line up every such take with every other.
    if (samples == 0) return std::nullopt;
    if (samples / static_cast<std::uint64_t>(sampleRate) >= static_cast<std::uint64_t>(secondsADay))
        return std::nullopt;
    return SourceTimecode(static_cast<std::int64_t>(samples), sampleRate, 1, false, SourceTimecode::Origin::container);
}

std::optional<std::string> originationDateTime(const BroadcastExtension& extension) {
    const std::string& date = extension.originationDate;
    const std::string& time = extension.originationTime;
    if (!ofShape(date, "9999-99-99") || !ofShape(time, "99-99-99")) return std::nullopt;
    // The date's own fields are left to the reader of camera dates; a time
    // out of range would roll over into another hour there.
    const auto twoDigits = [&](std::size_t at) { return (time[at] - '0') * 10 + (time[at + 1] - '0'); };
    if (twoDigits(0) > 23 || twoDigits(3) > 59 || twoDigits(6) > 59) return std::nullopt;
    return date.substr(0, 4) + ":" + date.substr(5, 2) + ":" + date.substr(8, 2) + " " + time.substr(0, 2) + ":" +
           time.substr(3, 2) + ":" + time.substr(6, 2);
}

} // namespace tarnix
