/*
 * Feeds PCMAudio with CAF files, one made by FFmpeg and the others assembled byte by byte, and
 * checks the samples or the exact error message. The builders nest: desc and data wrap their
 * fields with chunk, and caf puts the file header in front of the joined chunks. Because chunk can
 * declare a size that differs from its body, damaged files come from the same builders as good
 * ones. The last test needs no file and checks duration and loudness on samples set directly.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "media/pcm_audio.h"
#include "media/whole_file.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

// Highest byte first: bigEndian(0x4000, 2) is 40 00, where littleEndian gives 00 40. CAF headers
// are big-endian whatever the order of the samples.
std::string bigEndian(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

std::string littleEndian(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// A chunk as CAF lays it out; size defaults to the body's length.
std::string chunk(const std::string& type, const std::string& body, std::optional<std::int64_t> size = std::nullopt) {
    // An explicit size changes only the header field, never the bytes that follow. The size is
    // signed, so -1 is written as eight FF bytes.
    return type + bigEndian(static_cast<std::uint64_t>(size.value_or(static_cast<std::int64_t>(body.size()))), 8) +
           body;
}

std::string desc(double rate, std::uint32_t flags, std::uint32_t channels, std::uint32_t bits,
                 const std::string& format = "lpcm") {
    // The fields come to 32 bytes: rate as the bits of a double, format, flags, bytes per packet,
    // frames per packet, channels and bits per channel. Their order is the file layout and must
    // not change.
    return chunk("desc", bigEndian(std::bit_cast<std::uint64_t>(rate), 8) + format + bigEndian(flags, 4) +
                             bigEndian(bits / 8 * channels, 4) + bigEndian(1, 4) + bigEndian(channels, 4) +
                             bigEndian(bits, 4));
}

std::string data(const std::string& samples, std::optional<std::int64_t> size = std::nullopt) {
    // Four bytes of edit count precede the samples, and the default size includes them.
    return chunk("data", std::string(4, '\0') + samples, size);
}

std::string caf(const std::string& chunks) { return std::string("caff") + bigEndian(1, 2) + bigEndian(0, 2) + chunks; }

PCMAudio parse(const std::string& bytes) {
    // The parser gets a view of the string's bytes without a copy.
    return PCMAudio::parse({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// Bits of the desc flags. With neither set, samples are big-endian integers.
constexpr std::uint32_t floatFlag = 1, littleFlag = 2;

TEST(PCMAudio, ReadsAudioThatFFmpegExtracts) {
    testing::TempDir dir;
    const auto file = dir / "audio.caf";
    const auto raw = dir / "audio.raw";
    // The same decode twice: as extraction writes it, and as bare samples.
    const std::string output = " -ac 1 -ar 16000 -c:a pcm_s16le ";
    const std::string command = "ffmpeg -nostdin -loglevel error -f lavfi -i sine=frequency=440:duration=0.5" + output +
                                "'" + file.string() + "'" + output + "-f s16le '" + raw.string() + "'";
    // Needs an ffmpeg program on the path. Without both files there is nothing to compare, so the
    // test stops here.
    ASSERT_EQ(std::system(command.c_str()), 0);

    const PCMAudio audio = PCMAudio::read(file);
    const std::string expected = readWholeFile(raw);
    EXPECT_EQ(audio.sampleRate, 16000);
    // Also protects the loop, which indexes the raw bytes by the sample count. Half a second at
    // 16000 Hz should be 8000 samples, or 16000 bytes.
    ASSERT_EQ(audio.samples.size(), expected.size() / 2);
    for (std::size_t i = 0; i < audio.samples.size(); ++i) {
        // Low byte first. The casts to unsigned keep a byte such as 0x80 from being sign-extended
        // and overwriting the other half.
        const auto value = static_cast<std::int16_t>(static_cast<std::uint8_t>(expected[2 * i]) |
                                                     static_cast<std::uint8_t>(expected[2 * i + 1]) << 8);
        // Dividing a 16-bit value by a power of two is exact in float, so equality needs no
        // tolerance.
        ASSERT_EQ(audio.samples[i], static_cast<float>(value) / 32768.0f) << i;
    }
    EXPECT_DOUBLE_EQ(audio.duration(), 0.5);
}

TEST(PCMAudio, ReadsEachSampleLayout) {
    const std::string le16 = littleEndian(0x4000, 2) + littleEndian(0x8000, 2) + littleEndian(0xFFFF, 2);
    const std::string be16 = bigEndian(0x4000, 2) + bigEndian(0x8000, 2) + bigEndian(0xFFFF, 2);
    // 0x4000 is 16384 / 32768 = 0.5, 0x8000 is -32768 and gives -1, and 0xFFFF is -1 and gives -1
    // / 32768.
    const std::vector<float> le16Values{0.5f, -1.0f, -1.0f / 32768};
    struct Case {
        const char* name;
        std::string file;
        std::vector<float> samples;
    };
    // The 32-bit integers are scaled by 2^31, so 0xC0000000 gives -0.5. The chunk whose body
    // spells "data" would mislead a search for that word, so chunks must be stepped over by size.
    // A data size of -1, or one beyond the file, means reading up to the end. The replaced desc
    // declares 24 bits, which would be refused if it were judged before the data chunk is reached.
    const Case cases[] = {
        {"16-bit little-endian", caf(desc(16000, littleFlag, 1, 16) + data(le16)), le16Values},
        {"16-bit big-endian", caf(desc(16000, 0, 1, 16) + data(be16)), le16Values},
        {"32-bit integers",
         caf(desc(16000, 0, 1, 32) + data(bigEndian(0xC0000000, 4) + bigEndian(0x40000000, 4))),
         {-0.5f, 0.5f}},
        {"32-bit floats, little-endian",
         caf(desc(16000, floatFlag | littleFlag, 1, 32) + data(littleEndian(std::bit_cast<std::uint32_t>(0.25f), 4))),
         {0.25f}},
        {"32-bit floats, big-endian",
         caf(desc(16000, floatFlag, 1, 32) + data(bigEndian(std::bit_cast<std::uint32_t>(-0.75f), 4))),
         {-0.75f}},
        {"first of two channels",
         caf(desc(16000, 0, 2, 16) +
             data(bigEndian(0x4000, 2) + bigEndian(0x1234, 2) + bigEndian(0xC000, 2) + bigEndian(1, 2))),
         {0.5f, -0.5f}},
        {"other chunks skipped by size",
         caf(desc(16000, 0, 1, 16) + chunk("chan", std::string(12, '\x7f')) + chunk("free", "") +
             chunk("kuki", "data") + data(bigEndian(0x4000, 2))),
         {0.5f}},
        {"data to the end of the file", caf(desc(16000, 0, 1, 16) + data(be16, -1)), le16Values},
        {"data cut at the end of the file", caf(desc(16000, 0, 1, 16) + data(be16, 1000)), le16Values},
        {"trailing partial frame ignored", caf(desc(16000, 0, 1, 16) + data(be16 + "\x01")), le16Values},
        {"later desc replaces earlier", caf(desc(8000, 0, 1, 24) + desc(16000, 0, 1, 16) + data(be16)), le16Values},
        {"empty data chunk", caf(desc(16000, 0, 1, 16) + data("")), {}},
    };
    for (const Case& c : cases) {
        const PCMAudio audio = parse(c.file);
        EXPECT_EQ(audio.sampleRate, 16000) << c.name;
        EXPECT_EQ(audio.samples, c.samples) << c.name;
    }
    // A fractional rate is cut to a whole number, not rounded.
    EXPECT_EQ(parse(caf(desc(44100.9, 0, 1, 16) + data(""))).sampleRate, 44100);
}

TEST(PCMAudio, RefusesWhatItCannotRead) {
    const std::string samples = bigEndian(0x4000, 2);
    struct Case {
        const char* name;
        std::string file;
        const char* message;
    };
    // The desc in force when the data chunk is reached decides, so a desc that comes later counts
    // as no format. A zero, NaN or channel-less desc ends in the "no data chunk" message. In the
    // case with a 16-byte desc the file goes on long enough to fill 32 bytes, so the check has to
    // use the chunk's own size. An infinite rate is above zero but has no integer value, hence its
    // separate message.
    const Case cases[] = {
        {"7 bytes", std::string("caff\0\1\0", 7), "not a CAF file"},
        {"WAV", "RIFF" + littleEndian(36, 4) + "WAVEfmt " + std::string(24, '\0'), "not a CAF file"},
        {"24-bit integers", caf(desc(16000, 0, 1, 24) + data(std::string(6, '\1'))), "unsupported CAF: 24-bit samples"},
        {"64-bit floats", caf(desc(16000, floatFlag, 1, 64) + data(std::string(8, '\1'))),
         "unsupported CAF: 64-bit samples"},
        {"8-bit integers", caf(desc(16000, 0, 1, 8) + data("\1")), "unsupported CAF: 8-bit samples"},
        {"16-bit floats", caf(desc(16000, floatFlag, 1, 16) + data(samples)), "unsupported CAF: 16-bit samples"},
        {"4 bits", caf(desc(16000, 0, 1, 4) + data(samples)), "unsupported CAF: 4 bits"},
        {"AAC", caf(desc(16000, 0, 1, 16, "aac ") + data(samples)), "unsupported CAF: format is not lpcm"},
        {"no desc and no data", caf(""), "unsupported CAF: format is not lpcm"},
        {"desc after data", caf(data(samples) + desc(16000, 0, 1, 16)), "unsupported CAF: format is not lpcm"},
        {"no data", caf(desc(16000, 0, 1, 16)), "unsupported CAF: no data chunk"},
        {"rate 0", caf(desc(0, 0, 1, 16) + data(samples)), "unsupported CAF: no data chunk"},
        {"rate not a number", caf(desc(std::nan(""), 0, 1, 16) + data(samples)), "unsupported CAF: no data chunk"},
        {"no channels", caf(desc(16000, 0, 0, 16) + data(samples)), "unsupported CAF: no data chunk"},
        {"data without its edit count", caf(desc(16000, 0, 1, 16) + chunk("data", "\0\0", 2)),
         "unsupported CAF: no data chunk"},
        {"file ends inside the edit count", caf(desc(16000, 0, 1, 16) + chunk("data", "\0\0", -1)),
         "unsupported CAF: no data chunk"},
        // A negative size would send a naive walk back to this very chunk.
        {"chunk of size -12", caf(desc(16000, 0, 1, 16) + chunk("free", "", -12) + data(samples)),
         "unsupported CAF: no data chunk"},
        {"chunk past the end", caf(desc(16000, 0, 1, 16) + chunk("free", "", 1 << 30) + data(samples)),
         "unsupported CAF: no data chunk"},
        {"desc cut by the end of the file", caf(desc(16000, 0, 1, 16).substr(0, 30)),
         "unsupported CAF: short desc chunk"},
        {"desc smaller than its fields",
         caf(chunk("desc", std::string(16, '\0')) + data(samples + samples + samples + samples)),
         "unsupported CAF: short desc chunk"},
        {"infinite rate", caf(desc(INFINITY, 0, 1, 16) + data(samples)), "unsupported CAF: sample rate out of range"},
    };
    for (const Case& c : cases) {
        try {
            parse(c.file);
            // Reached only if parse returns, since a ReadError jumps to the handler.
            ADD_FAILURE() << c.name << " was read";
        } catch (const PCMAudio::ReadError& error) {
            EXPECT_STREQ(error.what(), c.message) << c.name;
        }
    }
}

TEST(PCMAudio, FileErrorsPassThrough) {
    testing::TempDir dir;
    // A missing file keeps the filesystem's own exception, while an empty one can be opened and
    // fails as CAF content.
    EXPECT_THROW(PCMAudio::read(dir / "missing.caf"), std::filesystem::filesystem_error);
    std::ofstream(dir / "empty.caf").close();
    EXPECT_THROW(PCMAudio::read(dir / "empty.caf"), PCMAudio::ReadError);
}

TEST(PCMAudio, DurationAndLevels) {
    EXPECT_DOUBLE_EQ((PCMAudio{16000, std::vector<float>(32000)}.duration()), 2.0);
    // A rate of 0 is treated as 1, which avoids dividing by zero.
    EXPECT_DOUBLE_EQ((PCMAudio{0, std::vector<float>(100)}.duration()), 100.0);

    // Four seconds at 10 samples a second: silence, full scale with alternating sign, a constant
    // 0.1, silence.
    PCMAudio audio{10, std::vector<float>(40, 0.0f)};
    for (std::size_t i = 10; i < 20; ++i) audio.samples[i] = i % 2 == 0 ? 1.0f : -1.0f;
    for (std::size_t i = 20; i < 30; ++i) audio.samples[i] = 0.1f;
    // Each range in seconds gives its RMS level in decibels, with -100 for silence. Ranges past
    // the end or reversed also give -100, and the two that reach outside the audio cover only
    // silent samples.
    const std::vector<double> levels =
        audio.levels({{0, 1}, {1, 2}, {2, 3}, {1, 3}, {5, 9}, {2, 1}, {-5, 0.5}, {3.5, 100}});
    // Widened from float, because 0.1f is not exactly 0.1 and the samples hold the float value.
    const double tenth = 0.1f;
    // The fourth range spans the loud and the quiet second: the mean square is (10 + 0.1) / 20 =
    // 0.505, about -2.97 dB. Averaging the two levels, 0 and -20, would wrongly give -10.
    const std::vector<double> expected{
        -100, 0, 20 * std::log10(tenth), 10 * std::log10((10 + 10 * tenth * tenth) / 20), -100, -100, -100, -100};
    ASSERT_EQ(levels.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(levels[i], expected[i], 1e-9) << i;
}

} // namespace
} // namespace tarnix
