/*
 * Streams samples to disk behind a header whose data size is at first a placeholder. The
 * constructor writes that header, append() adds samples and keeps the count, and finish() seeks
 * back to put in the size worked out from the count. finish() must come last, since it gives up
 * the stream.
 */
#include "media/caf_writer.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

namespace tarnix {

namespace {

// Emits the lowest size bytes, most significant first: value 1 with size 2 gives 00 01.
void putBigEndian(std::vector<std::uint8_t>& bytes, std::uint64_t value, int size) {
    for (int i = size - 1; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void putText(std::vector<std::uint8_t>& bytes, const char (&text)[5]) { bytes.insert(bytes.end(), text, text + 4); }

constexpr std::uint32_t littleEndianFlag = 2;
// After the file header, the "desc" chunk and the type of the "data" chunk.
constexpr long dataSizeOffset = 8 + 12 + 32 + 4;

} // namespace

CAFWriter::CAFWriter(const std::filesystem::path& file, double sampleRate)
    : file_(file), stream_(std::fopen(file.c_str(), "wb")) {
    if (!stream_)
        throw std::filesystem::filesystem_error("cannot create", file, std::error_code(errno, std::generic_category()));
    std::vector<std::uint8_t> header;
    putText(header, "caff");
    putBigEndian(header, 1, 2); // version
    putBigEndian(header, 0, 2); // flags
    putText(header, "desc");
    putBigEndian(header, 32, 8);
    // The double's bit pattern goes out as an integer, so that it gets the same byte order as the
    // other header fields.
    putBigEndian(header, std::bit_cast<std::uint64_t>(sampleRate), 8);
    putText(header, "lpcm");
    putBigEndian(header, littleEndianFlag, 4);
    putBigEndian(header, 2, 4); // bytes per packet
    putBigEndian(header, 1, 4); // frames per packet
    putBigEndian(header, 1, 4); // channels
    putBigEndian(header, 16, 4); // bits
    putText(header, "data");
    putBigEndian(header, 4, 8); // the edit count alone until finish()
    putBigEndian(header, 0, 4); // edit count
    write(header.data(), header.size());
}

CAFWriter::~CAFWriter() {
    // The stream is still open here only when finish() did not get as far as closing it; the size
    // in the header is not updated on this path.
    if (stream_) std::fclose(stream_);
}

void CAFWriter::write(const void* bytes, std::size_t count) {
    if (std::fwrite(bytes, 1, count, stream_) != count)
        throw std::filesystem::filesystem_error("cannot write", file_, std::error_code(errno, std::generic_category()));
}

void CAFWriter::append(std::span<const std::int16_t> samples) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(samples.size() * 2);
    for (std::int16_t sample : samples) {
        // Made unsigned before the shift so that the bytes are plain two's complement: -2 becomes
        // 0xFFFE and is written FE FF.
        const auto value = static_cast<std::uint16_t>(sample);
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    write(bytes.data(), bytes.size());
    sampleCount_ += static_cast<std::int64_t>(samples.size());
}

void CAFWriter::finish() {
    std::vector<std::uint8_t> size;
    // The 4 is the edit count, which belongs to the chunk's data: 1000 samples give 4 + 2000 =
    // 2004.
    putBigEndian(size, static_cast<std::uint64_t>(4 + sampleCount_ * 2), 8);
    if (std::fseek(stream_, dataSizeOffset, SEEK_SET) != 0)
        throw std::filesystem::filesystem_error("cannot write", file_, std::error_code(errno, std::generic_category()));
    write(size.data(), size.size());
    // Cleared before closing, so that the destructor does not close the stream again when the
    // check below throws.
    std::FILE* stream = std::exchange(stream_, nullptr);
    if (std::fclose(stream) != 0)
        throw std::filesystem::filesystem_error("cannot write", file_, std::error_code(errno, std::generic_category()));
}

} // namespace tarnix
