/*
 * Makes small clips with the ffmpeg command in a temporary directory, passes them through
 * FFmpegMediaSource, and checks what comes back: probe results, sampled pictures, data ends,
 * extracted audio and errors. Expected values are either worked out by hand or taken from the
 * ffprobe and ffmpeg commands, which serve as an independent reference. For sampling, packetTable
 * lists the pictures, expectedTimes applies the selection rule to that list, and
 * expectDecodedAsTheCommand compares pixels with a full decode. Each test owns its TempDir, so
 * tests share nothing but the two argument strings below. The commands must be on the path, and
 * the FIFO and pipe calls need a POSIX system.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <future>
#include <latch>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "media/composite_media_source.h"
#include "media/media_error.h"
#include "media/pcm_audio.h"
#include "media/sample_choice.h"
#include "media/whole_file.h"
#include "media_fixture.h"
#include "platform/ffmpeg_media_source.h"
#include "platform/still_image_media_source.h"
#include "support/temp_dir.h"
#include "support/utc_times.h"

namespace tarnix {
namespace {

using testing::makeMedia;
using testing::TempDir;

// An endless source with pictures at n/25 s, 0.04 s apart, so every user must bound it with -t or
// -frames:v. The trailing space lets further arguments be appended directly.
const std::string tinyVideo = "-f lavfi -i testsrc=s=64x36:r=25 ";
// One second of sound. The -ac 2 is an output option here, so this string must come after the last
// input: another -i behind it would take the option for itself.
const std::string stereo = "-f lavfi -i sine=f=440:r=48000:d=1 -ac 2 ";

// Collects the times of the delivered pictures in the order of delivery, and checks on the way
// that the longer side of each picture stays within maxSize.
std::vector<double> frameTimes(const FFmpegMediaSource& source, const std::filesystem::path& file,
                               const std::vector<double>& times, double tolerance, std::int64_t maxSize = 720) {
    std::vector<double> delivered;
    source.frames(file, times, maxSize, tolerance, [&](const SampledFrame& frame) {
        EXPECT_LE(std::max(frame.image.width(), frame.image.height()), maxSize);
        delivered.push_back(frame.time);
        // True asks for the next picture; false would end the read early.
        return true;
    });
    return delivered;
}

TEST(FFmpegMediaSource, ProbesDisplayedSizeRateAndAudio) {
    TempDir dir;
    const FFmpegMediaSource source;
    // The encoder drops a rotation tag; a copy keeps it.
    const auto full = makeMedia(dir / "full.mov", "-f lavfi -i color=c=red:s=1920x1080:r=25 -frames:v 2 -c:v libx264 "
                                                  "-preset ultrafast");
    struct Case {
        std::string arguments;
        std::int64_t width, height;
        double fps;
        bool hasAudio;
    };
    // A quarter turn swaps the sides, 1920x1080 becoming 1080x1920, while a half turn leaves them.
    // The odd rate is 29.97 rounded to a 32-bit float. It is compared exactly, so a probe that
    // kept the rate in double precision throughout would fail here.
    const Case cases[] = {
        {"-i '" + full.string() + "' -c copy -metadata:s:v rotate=90", 1080, 1920, 25, false},
        {"-i '" + full.string() + "' -c copy -metadata:s:v rotate=180", 1920, 1080, 25, false},
        {"-f lavfi -i testsrc=s=64x36:r=29.97 -frames:v 3 -c:v prores_ks", 64, 36, 29.969999313354492, false},
        {tinyVideo + stereo + "-t 1 -c:v libx264 -preset ultrafast -c:a aac", 64, 36, 25, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives every case a file of its own, clip0.mov, clip1.mov and so on.
        const auto file = makeMedia(dir / ("clip" + std::to_string(n++) + ".mov"), c.arguments);
        const ClipProbe probe = source.probe(file);
        EXPECT_EQ(probe.kind, MediaKind::video) << c.arguments;
        EXPECT_EQ(probe.width, c.width) << c.arguments;
        EXPECT_EQ(probe.height, c.height) << c.arguments;
        EXPECT_EQ(probe.fps, c.fps) << c.arguments;
        EXPECT_EQ(probe.hasAudio, c.hasAudio) << c.arguments;
        EXPECT_GT(probe.duration, 0);
    }
    // The mp4 extension stands for video elsewhere in these tests, so the audio kind here must
    // come from the streams inside the file and not from its name.
    const ClipProbe audio = source.probe(makeMedia(dir / "sound.mp4", stereo + "-c:a aac"));
    EXPECT_EQ(audio.kind, MediaKind::audio);
    EXPECT_EQ(audio.fps, 0);
    EXPECT_EQ(audio.width, 0);
    EXPECT_TRUE(audio.hasAudio);
    EXPECT_NEAR(audio.duration, 1, 0.1);
}

// Reads four bytes, most significant first: 00 00 32 00 gives 12800. The caller must make sure
// that at + 3 is still inside the string. Without the cast to an unsigned byte, a char of 0x80 or
// more could be sign-extended and spoil the higher bits.
std::uint32_t bigEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// The reverse of bigEndian32: 512 is written as 00 00 02 00. It overwrites in place, so the file
// keeps its length and the offsets stored elsewhere in it stay true.
void putBigEndian32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// A copy of a QuickTime file with a timecode track (as the ffmpeg command
// writes it: one 4-byte sample right after the mdat header) whose sample
// description is rewritten: its rate, and for 'tc64' its type and a sample
// widened to 8 bytes by taking in the 4 before it ("mdat").
std::filesystem::path rewrittenTimecode(const std::filesystem::path& from, const std::filesystem::path& to, bool tc64,
                                        std::uint32_t timescale, std::uint32_t frameDuration) {
    std::string bytes = readWholeFile(from);
    // Each track has its own sample description box. Counted from the letters "stsd" come 4 bytes
    // of version and flags, 4 of entry count and 4 of entry size, which puts the format code at
    // 16. The loop moves on until that code is the timecode one. In the same entry, the timescale
    // lies at 36 and the frame duration at 40.
    std::size_t entry = bytes.find("stsd");
    while (entry != std::string::npos && bytes.compare(entry + 16, 4, "tmcd") != 0)
        entry = bytes.find("stsd", entry + 4);
    EXPECT_NE(entry, std::string::npos);
    putBigEndian32(bytes, entry + 36, timescale);
    putBigEndian32(bytes, entry + 40, frameDuration);
    if (tc64) {
        bytes.replace(entry + 16, 4, "tc64");
        // Both tables are searched for from the description onwards, so that they belong to the
        // timecode track and not to a track before it. The common sample size lies 8 bytes after
        // "stsz", the first chunk offset 12 bytes after "stco".
        const std::size_t sizes = bytes.find("stsz", entry), offsets = bytes.find("stco", entry);
        putBigEndian32(bytes, sizes + 8, 8);
        // Moving the start back by 4 keeps the old sample as the low half of the new one and makes
        // the "mdat" letters its high half.
        putBigEndian32(bytes, offsets + 12, bigEndian32(bytes, offsets + 12) - 4);
    }
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the caller gets the path to open.
    std::ofstream(to, std::ios::binary) << bytes;
    return to;
}

TEST(FFmpegMediaSource, ReadsTheTimecodeTrack) {
    TempDir dir;
    const FFmpegMediaSource source;
    const auto drop = source.probe(makeMedia(dir / "drop.mov", "-f lavfi -i testsrc=s=64x36:r=30000/1001 "
                                                               "-frames:v 3 -c:v prores_ks -timecode '01:00:00;02'"));
    ASSERT_TRUE(drop.timecode);
    EXPECT_EQ(drop.timecode->rateNum, 30000);
    EXPECT_EQ(drop.timecode->rateDen, 1001);
    EXPECT_TRUE(drop.timecode->dropFrame);
    // Drop-frame counting skips two numbers in every minute but each tenth. In the first hour that
    // is 54 minutes, so 01:00:00;02 is frame 108000 - 108 + 2 = 107894.
    EXPECT_EQ(drop.timecode->startFrame, SourceTimecode::frame(1, 0, 0, 2, 30, true));
    EXPECT_EQ(drop.timecode->origin, SourceTimecode::Origin::container);
    EXPECT_TRUE(drop.timecodeRead());

    const auto pal =
        source.probe(makeMedia(dir / "pal.mov", tinyVideo + "-frames:v 3 -c:v prores_ks -timecode 10:00:00:05"));
    ASSERT_TRUE(pal.timecode);
    EXPECT_EQ(pal.timecode->rateNum, 25);
    EXPECT_EQ(pal.timecode->rateDen, 1);
    EXPECT_FALSE(pal.timecode->dropFrame);
    // 10:00:00:05 at 25 frames a second is frame 900005.
    EXPECT_EQ(pal.timecode->startFrame, 10 * 3600 * 25 + 5);

    const auto none = source.probe(makeMedia(dir / "none.mov", tinyVideo + "-frames:v 3 -c:v prores_ks"));
    // A file with no timecode at all must not be reported as one whose timecode was withheld.
    EXPECT_FALSE(none.timecode);
    EXPECT_FALSE(none.timecodeWithheld);

    // 25 frames a second as the ffmpeg command writes it.
    const auto wide = source.probe(rewrittenTimecode(dir / "pal.mov", dir / "wide.mov", true, 12800, 512));
    ASSERT_TRUE(wide.timecode);
    // The high 32 bits are the letters "mdat" and the low ones the original 900005, so a reader
    // that took just 32 bits of the sample would fail. The rate comes from 12800 / 512 = 25.
    EXPECT_EQ(wide.timecode->startFrame, std::int64_t{0x6D646174} << 32 | (10 * 3600 * 25 + 5));
    EXPECT_EQ(wide.timecode->rateNum, 25);
    EXPECT_EQ(wide.timecode->rateDen, 1);
    // No camera runs at 4294967295 frames a second.
    EXPECT_FALSE(source.probe(rewrittenTimecode(dir / "pal.mov", dir / "absurd.mov", false, 0xFFFFFFFF, 1)).timecode);
}

// A sound recorder's Broadcast WAV carries the time of its first sample as
// samples since midnight, kept to the sample, and the date and time it was
// made by the recorder's clock. Each file says its own channels.
TEST(FFmpegMediaSource, ReadsARecordersTimeReferenceDateAndChannels) {
    TempDir dir;
    const FFmpegMediaSource source;
    // An empty samples field means that no timecode is expected; sampleRate is then 0 and not
    // looked at.
    struct Case {
        const char* file;
        std::string arguments;
        std::optional<std::int64_t> samples;
        std::int64_t sampleRate;
        std::optional<Date> recordedAt;
        std::int64_t channels;
    };
    const std::string dated = " -metadata origination_date=2026-06-12 -metadata origination_time=09:30:05";
    // 1728000000 samples at 48000 a second are 36000 s, that is 10:00:00, and 1600830000 at 44100
    // are 36300 s, 10:05:00. The reference of half.wav falls on 36000.5 s, which rounding to whole
    // seconds would lose. In baddate.wav the 30th of February gives no date but leaves the time
    // reference usable. In unset.wav the chunk is asked for without a time, and no timecode is
    // expected.
    const Case cases[] = {
        {"T001.wav", "-f lavfi -i sine=r=48000:d=1 -ac 1 -write_bext 1 -metadata time_reference=1728000000" + dated,
         1728000000, 48000, testing::localTime(2026, 6, 12, 9, 30, 5), 1},
        {"T002.wav", "-f lavfi -i sine=r=44100:d=1 -ac 2 -write_bext 1 -metadata time_reference=1600830000", 1600830000,
         44100, std::nullopt, 2},
        {"half.wav",
         "-f lavfi -i sine=r=48000:d=1 -ac 8 -write_bext 1 -rf64 always -metadata time_reference=1728024000" + dated,
         1728024000, 48000, testing::localTime(2026, 6, 12, 9, 30, 5), 8},
        {"baddate.wav",
         "-f lavfi -i sine=r=48000:d=1 -ac 1 -write_bext 1 -metadata time_reference=1728000000 "
         "-metadata origination_date=2026-02-30 -metadata origination_time=09:30:05",
         1728000000, 48000, std::nullopt, 1},
        {"unset.wav", "-f lavfi -i sine=r=48000:d=1 -ac 1 -write_bext 1", std::nullopt, 0, std::nullopt, 1},
        {"plain.wav", stereo, std::nullopt, 0, std::nullopt, 2},
        {"voice.mp3", "-f lavfi -i sine=r=44100:d=1 -ac 1", std::nullopt, 0, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::filesystem::path file = makeMedia(dir / c.file, c.arguments);
        const ClipProbe probe = source.probe(file);
        EXPECT_EQ(probe.kind, MediaKind::audio);
        // This must be an ASSERT: the comparison below dereferences c.samples whenever the probe
        // has a timecode. The rate of that timecode is the sample rate over 1, so one of its
        // frames is one sample.
        ASSERT_EQ(probe.timecode.has_value(), c.samples.has_value());
        if (probe.timecode) {
            EXPECT_EQ(*probe.timecode,
                      SourceTimecode(*c.samples, c.sampleRate, 1, false, SourceTimecode::Origin::container));
        }
        EXPECT_EQ(probe.recordedAt, c.recordedAt);
        EXPECT_EQ(source.audioChannels(file), c.channels);
    }
    // A file without sound answers with no value rather than with zero channels.
    EXPECT_EQ(source.audioChannels(makeMedia(dir / "mute.mov", tinyVideo + "-frames:v 3 -c:v prores_ks")),
              std::nullopt);
}

TEST(FFmpegMediaSource, ReadsTheRecordingDate) {
    TempDir dir;
    const FFmpegMediaSource source;
    struct Case {
        const char* date;
        std::optional<Date> recordedAt;
    };
    // The offset counts: 16:03:07 at +0200 is 14:03:07 UTC, which is 1714572187 seconds after 1970
    // began. A thirteenth month must give no date instead of running over into the next year.
    const Case cases[] = {
        {"2024-05-01T16:03:07+0200", Date{1714572187}},
        // Once read as 2025-01-01.
        {"2024-13-01T16:03:07+0200", std::nullopt},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The mov writer stores a free-form key such as this creation date only when
        // use_metadata_tags is set; without the flag the probe would find nothing to read.
        const auto file = makeMedia(dir / ("dated" + std::to_string(n++) + ".mov"),
                                    tinyVideo +
                                        "-frames:v 2 -c:v prores_ks -movflags use_metadata_tags "
                                        "-metadata com.apple.quicktime.creationdate=" +
                                        c.date);
        EXPECT_EQ(source.probe(file).recordedAt, c.recordedAt) << c.date;
    }
}

TEST(FFmpegMediaSource, RefusesFilesThatPointElsewhere) {
    TempDir dir;
    const auto other = makeMedia(dir / "other.ts", tinyVideo + "-frames:v 3");
    const auto playlist = dir / "playlist.mov";
    // A playlist in text under a .mov name. The stream it names exists beside it and can be
    // played, so the refusal below cannot come from a missing target.
    std::ofstream(playlist) << "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nother.ts\n#EXT-X-ENDLIST\n";
    const FFmpegMediaSource source;
    try {
        source.probe(playlist);
        FAIL();
    } catch (const MediaError& error) {
        EXPECT_EQ(error.kind(), MediaError::Kind::unsupported);
        // The message carries the file name without its directory.
        EXPECT_STREQ(error.what(), "Unsupported file: playlist.mov");
    }
    // A file that does not exist is reported through the same error type.
    EXPECT_THROW(source.probe(dir / "missing.mov"), MediaError);
}

// The sources as the application composes them: every extension, in either
// case, reaches the source that reads it, and nothing else is taken.
TEST(FFmpegMediaSource, EachExtensionReachesItsSource) {
    std::vector<std::unique_ptr<MediaSource>> sources;
    sources.push_back(std::make_unique<FFmpegMediaSource>());
    sources.push_back(std::make_unique<StillImageMediaSource>());
    const CompositeMediaSource composite(std::move(sources));
    struct Case {
        MediaKind kind;
        std::vector<std::string> extensions;
    };
    const Case cases[] = {
        {MediaKind::video, {"mp4", "mov", "m4v", "mxf", "mts", "m2ts", "avi"}},
        {MediaKind::audio, {"wav", "aif", "aiff", "caf", "mp3", "m4a", "aac", "flac", "wma", "ogg"}},
        {MediaKind::photo, {"jpg", "jpeg", "png", "heic", "heif", "tif", "tiff", "webp", "bmp", "dng", "cr2",
                            "cr3", "arw",  "nef", "nrw",  "raf",  "orf", "rw2",  "pef",  "srw", "erf", "3fr"}},
    };
    // Collected so that the comparison after the loop also catches an extension that a source
    // takes but the table above leaves out.
    std::set<std::string> every;
    for (const Case& c : cases)
        for (const std::string& extension : c.extensions) {
            std::string upper = extension;
            // toupper is undefined for negative values, hence the cast to unsigned char first.
            for (char& letter : upper) letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
            // No such file exists, so the kind has to be decided from the name alone.
            EXPECT_EQ(composite.kind("a/clip." + extension), c.kind) << extension;
            EXPECT_EQ(composite.kind("a/CLIP." + upper), c.kind) << upper;
            every.insert(extension);
        }
    EXPECT_EQ(composite.supportedExtensions(), every);
    // Near misses: heics begins like heic, and clip.mov.zip has a known extension in the middle,
    // but the last one decides. The loop records a failure and goes on, so that one wrong name
    // does not hide the others.
    for (const char* other : {"a/proxy.heics", "a/notes.txt", "a/film.mkv", "a/no-extension", "a/clip.mov.zip"}) {
        try {
            composite.probe(other);
            ADD_FAILURE() << other;
        } catch (const MediaError& error) {
            EXPECT_EQ(error.kind(), MediaError::Kind::unsupported) << other;
        }
    }
}

// Opening a FIFO blocks until a writer comes; the bound below only guards
// against that hang and times nothing.
TEST(FFmpegMediaSource, RefusesWhatIsNotARegularFile) {
    TempDir dir;
    const FFmpegMediaSource source;
    const auto fifo = dir / "x.mov";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.mov");
    const auto clip = makeMedia(dir / "clip.mov", tinyVideo + "-frames:v 3 -c:v prores_ks");
    ASSERT_EQ(mkfifo((dir / "clipM01.XML").c_str(), 0600), 0);
    // The calls run on a thread of their own so that the test can stop waiting for them. A blocked
    // open cannot be interrupted from here, and the future's destructor would wait for it as well,
    // which is why a timeout has to be followed by freeing the thread.
    auto answered = std::async(std::launch::async, [&] {
        for (const char* name : {"x.mov", "folder.mov"}) {
            try {
                source.probe(dir / name);
                ADD_FAILURE() << name;
            } catch (const MediaError& error) {
                EXPECT_EQ(error.what(), "Unreadable " + std::string(name) + ": not a regular file");
            }
            // Probing, sampling and audio extraction each open the file, so each has to refuse it.
            EXPECT_THROW(source.frames(dir / name, {0.25}, 64, 0.25, [](const SampledFrame&) { return true; }),
                         MediaError);
            EXPECT_THROW(source.extractAudio(dir / name, dir / "Audio" / "1.caf"), MediaError);
        }
        // A FIFO in the sidecar's place is a sidecar that cannot be read.
        EXPECT_FALSE(source.probe(clip).cameraModel);
    });
    if (answered.wait_for(std::chrono::seconds(60)) == std::future_status::timeout) {
        // With O_NONBLOCK, opening a FIFO for writing fails at once when nobody is reading, so the
        // loop below cannot hang itself. It repeats every 50 ms because the calls run one after
        // another and a later one may block in its turn.
        ADD_FAILURE() << "opening a FIFO hung";
        // A writer coming and going lets each waiting open through.
        while (answered.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout)
            for (const char* name : {"x.mov", "clipM01.XML"})
                if (const int writer = open((dir / name).c_str(), O_WRONLY | O_NONBLOCK); writer >= 0) close(writer);
    }
    // Rethrows whatever escaped from the thread, such as an error from the probe of the good clip,
    // which would otherwise go unseen.
    answered.get();
}

TEST(FFmpegMediaSource, ExtensionsAndKinds) {
    const FFmpegMediaSource source;
    // The 7 video and 10 audio extensions listed in the test above.
    EXPECT_EQ(source.supportedExtensions().size(), 17u);
    EXPECT_EQ(source.kind("a/CLIP.MOV"), MediaKind::video);
    EXPECT_EQ(source.kind("a/take.WAV"), MediaKind::audio);
    // On its own this source answers video even for a still's extension, so kind() cannot tell
    // whether it takes a file; supportedExtensions() does that.
    EXPECT_EQ(source.kind("a/still.jpg"), MediaKind::video);
}

TEST(FFmpegMediaSource, ChoosesRealPicturesNearTheTimes) {
    TempDir dir;
    const FFmpegMediaSource source;
    const auto intra = makeMedia(dir / "intra.mov", tinyVideo + "-t 3 -c:v prores_ks");
    // 0.5 s lies halfway between the pictures at 0.48 and 0.52, and the same holds for the other
    // two times. The earlier neighbour is expected in each case.
    const auto times = frameTimes(source, intra, {0.5, 1.5, 2.5}, 0.5);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(times[0], 0.48, 1e-9);
    EXPECT_NEAR(times[1], 1.48, 1e-9);
    EXPECT_NEAR(times[2], 2.48, 1e-9);

    // Key pictures every 12 frames: 0.9 is served by the key picture at 0.96.
    const auto gop = makeMedia(dir / "gop.mp4", tinyVideo + "-t 3 -c:v libx264 -preset ultrafast -g 12 -keyint_min 12 "
                                                            "-sc_threshold 0 -bf 2");
    // The pictures at 0.88 and 0.92 are nearer, but the key picture at 0.96 is within the
    // tolerance and is preferred.
    const auto key = frameTimes(source, gop, {0.9}, 0.5);
    ASSERT_EQ(key.size(), 1u);
    EXPECT_NEAR(key[0], 0.96, 1e-9);
    // One picture never answers two requests.
    EXPECT_EQ(frameTimes(source, gop, {1.0, 1.0}, 0.01).size(), 1u);
    // No times asked for means no picture delivered, and no error.
    EXPECT_TRUE(frameTimes(source, gop, {}, 0.5).empty());

    std::vector<double> grid;
    // Three seconds in steps of 0.5 give six requests, at the middle of each step: 0.25, 0.75 and
    // so on up to 2.75. A picture may lie up to half a step, 0.25 s, from its request.
    source.sampledFrames(gop, 3, 0.5, 32, 0, [&](const SampledFrame& frame) {
        EXPECT_LE(frame.image.width(), 32);
        grid.push_back(frame.time);
        return true;
    });
    ASSERT_EQ(grid.size(), 6u);
    for (std::size_t i = 0; i < grid.size(); ++i) EXPECT_NEAR(grid[i], 0.25 + 0.5 * static_cast<double>(i), 0.25);
    EXPECT_TRUE(std::is_sorted(grid.begin(), grid.end()));

    int delivered = 0;
    // The first call makes the counter 1, and 1 < 1 is false, so the read must end after one
    // picture although three were asked for.
    source.frames(gop, {0.5, 1.5, 2.5}, 64, 0.5, [&](const SampledFrame&) { return ++delivered < 1; });
    EXPECT_EQ(delivered, 1);
}

// Returns the standard output of a shell command. The bytes are appended by count and not as a C
// string, because raw pictures contain zeros. A command that exits with an error fails the test,
// but what it printed is still returned.
std::string commandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << command;
    return output;
}

// The samples of the first video track from a full read of its packets by
// the ffprobe command, on the clip's timeline, in presentation order.
std::vector<SampleChoice::Sample> packetTable(const std::filesystem::path& file) {
    std::istringstream lines(commandOutput("ffprobe -v error -select_streams v:0 -of default=nw=1 -show_entries "
                                           "stream=time_base:format=start_time:packet=pts,flags '" +
                                           file.string() + "'"));
    // ffprobe prints the packets before the stream and the format, so the time base and the start
    // are not known while the packets are read. Their times are therefore kept in ticks until
    // every line has been seen: with a base of 1/12800, tick 512 becomes 0.04 s.
    long num = 0, den = 1;
    double origin = 0;
    std::vector<std::pair<long long, std::string>> packets;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("time_base=")) std::sscanf(line.c_str(), "time_base=%ld/%ld", &num, &den);
        // Times are counted from the start of the file, so a stream that begins at 10 s still has
        // its first picture near 0. A negative start is not subtracted.
        if (line.starts_with("start_time=") && line != "start_time=N/A")
            origin = std::max(0.0, std::stod(line.substr(11)));
        // The pts line opens a packet and the flags line after it completes that packet.
        if (line.starts_with("pts=")) packets.emplace_back(std::stoll(line.substr(4)), "");
        if (line.starts_with("flags=") && !packets.empty()) packets.back().second = line.substr(6);
    }
    const double unit = static_cast<double>(num) / static_cast<double>(den);
    std::vector<SampleChoice::Sample> samples;
    // A packet flagged D is to be decoded but not shown, so it is no candidate. K marks a key
    // picture, which the choice may prefer.
    for (const auto& [pts, flags] : packets)
        if (flags.find('D') == std::string::npos)
            samples.push_back({static_cast<double>(pts) * unit - origin, flags.find('K') != std::string::npos});
    // Packets come in decoding order, which differs from presentation order as soon as there are
    // B-pictures.
    std::sort(samples.begin(), samples.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    return samples;
}

// What the choice gives for the times over the whole table.
std::vector<double> expectedTimes(const std::vector<SampleChoice::Sample>& table, const std::vector<double>& times,
                                  double tolerance) {
    std::vector<double> chosen;
    // The last picture chosen is handed to the next choice, so that one picture does not answer
    // twice. A request that finds nothing leaves it as it was.
    std::optional<double> previous;
    for (double time : times)
        if (const auto pick = SampleChoice::pickSample(table, previous, time, tolerance))
            chosen.push_back(*(previous = pick));
    return chosen;
}

// The picture's bytes against those of its picture in the ffmpeg command's
// whole decode (every picture in presentation order, as RGBA).
void expectDecodedAsTheCommand(const SampledFrame& frame, const std::vector<SampleChoice::Sample>& table,
                               const std::string& everything, const std::string& name) {
    // The position of a picture in the table is also its position in the raw decode. At 64x36 a
    // picture takes 64 * 36 * 4 = 9216 bytes, so the one at index 5 starts at byte 46080. The
    // times are compared exactly, so the table must arrive at the same double as the source does.
    const auto shown = std::find_if(table.begin(), table.end(), [&](const auto& s) { return s.time == frame.time; });
    const std::size_t size = frame.image.rgba().size();
    const std::size_t at = static_cast<std::size_t>(shown - table.begin()) * size;
    // Bytes are compared only where the decode holds that picture. A time that is not in the table
    // is left to the caller, which compares the delivered times.
    if (at + size > everything.size()) return;
    double difference = 0;
    // The bytes are widened to int before the subtraction, so a darker pixel does not wrap around.
    // The result is the mean difference per byte, on a scale of 0 to 255.
    for (std::size_t i = 0; i < size; ++i)
        difference += std::abs(frame.image.rgba()[i] - static_cast<std::uint8_t>(everything[at + i]));
    // The same decoder and conversion give the same bytes; a reference
    // skipped by mistake smears the picture.
    EXPECT_LT(difference / static_cast<double>(size), 0.1) << name << " at " << frame.time;
}

// Decoding only what the chosen pictures need, and jumping between windows,
// must choose exactly what the whole table gives and decode each chosen
// picture as a full decode by the ffmpeg command does, on one decoding
// thread as on several.
TEST(FFmpegMediaSource, SamplingChoosesAsTheWholeTableDoes) {
    TempDir dir;
    const FFmpegMediaSource sources[] = {FFmpegMediaSource(1), FFmpegMediaSource(4)};
    // Ends in the option that takes the x264 settings, so each use must append them directly.
    const std::string x264 = "-c:v libx264 -preset ultrafast -bf 3 -x264-params ";
    const auto phone = makeMedia(dir / "upright.mp4", tinyVideo + "-t 4 -c:v libx264 -preset ultrafast -bf 0 -g 30");
    struct Clip {
        const char* name;
        std::string arguments;
    };
    // Each clip strains another part of the sampling. closed.mp4 has B-pictures that others refer
    // to, and open.mov has groups whose pictures lean on the group before. variable.mp4 keeps 4
    // pictures of every 7, so gaps of 0.04 and 0.16 s alternate. long.mp4 has a key interval of
    // 250, more than its 100 pictures. phone.mov is turned, stream.ts starts 10 s late, and
    // intra.mov can be entered at any picture.
    const Clip clips[] = {
        {"closed.mp4", tinyVideo + "-t 4 " + x264 + "keyint=12:min-keyint=12:scenecut=0:b-pyramid=normal:ref=4"},
        {"open.mov", tinyVideo + "-t 4 " + x264 + "keyint=12:min-keyint=12:scenecut=0:open-gop=1"},
        {"variable.mp4", tinyVideo + "-t 4 -vf \"select='lt(mod(n,7),4)'\" -fps_mode vfr " + x264 + "keyint=10"},
        {"long.mp4", tinyVideo + "-t 4 " + x264 + "keyint=250:b-pyramid=none"},
        {"phone.mov", "-i '" + phone.string() + "' -c copy -metadata:s:v rotate=90"},
        {"stream.ts", tinyVideo + "-t 4 -output_ts_offset 10 " + x264 + "keyint=12"},
        {"intra.mov", tinyVideo + "-t 4 -c:v prores_ks"},
    };
    struct Request {
        std::vector<double> times;
        double tolerance;
    };
    std::vector<double> grid;
    for (double t = 0.25; t < 4; t += 0.5) grid.push_back(t);
    // The grid covers whole groups. 1.37 and 1.39 compete for neighbouring pictures under a narrow
    // tolerance. A tolerance of 1.0 leaves a wide choice of key pictures. The thrice repeated 0.1
    // must get different pictures or none, and 3.95 falls beside the last picture, at 3.96.
    const Request requests[] = {
        {grid, 0.25},
        {{0.33, 1.37, 1.39, 2.9, 3.5}, 0.05},
        {{1.0, 3.0}, 1.0},
        {{0.1, 0.1, 0.1, 3.95}, 0.1},
    };
    for (const Clip& clip : clips) {
        const auto file = makeMedia(dir / clip.name, clip.arguments);
        const auto table = packetTable(file);
        // With an empty table the expected times would be empty too, and a source that delivered
        // nothing would pass.
        ASSERT_FALSE(table.empty()) << clip.name;
        // Every picture in presentation order, as the ffmpeg command decodes
        // the whole clip and turns it upright.
        const std::string everything = commandOutput("ffmpeg -nostdin -loglevel error -i '" + file.string() +
                                                     "' -fps_mode passthrough -f rawvideo -pix_fmt rgba -");
        for (const FFmpegMediaSource& source : sources)
            for (const Request& request : requests) {
                std::vector<double> delivered;
                // 720 is above both sides of these clips, so the pictures need no shrinking and
                // can be compared byte for byte with the raw decode.
                source.frames(file, request.times, 720, request.tolerance, [&](const SampledFrame& frame) {
                    delivered.push_back(frame.time);
                    expectDecodedAsTheCommand(frame, table, everything, clip.name);
                    return true;
                });
                EXPECT_EQ(delivered, expectedTimes(table, request.times, request.tolerance))
                    << clip.name << ", tolerance " << request.tolerance;
            }
    }
}

// A decode opened beside another gets half the cores, and takes up all of
// them at its next group of pictures once the other has ended: a decoder
// started afresh there must go on with the same pictures.
TEST(FFmpegMediaSource, SamplingKeepsItsPicturesAsItsShareOfTheCoresChanges) {
    TempDir dir;
    // A group starts every 12 pictures, 0.48 s, so the 4 s hold several boundaries at which the
    // decoder may be started afresh.
    const auto file = makeMedia(dir / "groups.mp4", tinyVideo + "-t 4 -c:v libx264 -preset ultrafast -bf 3 -g 12");
    const auto table = packetTable(file);
    const std::string everything = commandOutput("ffmpeg -nostdin -loglevel error -i '" + file.string() +
                                                 "' -fps_mode passthrough -f rawvideo -pix_fmt rgba -");
    std::vector<double> grid;
    for (double t = 0.25; t < 4; t += 0.5) grid.push_back(t);
    const FFmpegMediaSource source;
    // otherOpen tells that the first read has reached its sink and so has its decoder open;
    // firstPicture keeps it there until the second read has delivered something. Both are declared
    // before the thread, so they outlive it: a jthread joins when it is destroyed.
    std::latch otherOpen(1), firstPicture(1);
    std::jthread other([&] {
        source.frames(file, {0.25}, 720, 0.25, [&](const SampledFrame&) {
            otherOpen.count_down();
            firstPicture.wait();
            return false;
        });
    });
    // The main read must not start earlier, or it might open alone and get all the cores from the
    // outset.
    otherOpen.wait();
    std::vector<double> delivered;
    source.frames(file, grid, 720, 0.25, [&](const SampledFrame& frame) {
        // Runs once, since the list is filled right after. Joining inside the sink makes sure that
        // the other read has ended before this one asks for its second picture, so the change of
        // share falls in the middle of the read.
        if (delivered.empty()) {
            firstPicture.count_down();
            other.join();
        }
        delivered.push_back(frame.time);
        expectDecodedAsTheCommand(frame, table, everything, "groups.mp4");
        return true;
    });
    // The change must alter neither which pictures are chosen nor, by the check in the sink, their
    // pixels.
    EXPECT_EQ(delivered, expectedTimes(table, grid, 0.25));
}

// A packet of the file as the ffprobe command reads it.
struct FilePacket {
    bool picture = false;
    double start = 0, end = 0; // on the clip's timeline
    // Offset of the packet's first byte in the file, and its length; their sum is the first byte
    // after it.
    std::int64_t position = 0, size = 0;
};

std::vector<FilePacket> filePackets(const std::filesystem::path& file) {
    std::istringstream lines(commandOutput("ffprobe -v error -of csv=p=0 -show_entries "
                                           "packet=codec_type,pts_time,duration_time,pos,size '" +
                                           file.string() + "'"));
    std::vector<FilePacket> packets;
    for (std::string line; std::getline(lines, line);) {
        char type[16] = {};
        double start = 0, length = 0;
        long long size = 0, position = 0;
        // ffprobe prints the fields in its own order, size before position, whatever order was
        // asked for. A line that lacks one of the five values, such as N/A for a time, is left
        // out.
        if (std::sscanf(line.c_str(), "%15[a-z],%lf,%lf,%lld,%lld", type, &start, &length, &size, &position) == 5)
            packets.push_back({std::string_view(type) == "video", start, start + length, position, size});
    }
    return packets;
}

// A read of the sampled frames that meets the end of the file says how far
// every track's data and the last whole picture reach, on the clip's
// timeline: a file cut short shows it in all its tracks, a screen
// recording's pictures stop while its sound goes on. A read that stops
// before the end says nothing.
TEST(FFmpegMediaSource, ReadsSayWhereTheFilesDataEnds) {
    TempDir dir;
    const FFmpegMediaSource source;
    // Six seconds of each, whatever the pictures' filter keeps.
    const std::string video = "-f lavfi -i testsrc=s=64x36:r=25:d=6 ";
    const std::string sound = "-f lavfi -i sine=d=6 -c:a aac ";
    // A key picture every 25 pictures puts one at exactly 2 s, where the file is cut further down.
    const std::string x264 = "-c:v libx264 -preset ultrafast -g 25 ";
    struct Case {
        const char* name;
        std::string arguments;
        DataEnd end;
    };
    // The expected ends are given as tracks, then pictures. In still.mp4 the last picture kept
    // starts at 1.96 and lasts 0.04 s, so the pictures end at 2 while the sound goes on to 6. A
    // single picture ends after its own 0.04 s. The 10 s offset must not show in the result.
    const Case cases[] = {
        // Its index first, as cameras write, so that a part of it opens.
        {"whole.mp4", video + sound + x264 + "-movflags +faststart", {6, 6}},
        {"still.mp4", video + sound + "-vf \"select='lt(t,2)'\" " + x264, {6, 2}},
        {"one picture.mp4", video + sound + "-vf \"select='eq(n,0)'\" -fps_mode vfr " + x264, {6, 0.04}},
        {"offset.ts", video + sound + "-output_ts_offset 10 " + x264, {6, 6}},
    };
    // Samples over the whole length that the file claims. In a file cut short, the later requests
    // lie beyond the data, so the read has to run into the end.
    const auto readToTheEnd = [&](const std::filesystem::path& file) {
        return source.sampledFrames(file, source.probe(file).duration, 0.5, 32, 0,
                                    [](const SampledFrame&) { return true; });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto end = readToTheEnd(makeMedia(dir / c.name, c.arguments));
        ASSERT_TRUE(end);
        // Sound comes in frames of 1024 samples, and a transport stream
        // starts its pictures a little after its sound.
        EXPECT_NEAR(end->tracks, c.end.tracks, 0.05);
        ASSERT_TRUE(end->pictures);
        EXPECT_NEAR(*end->pictures, *c.end.pictures, 0.05);
    }

    // Cut in the middle of the key picture at 2 s: the pictures end with the
    // one before it, long after the last sampled one (1.75 s), and every
    // track's data well before the 6 s the header claims.
    const auto whole = dir / "whole.mp4";
    const auto inWhole = filePackets(whole);
    const auto key = std::find_if(inWhole.begin(), inWhole.end(),
                                  [](const FilePacket& p) { return p.picture && std::abs(p.start - 2) < 1e-6; });
    ASSERT_NE(key, inWhole.end());
    // Halfway through the packet, so the key picture has begun but is not whole.
    const std::int64_t cutAt = key->position + key->size / 2;
    const auto cut = dir / "cut.mp4";
    {
        std::ifstream in(whole, std::ios::binary);
        std::string bytes(static_cast<std::size_t>(cutAt), '\0');
        in.read(bytes.data(), cutAt);
        std::ofstream(cut, std::ios::binary) << bytes;
    }
    // The index stands at the front and survives the cut, so the header still claims the full
    // length. If this did not hold, the checks below would prove nothing.
    ASSERT_EQ(source.probe(cut).duration, 6);
    // Two bounds for the tracks' end: the first counts packets that lie wholly before the cut, the
    // second also those with just their first part there. A reader may or may not count a packet
    // cut in two, and either answer lies between the bounds.
    double wholeTracks = 0, begunTracks = 0;
    for (const FilePacket& p : inWhole) {
        if (p.position + p.size <= cutAt) wholeTracks = std::max(wholeTracks, p.end);
        if (p.position < cutAt) begunTracks = std::max(begunTracks, p.end);
    }
    const auto end = readToTheEnd(cut);
    ASSERT_TRUE(end);
    ASSERT_TRUE(end->pictures);
    // The last whole picture starts at 1.96 and lasts 0.04 s.
    EXPECT_NEAR(*end->pictures, 2, 1e-6);
    EXPECT_GE(end->tracks, wholeTracks - 1e-6);
    EXPECT_LE(end->tracks, begunTracks + 1e-6);

    // A transport stream cut short claims no more than its data: its length
    // is read from its last timestamps.
    const auto stream = dir / "offset.ts";
    const auto cutStream = dir / "cut.ts";
    std::filesystem::copy_file(stream, cutStream);
    std::filesystem::resize_file(cutStream, std::filesystem::file_size(stream) / 2);
    const auto streamEnd = readToTheEnd(cutStream);
    ASSERT_TRUE(streamEnd);
    EXPECT_NEAR(streamEnd->tracks, source.probe(cutStream).duration, 0.1);
    // Half the bytes of a six-second stream hold about three seconds. A missing value counts as 0
    // and fails.
    EXPECT_GT(streamEnd->pictures.value_or(0), 2);

    const auto all = [](const SampledFrame&) { return true; };
    EXPECT_EQ(source.frames(whole, {0.5}, 32, 0.25, all), std::nullopt) << "every time answered";
    // 4.5 lies past the cut, so this read would have met the end of the data had the sink not
    // stopped it at its first picture.
    EXPECT_EQ(source.frames(cut, {0.5, 1.5, 4.5}, 32, 0.25, [](const SampledFrame&) { return false; }), std::nullopt)
        << "the sink said stop";
    EXPECT_EQ(source.frames(makeMedia(dir / "sound.m4a", sound), {0.5}, 32, 0.25, all), std::nullopt) << "no pictures";
}

TEST(FFmpegMediaSource, PicturesAreUprightAndFitted) {
    TempDir dir;
    const FFmpegMediaSource source;
    const auto plain =
        makeMedia(dir / "plain.mov", "-f lavfi -i testsrc=s=320x180:r=25 -t 1 -c:v libx264 -preset ultrafast");
    const auto file = makeMedia(dir / "turned.mov", "-i '" + plain.string() + "' -c copy -metadata:s:v rotate=90");
    // The turned clip shows 180x320. Fitting the longer side into 64 scales it by 0.2, which gives
    // 36x64.
    const Picture picture = source.picture(file, 0.5, 64, {});
    EXPECT_EQ(picture.width(), 36);
    EXPECT_EQ(picture.height(), 64);
    std::stop_source stop;
    // Stopped before the call, so the result does not depend on how quickly the picture is
    // decoded.
    stop.request_stop();
    EXPECT_THROW(source.picture(file, 0.5, 64, stop.get_token()), std::system_error);
}

TEST(FFmpegMediaSource, ExtractsAnalysisAudio) {
    TempDir dir;
    const FFmpegMediaSource source;
    const auto silent = makeMedia(dir / "silent.mov", tinyVideo + "-frames:v 3 -c:v prores_ks");
    // Without a sound track the answer is false and nothing is written; even the destination's
    // directory is not created.
    EXPECT_FALSE(source.extractAudio(silent, dir / "Audio" / "1.caf"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Audio"));

    const auto sound = makeMedia(dir / "sound.mov", tinyVideo + stereo + "-t 1 -c:v prores_ks -c:a pcm_s16le");
    const auto destination = dir / "Audio" / "2.caf";
    std::filesystem::create_directories(destination.parent_path());
    // An older result and a remnant of an unfinished run are both in the way. The extraction must
    // replace the one and leave no trace of the other.
    std::ofstream(destination) << "old";
    std::ofstream(dir / "Audio" / "2.partial.caf") << "left over";
    ASSERT_TRUE(source.extractAudio(sound, destination));
    const PCMAudio audio = PCMAudio::read(destination);
    EXPECT_EQ(audio.sampleRate, 16000);
    // One second at 16000 samples a second. The stereo source would give about 32000 values if its
    // channels were kept apart, so this also checks that they become one. The allowance of 400 is
    // 25 ms.
    EXPECT_NEAR(static_cast<double>(audio.samples.size()), 16000, 400);
    // Guards against a file of the right length that holds silence.
    EXPECT_GT(*std::max_element(audio.samples.begin(), audio.samples.end()), 0.05f);
    EXPECT_FALSE(std::filesystem::exists(dir / "Audio" / "2.partial.caf"));
}

} // namespace
} // namespace tarnix
