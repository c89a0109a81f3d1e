/*
 * Checks the reading of a WAV file's bext chunk and what is made of it: a timecode from the sample
 * count and a date text from the origination fields. The first test builds whole files byte by
 * byte with the helpers, from leBytes up through riffChunk to waveFile, so that sizes can be made
 * to lie. The other two call the conversions directly with plain values. Each is a table of cases
 * in which an empty expectation means that the input must be refused.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

#include "media/broadcast_wave.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

// Writes the lowest byte first, as RIFF stores numbers: 602 in four bytes is 5A 02 00 00. Higher
// bytes that do not fit are dropped.
std::string leBytes(std::uint64_t value, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i) text += static_cast<char>((value >> (8 * i)) & 0xFF);
    return text;
}

// The size field counts the body without its pad byte: "abc" says 3 but takes 12 bytes with the
// header and the pad. A reader that steps by the size alone would land one byte short of the next
// chunk.
std::string riffChunk(const std::string& name, const std::string& body) {
    std::string text = name + leBytes(body.size(), 4) + body;
    if (body.size() % 2) text += '\0';
    return text;
}

// A bext body whose origination date, time and time reference are at their
// fixed places, cut to `size`.
std::string bextBody(std::uint64_t reference, std::size_t size = 602, const std::string& date = "2026-06-12",
                     const std::string& time = "09:30:05") {
    // The 320 leading bytes put the date at 320, the time at 330 and the reference at 338, so the
    // reference ends at 346. A date longer than 10 or a time longer than 8 characters would wrap
    // the padding length around.
    std::string body(320, ' ');
    body += date + std::string(10 - date.size(), '\0');
    body += time + std::string(8 - time.size(), '\0');
    body += leBytes(reference, 8);
    // Cuts or pads: 346 keeps the reference whole, 345 takes its last byte, and the default 602
    // adds NULs behind it.
    body.resize(size, '\0');
    return body;
}

std::string waveFile(const std::string& chunks, const std::string& magic = "RIFF") {
    // The outer size also counts the four letters "WAVE", hence the 4. Bytes appended to the
    // result afterwards are not in that size.
    return magic + leBytes(4 + chunks.size(), 4) + "WAVE" + chunks;
}

TEST(BroadcastWave, ExtensionOfHostileFiles) {
    const std::string format = riffChunk("fmt ", std::string(16, '\1'));
    const std::string data = riffChunk("data", std::string(7, '\0'));
    // 10:00:00 at 48 kHz needs the high word: 1728000000 fits in 32 bits,
    // five days of samples do not.
    const std::uint64_t large = 5ULL * 24 * 3600 * 48000;
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::uint64_t> expected;
    };
    // Each refused file breaks one thing. The oversized JUNK chunk has a sound bext behind it,
    // which must not be found, since stepping over 4 GB leads past the end of the file.
    const Case cases[] = {
        {"bext after fmt", waveFile(format + riffChunk("bext", bextBody(1728000000)) + data), 1728000000},
        {"both words", waveFile(riffChunk("bext", bextBody(large))), large},
        {"after an odd chunk's pad byte", waveFile(riffChunk("JUNK", "abc") + riffChunk("bext", bextBody(7))), 7},
        {"RF64", waveFile(riffChunk("bext", bextBody(9)), "RF64"), 9},
        {"just long enough", waveFile(riffChunk("bext", bextBody(11, 346))), 11},
        {"dates of NULs", waveFile(riffChunk("bext", bextBody(13, 602, "", ""))), 13},
        {"bext shorter than the time reference", waveFile(riffChunk("bext", bextBody(11, 345)) + data), std::nullopt},
        {"bext claiming more than the file holds", waveFile(format).append("bext").append(leBytes(602, 4)),
         std::nullopt},
        {"no bext", waveFile(format + data), std::nullopt},
        {"not a WAVE file", "RIFF" + leBytes(4, 4) + "AVI " + riffChunk("bext", bextBody(3)), std::nullopt},
        {"a chunk claiming 4 GB", waveFile("JUNK" + leBytes(0xFFFFFFFF, 4) + riffChunk("bext", bextBody(5))),
         std::nullopt},
        {"a header cut short", "RIFF", std::nullopt},
        {"empty", "", std::nullopt},
    };
    const testing::TempDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder / "take.wav";
        // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
        // before they are read back. Truncating matters because all cases share one file name, and
        // a shorter case would otherwise keep the tail of a longer one.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        const std::optional<BroadcastExtension> extension = broadcastExtension(file);
        ASSERT_EQ(extension.has_value(), c.expected.has_value());
        if (!extension) continue;
        EXPECT_EQ(extension->timeReference, *c.expected);
        // The reference 13 marks the case whose date and time are NULs, so no other case may use
        // that number. Fields of NULs read as empty strings, and the reference beside them still
        // counts.
        const bool dated = c.expected != 13u;
        EXPECT_EQ(extension->originationDate, dated ? "2026-06-12" : "");
        EXPECT_EQ(extension->originationTime, dated ? "09:30:05" : "");
    }
}

// The start is kept to the sample; labels count at 25 frames a second.
TEST(BroadcastWave, RecorderTimecodeFromSamples) {
    struct Case {
        std::uint64_t samples;
        std::int64_t sampleRate;
        std::optional<std::string> label;
    };
    // At 48 kHz a frame of 1/25 second is 1920 samples, so 1919 extra samples stay in frame 0 and
    // 1920 reach frame 1; labels round down. A day is 86400 times the rate: the last sample before
    // it is accepted, the day itself refused. The cases at the largest 32-bit rate and the largest
    // counts test the limits of the arithmetic.
    const Case cases[] = {
        {1728000000, 48000, "10:00:00:00"},
        {1728024000, 48000, "10:00:00:12"}, // 10:00:00.5 lies in frame 12.5
        {1728000000 + 1919, 48000, "10:00:00:00"}, // inside the first frame
        {1728000000 + 1920, 48000, "10:00:00:01"},
        {1587600000, 44100, "10:00:00:00"},
        {1, 48000, "00:00:00:00"},
        {0, 48000, std::nullopt}, // no clock was set
        {24ULL * 3600 * 48000 - 1, 48000, "23:59:59:24"},
        {24ULL * 3600 * 48000, 48000, std::nullopt}, // midnight is the next day's
        {std::numeric_limits<std::uint64_t>::max(), 48000, std::nullopt},
        {24ULL * 3600 * std::numeric_limits<std::int32_t>::max() - 1, std::numeric_limits<std::int32_t>::max(),
         "23:59:59:24"},
        {std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::int32_t>::max(), std::nullopt},
        {1000, 1000, std::nullopt}, // a frame rate, not a sample rate
        {1728000000, 0, std::nullopt},
        {1728000000, -48000, std::nullopt},
        {1728000000, std::numeric_limits<std::int64_t>::max(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.samples) + " at " + std::to_string(c.sampleRate));
        const std::optional<SourceTimecode> timecode = recorderTimecode(c.samples, c.sampleRate);
        ASSERT_EQ(timecode.has_value(), c.label.has_value());
        if (!timecode) continue;
        EXPECT_EQ(timecode->description(), *c.label);
        // The timecode must keep the raw sample count over the sample rate, not the rounded frame
        // of its label: 1728024000 stays as it is though its label says frame 12. The cast cannot
        // overflow, because counts of a day or more were refused above.
        EXPECT_EQ(*timecode, SourceTimecode(static_cast<std::int64_t>(c.samples), c.sampleRate, 1, false,
                                            SourceTimecode::Origin::container));
        EXPECT_TRUE(timecode->countsSamples());
    }
}

TEST(BroadcastWave, OriginationDateTimeAsACameraWritesIt) {
    struct Case {
        const char* date;
        const char* time;
        std::optional<std::string> expected;
    };
    // The result always uses colons, whatever separators came in. Fields that are empty, blank or
    // a character short are refused, as are an hour of 24 and a minute or second of 60. A letter
    // is no separator, and a sign is no digit, though a lenient number parser would take "+026".
    const Case cases[] = {
        {"2026-06-12", "09:30:05", "2026:06:12 09:30:05"},
        {"2026_06_12", "09-30-05", "2026:06:12 09:30:05"}, // any separator the format allows
        {"2026/06/12", "23:59:59", "2026:06:12 23:59:59"},
        {"", "09:30:05", std::nullopt},
        {"2026-06-12", "", std::nullopt},
        {"          ", "        ", std::nullopt},
        {"2026-06-1", "09:30:05", std::nullopt},
        {"2026-06-12", "24:00:00", std::nullopt},
        {"2026-06-12", "09:60:00", std::nullopt},
        {"2026-06-12", "09:30:60", std::nullopt},
        {"2026x06x12", "09:30:05", std::nullopt},
        {"+026-06-12", "09:30:05", std::nullopt},
    };
    // The sample count is the same 1 throughout, so only the two texts decide the outcome.
    for (const Case& c : cases)
        EXPECT_EQ(originationDateTime({c.date, c.time, 1}), c.expected) << c.date << " " << c.time;
}

} // namespace
} // namespace tarnix
