/*
 * Feeds small XML documents to SonySidecar and checks the start timecode, camera name and creation
 * date it takes from them, then the search for a sidecar file next to a clip. The parsing tests
 * work on strings alone, one document for each table row, and an expected nullopt means that the
 * value is refused while parsing still returns a sidecar. The last two tests use real files in a
 * TempDir and build on what earlier steps left there, so the order of their writes and removals
 * matters.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include "media/sony_sidecar.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

// A sidecar shaped like the ones the cameras write, with the LTC table's
// attributes given as written (nullptr leaves one out).
std::string sidecarXML(const char* firstChange, const char* tcFps, const char* halfStep, const char* formatFps) {
    const auto attribute = [](const char* name, const char* value) {
        std::string text;
        if (value != nullptr) text.append(" ").append(name).append("=\"").append(value).append("\"");
        return text;
    };
    // The table ends with a change at frame 1200 whose value is all zeros, so a parser that took
    // the last change instead of the one at frame 0 would report a start of 0.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
           "<NonRealTimeMeta xmlns=\"urn:schemas-professionalDisc:nonRealTimeMeta:ver.2.00\">\n"
           "<LtcChangeTable" +
           attribute("tcFps", tcFps) + attribute("halfStep", halfStep) +
           ">\n"
           "<LtcChange frameCount=\"0\"" +
           attribute("value", firstChange) +
           " status=\"increment\"/>\n"
           "<LtcChange frameCount=\"1200\" value=\"00000000\" status=\"end\"/>\n"
           "</LtcChangeTable>\n"
           "<VideoFormat><VideoFrame videoCodec=\"AVC_3840_2160_HP@L51\"" +
           attribute("formatFps", formatFps) + "/></VideoFormat>\n</NonRealTimeMeta>\n";
}

// The start is a count of frames at the rate num / den, so 29.97 is written as 30000 / 1001.
SourceTimecode sidecarTimecode(std::int64_t start, std::int64_t num, std::int64_t den, bool drop) {
    return SourceTimecode(start, num, den, drop, SourceTimecode::Origin::sidecar);
}

void write(const std::filesystem::path& file, const std::string& text) { std::ofstream(file) << text; }

// The value is eight hex digits read in pairs as frames, seconds, minutes and hours, each pair
// holding two decimal digits. "13251203" is therefore 03:12:25 and frame 13. The high bits of the
// frame pair are flags and do not belong to the number.
TEST(SonySidecar, TimecodeFromTheFirstLTCChange) {
    struct Case {
        const char* firstChange;
        const char* tcFps;
        const char* halfStep;
        const char* formatFps;
        // Holds nullopt where the value must be refused: a wrong length, a character that is not a
        // hex digit, 60 seconds, 70 minutes, a frame number at or above tcFps, or a tcFps that is
        // missing, zero, not a whole number or out of range.
        std::optional<SourceTimecode> timecode;
    };
    // 3 h 12 min 25 s is 11545 seconds, and 11545 * 30 + 13 = 346363. A halfStep of "true" doubles
    // both count and rate, to 692726 at 60000 / 1001, while "TRUE" does not count as true. Without
    // a formatFps the rate stays a whole 30 / 1. In the drop-frame rows, 192 minutes less the 19
    // full tens leave 173 minutes that skip numbers, two each at 30 and one each at 24. "8000003F"
    // shows a high bit ignored in the frame pair and an hour pair of 3 * 10 + 15 = 45.
    const Case cases[] = {
        {"13251203", "30", "false", "29.97p", sidecarTimecode(346363, 30000, 1001, false)},
        {"13251203", "30", "true", "59.94p", sidecarTimecode(692726, 60000, 1001, false)},
        {"13251203", "25", nullptr, "25p", sidecarTimecode(13 + 25 * 11545, 25, 1, false)},
        {"13251203", "30", "TRUE", nullptr, sidecarTimecode(346363, 30, 1, false)},
        {"13251203", "+30", "false", "29.97p", sidecarTimecode(346363, 30000, 1001, false)},
        // Bit 30 is the drop-frame flag: counted at every fractional rate,
        // marked only at 29.97 and 59.94.
        {"43251203", "30", "false", "29.97p", sidecarTimecode(3 + 30 * 11545 - 2 * (192 - 19), 30000, 1001, true)},
        {"43251203", "24", "false", "23.98p", sidecarTimecode(3 + 24 * 11545 - (192 - 19), 24000, 1001, false)},
        {"43251203", "25", "false", "25p", sidecarTimecode(3 + 25 * 11545, 25, 1, false)},
        {"8000003F", "30", "false", "29.97p", sidecarTimecode(30 * 3600 * 45, 30000, 1001, false)},
        {"29595923", "30", "false", "29.97p",
         sidecarTimecode(29 + 30 * (23 * 3600 + 59 * 60 + 59), 30000, 1001, false)},
        {"1325120", "30", "false", "29.97p", std::nullopt},
        {"132512030", "30", "false", "29.97p", std::nullopt},
        {"1325120G", "30", "false", "29.97p", std::nullopt},
        {"-1325120", "30", "false", "29.97p", std::nullopt},
        {"13601203", "30", "false", "29.97p", std::nullopt},
        {"13257003", "30", "false", "29.97p", std::nullopt},
        {"30251203", "30", "false", "29.97p", std::nullopt},
        {"35251203", "30", "true", "59.94p", std::nullopt},
        {"13251203", nullptr, "false", "29.97p", std::nullopt},
        {"13251203", "0", "false", "29.97p", std::nullopt},
        {"13251203", "thirty", "false", "29.97p", std::nullopt},
        {"13251203", "30.0", "false", "29.97p", std::nullopt},
        // Rates no camera writes.
        {"13251203", "1001", "false", "25p", std::nullopt},
        {"13251203", "9223372036854775807", "true", "29.97p", std::nullopt},
        {"13251203", "9223372036854775807", "false", "25p", std::nullopt},
        {"13251203", "99999999999999999999", "false", "25p", std::nullopt},
        {nullptr, "30", "false", "29.97p", std::nullopt},
    };
    for (const Case& c : cases) {
        const SonySidecar sidecar = SonySidecar::parse(sidecarXML(c.firstChange, c.tcFps, c.halfStep, c.formatFps));
        // A null char pointer must not be streamed, hence the dash for an attribute that was left
        // out.
        EXPECT_EQ(sidecar.timecode, c.timecode)
            << (c.firstChange ? c.firstChange : "-") << " " << (c.tcFps ? c.tcFps : "-");
    }
}

TEST(SonySidecar, FirstChangeAtFrameZeroWins) {
    // The first change at frame 0 has no value and is skipped, the one at frame 5 does not
    // qualify, and of the two left the earlier wins.
    const SonySidecar twice = SonySidecar::parse(
        "<M><LtcChangeTable tcFps=\"25\"><LtcChange frameCount=\"0\"/><LtcChange frameCount=\"5\" value=\"00000001\"/>"
        "<LtcChange frameCount=\"0\" value=\"00000002\"/><LtcChange frameCount=\"0\" "
        "value=\"00000003\"/></LtcChangeTable></M>");
    // The last pair is the hours, so "00000002" is two hours: 2 * 3600 * 25 frames.
    EXPECT_EQ(twice.timecode, sidecarTimecode(2 * 3600 * 25, 25, 1, false));
}

TEST(SonySidecar, CameraAndDate) {
    struct Case {
        const char* xml;
        std::optional<std::string> cameraModel;
        std::optional<Date> date;
    };
    // 09:30 at +09:00 and 00:30Z are the same moment, 1709253000, and 00:01 at -00:30 is 00:31
    // UTC, or 1860 seconds. Dates are refused for a fraction of a second, month 13, 30 February, a
    // space in place of the T, or no zone. A manufacturer without a model gives no camera name,
    // and a later Device replaces the earlier one whole, so its missing model is not filled in
    // from before.
    const Case cases[] = {
        {R"(<M><Device manufacturer="M" modelName="X1"/><CreationDate value="2024-03-01T09:30:00+09:00"/></M>)", "M X1",
         Date{1709253000}},
        {R"(<M><Device modelName="X1"/><CreationDate value="2024-03-01T00:30:00Z"/></M>)", "X1", Date{1709253000}},
        {R"(<M><Device manufacturer="M"/><CreationDate value="2024-03-01T09:30:00.5+09:00"/></M>)", std::nullopt,
         std::nullopt},
        {R"(<M><Device manufacturer="M" modelName="X1"/><Device manufacturer="N"/><CreationDate value="2024-13-01T09:30:00Z"/></M>)",
         std::nullopt, std::nullopt},
        {R"(<M><CreationDate value="2024-02-30T09:30:00Z"/></M>)", std::nullopt, std::nullopt},
        {R"(<M><CreationDate value="2024-03-01 09:30:00Z"/></M>)", std::nullopt, std::nullopt},
        {R"(<M><CreationDate value="2024-03-01T09:30:00"/></M>)", std::nullopt, std::nullopt},
        // A CreationDate without a value leaves the earlier date.
        {R"(<M><CreationDate value="1970-01-01T00:01:00-00:30"/><CreationDate/><CreationDate other="x"/></M>)",
         std::nullopt, Date{1860}},
        // Whatever came before a fault in the XML is kept.
        {R"(<M><Device manufacturer="M" modelName="X1"/><Broken <<< </M>)", "M X1", std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const SonySidecar sidecar = SonySidecar::parse(c.xml);
        EXPECT_EQ(sidecar.cameraModel(), c.cameraModel) << c.xml;
        EXPECT_EQ(sidecar.creationDate, c.date) << c.xml;
    }
}

TEST(SonySidecar, FindsTheSidecarBesideTheClip) {
    testing::TempDir dir;
    const auto clip = dir / "C0001.MP4";
    // With no sidecar at all, read finds nothing, yet the clip is not blocked: absence is an
    // ordinary state.
    EXPECT_EQ(SonySidecar::read(clip), std::nullopt);
    EXPECT_FALSE(SonySidecar::isBlocked(clip));

    // The lower-case extension is accepted while it is the only one there.
    write(dir / "C0001M01.xml", R"(<M><Device manufacturer="lower" modelName="X"/></M>)");
    ASSERT_TRUE(SonySidecar::read(clip));
    EXPECT_EQ(SonySidecar::read(clip)->manufacturer, "lower");

    write(dir / "C0001M01.XML", R"(<M><Device manufacturer="upper" modelName="X"/></M>)");
    // With both names present, the upper-case one is preferred.
    EXPECT_EQ(SonySidecar::read(clip)->manufacturer, "upper");
    EXPECT_FALSE(SonySidecar::isBlocked(clip));

    // An upper-case sidecar that cannot be read is not passed over.
    std::filesystem::remove(dir / "C0001M01.XML");
    // A directory takes the upper-case name, so something exists there but has no text to read.
    std::filesystem::create_directory(dir / "C0001M01.XML");
    // The lower-case file from the first step is still in place, so falling back to it would
    // return a value here.
    EXPECT_EQ(SonySidecar::read(clip), std::nullopt);
}

TEST(SonySidecar, BlockedWhenASidecarCannotBeReached) {
    testing::TempDir dir;
    const auto clip = dir / "C0002.MP4";
    // The link names itself, so following it ends in ELOOP.
    std::filesystem::create_symlink("C0002M01.XML", dir / "C0002M01.XML"); // a loop: stat fails, not with ENOENT
    EXPECT_TRUE(SonySidecar::isBlocked(clip));
    EXPECT_EQ(SonySidecar::read(clip), std::nullopt);
    // The loop has to go before the last check, or the clip would be blocked for the old reason.
    std::filesystem::remove(dir / "C0002M01.XML");

    write(dir / "file.txt", ""); // a path through a file fails with ENOTDIR: no sidecar
    EXPECT_FALSE(SonySidecar::isBlocked(dir / "file.txt" / "C0002.MP4"));

    if (geteuid() == 0) return; // permissions do not hold root back
    write(dir / "C0002M01.xml", "<M/>");
    // Taking away the file's permissions does not stop stat, which needs only access to the
    // folder, so isBlocked has to notice that the file cannot be opened.
    std::filesystem::permissions(dir / "C0002M01.xml", std::filesystem::perms::none);
    EXPECT_TRUE(SonySidecar::isBlocked(clip));
}

} // namespace
} // namespace tarnix
