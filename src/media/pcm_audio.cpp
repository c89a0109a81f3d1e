#include "media/pcm_audio.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <system_error>

#include <sys/mman.h>

#include "domain/base/text.h"
#include "media/whole_file.h"

namespace tarnix {

namespace {

constexpr std::uint32_t fourCC(const char (&code)[5]) {
    return static_cast<std::uint32_t>(code[0]) << 24 | static_cast<std::uint32_t>(code[1]) << 16 |
           static_cast<std::uint32_t>(code[2]) << 8 | static_cast<std::uint32_t>(code[3]);
}

std::uint16_t bigEndian16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
std::uint16_t littleEndian16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[1] << 8 | p[0]); }

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
std::uint32_t littleEndian32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[2]) << 16 |
           static_cast<std::uint32_t>(p[1]) << 8 | p[0];
}

std::uint64_t bigEndian64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(bigEndian32(p)) << 32 | bigEndian32(p + 4);
}

// The fields of a "desc" chunk the reader uses.
struct Description {
    double sampleRate = 0;
    std::uint32_t formatID = 0;
    std::uint32_t flags = 0;
    std::uint32_t channels = 0;
    std::uint32_t bits = 0;

    bool isFloat() const { return (flags & 1) != 0; }
    bool isLittleEndian() const { return (flags & 2) != 0; }
};

constexpr std::size_t chunkHeaderSize = 12;
constexpr std::size_t descriptionSize = 32;
constexpr std::size_t editCountSize = 4;

// Unmaps a mapped file and closes its descriptor when the read ends.
struct MappedFile {
    void* address = MAP_FAILED;
    std::size_t size = 0;

    ~MappedFile() {
        if (address != MAP_FAILED) munmap(address, size);
    }
};

[[noreturn]] void throwFileError(const char* what, const std::filesystem::path& file) {
    throw std::filesystem::filesystem_error(what, file, std::error_code(errno, std::generic_category()));
}

// The sample index of a time, truncated toward zero and limited to [0, count];
// a time that is not a number gives 0.
std::size_t sampleIndex(double seconds, std::int64_t rate, std::size_t count) {
    const double index = std::trunc(seconds * static_cast<double>(rate));
    if (!(index > 0)) return 0;
    if (index >= static_cast<double>(count)) return count;
    return static_cast<std::size_t>(index);
}

} // namespace

