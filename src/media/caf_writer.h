#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>

namespace tarnix {

// Writes one channel of 16-bit little-endian linear PCM as a CAF file, the
// form of the analysis audio that PCMAudio reads.
class CAFWriter {
public:
    // Creates (or truncates) the file; throws std::filesystem::filesystem_error.
    CAFWriter(const std::filesystem::path& file, double sampleRate);
    ~CAFWriter();
    CAFWriter(const CAFWriter&) = delete;
    CAFWriter& operator=(const CAFWriter&) = delete;

    void append(std::span<const std::int16_t> samples);
    // Writes the data size into the header and closes the file.
    void finish();

private:
    void write(const void* bytes, std::size_t count);

    std::filesystem::path file_;
    std::FILE* stream_ = nullptr;
    std::int64_t sampleCount_ = 0;
};

} // namespace tarnix