PCMAudio PCMAudio::parse(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    const std::size_t size = bytes.size();
    if (size < 8 || bigEndian32(p) != fourCC("caff")) throw ReadError::notCAF();

    Description description;
    std::optional<std::pair<std::size_t, std::size_t>> data; // sample bytes [first, end)
    std::size_t offset = 8;
    while (size - offset >= chunkHeaderSize) {
        const std::uint32_t type = bigEndian32(p + offset);
        const auto chunkSize = static_cast<std::int64_t>(bigEndian64(p + offset + 4));
        const std::size_t body = offset + chunkHeaderSize;
        const std::size_t left = size - body;
        if (type == fourCC("desc")) {
            // A description that does not hold all its fields inside both the
            // chunk and the file would be read from the bytes that follow it.
            if (chunkSize < static_cast<std::int64_t>(descriptionSize) || left < descriptionSize)
                throw ReadError::unsupported("short desc chunk");
            description.sampleRate = std::bit_cast<double>(bigEndian64(p + body));
            description.formatID = bigEndian32(p + body + 8);
            description.flags = bigEndian32(p + body + 12);
            description.channels = bigEndian32(p + body + 24);
            description.bits = bigEndian32(p + body + 28);
        } else if (type == fourCC("data")) {
            // A data chunk that cannot hold its edit count holds no samples
            // either; it counts as no data chunk at all.
            if ((chunkSize >= 0 && chunkSize < static_cast<std::int64_t>(editCountSize)) || left < editCountSize) break;
            const bool toEndOfFile = chunkSize < 0 || static_cast<std::uint64_t>(chunkSize) > left;
            data =
                std::make_pair(body + editCountSize, toEndOfFile ? size : body + static_cast<std::size_t>(chunkSize));
            break;
        }
        // A negative size would walk backwards, and a size past the end
        // leaves no whole chunk after it.
        if (chunkSize < 0 || static_cast<std::uint64_t>(chunkSize) > left) break;
        offset = body + static_cast<std::size_t>(chunkSize);
    }

    if (description.formatID != fourCC("lpcm")) throw ReadError::unsupported("format is not lpcm");
    if (!data || !(description.sampleRate > 0) || description.channels == 0)
        throw ReadError::unsupported("no data chunk");
    const std::uint32_t bits = description.bits;
    if (bits < 8) throw ReadError::unsupported(format("%u bits", bits));
    // Half floats are not decoded; reading them as silence would pass for
    // audio, so they are refused like every other width.
    const bool decodable = bits == 32 || (bits == 16 && !description.isFloat());
    if (!decodable) throw ReadError::unsupported(format("%u-bit samples", bits));
    if (description.sampleRate >= 0x1p63) throw ReadError::unsupported("sample rate out of range");

    const std::uint64_t bytesPerFrame = static_cast<std::uint64_t>(bits / 8) * description.channels;
    const std::size_t frames = static_cast<std::size_t>((data->second - data->first) / bytesPerFrame);
    PCMAudio audio;
    audio.sampleRate = static_cast<std::int64_t>(description.sampleRate);
    audio.samples.resize(frames);
    const bool little = description.isLittleEndian();
    const std::uint8_t* frame = p + data->first;
    for (std::size_t i = 0; i < frames; ++i, frame += bytesPerFrame) {
        if (bits == 16) {
            const auto value = static_cast<std::int16_t>(little ? littleEndian16(frame) : bigEndian16(frame));
            audio.samples[i] = static_cast<float>(value) / 32768.0f;
        } else if (description.isFloat()) {
            audio.samples[i] = std::bit_cast<float>(little ? littleEndian32(frame) : bigEndian32(frame));
        } else {
            const auto value = static_cast<std::int32_t>(little ? littleEndian32(frame) : bigEndian32(frame));
            audio.samples[i] = static_cast<float>(value) / 2147483648.0f;
        }
    }
    return audio;
}

PCMAudio PCMAudio::read(const std::filesystem::path& file) {
    const OpenedFile opened(file);
    MappedFile mapped;
    mapped.size = static_cast<std::size_t>(opened.size());
    // An empty file cannot be mapped, and is no CAF file either.
    if (mapped.size == 0) return parse({});
    mapped.address = mmap(nullptr, mapped.size, PROT_READ, MAP_PRIVATE, opened.descriptor(), 0);
    if (mapped.address == MAP_FAILED) throwFileError("cannot map audio file", file);
    return parse({static_cast<const std::uint8_t*>(mapped.address), mapped.size});
}

double PCMAudio::duration() const {
    const double rate = sampleRate < 1 ? 1 : static_cast<double>(sampleRate);
    return static_cast<double>(samples.size()) / rate;
}

std::vector<double> PCMAudio::levels(const std::vector<TimeRange>& ranges) const {
    std::vector<double> out;
    out.reserve(ranges.size());
    for (const TimeRange& range : ranges) {
        const std::size_t first = sampleIndex(range.start, sampleRate, samples.size());
        const std::size_t end = sampleIndex(range.end, sampleRate, samples.size());
        double level = -100;
        if (first < end) {
            double sum = 0;
            for (std::size_t i = first; i < end; ++i) {
                const double sample = samples[i];
                sum += sample * sample;
            }
            const double meanSquare = sum / static_cast<double>(end - first);
            if (meanSquare > 0) level = 20 * std::log10(std::sqrt(meanSquare));
        }
        out.push_back(level);
    }
    return out;
}

} // namespace tarnix
