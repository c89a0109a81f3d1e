/*
 * Builds whole XMEML documents from small timelines and checks their text, along with the rate,
 * identifier and label helpers beneath them. Most document tests pass the result through one
 * soundness check first, then search for the exact fragments that matter to the case. Those
 * fragments include indentation, which tells a sequence's timecode from a file's, so a change in
 * nesting depth breaks them even where the values stay right. Expected frame numbers are seconds
 * times the sequence's rate, rounded to the nearest frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <set>

#include "documents.h"
#include "export/internal/xmeml_clip_item.h"
#include "export/xmeml_document.h"

namespace tarnix::XMEML {
namespace {

using FCPXML::Item;
using testing::linesWith;

class XMEMLDocument : public testing::ExportFixture {
protected:
    // What every XMEML document must hold: well-formed, version 5, unique
    // ids, each file in full once before any reference to it, and links
    // that name clip items of the document.
    void expectSound(const std::string& text) {
        EXPECT_TRUE(xmllintAccepts(text)) << text;
        EXPECT_NE(text.find("<!DOCTYPE xmeml>\n<xmeml version=\"5\">\n"), std::string::npos);
        std::set<std::string> ids, clipItems, fullFiles;
        // Matches only tags whose sole attribute is the id; the third group catches the slash of a
        // self-closed tag, which for a file means a reference.
        const std::regex id("<(\\w+) id=\"([^\"]+)\"(/?)>");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), id); it != std::sregex_iterator(); ++it) {
            const std::string element = (*it)[1], value = (*it)[2];
            const bool reference = (*it)[3] == "/";
            if (element == "file") {
                if (reference)
                    EXPECT_TRUE(fullFiles.contains(value)) << value << " referenced before it is written";
                else
                    EXPECT_TRUE(fullFiles.insert(value).second) << value << " written in full twice";
                // File ids may repeat as references, so they stay out of the uniqueness check
                // below.
                continue;
            }
            EXPECT_TRUE(ids.insert(value).second) << "id " << value << " repeats";
            if (element == "clipitem") clipItems.insert(value);
        }
        // Links are checked in a second pass, once all clip item ids are known, because a link may
        // name an item written further down.
        const std::regex link("<linkclipref>([^<]+)</linkclipref>");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it)
            EXPECT_TRUE(clipItems.contains((*it)[1])) << (*it)[1] << " names no clip item";
    }
};

TEST(XMEMLRates, StandardRatesAndFrames) {
    struct Case {
        double fps;
        Rate rate;
    };
    // Rates near a standard one snap to it, with the flag marking the NTSC variant: 29.5 becomes
    // 30 with the flag set. 31 is near none and stays 31, and zero, negative or NaN rates fall
    // back to 25.
    const Case cases[] = {
        {23.988, {24, true}}, {23.976, {24, true}}, {24, {24, false}},
        {29.5, {30, true}},   {31, {31, false}},    {59.94, {60, true}},
        {0, {25, false}},     {-5, {25, false}},    {std::numeric_limits<double>::quiet_NaN(), {25, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(standardRate(c.fps), c.rate) << c.fps;
    // Half a second at 25 is 12.5 frames and rounds up to 13, negative times stop at 0, and one
    // NTSC second, 29.97 frames, rounds to 30.
    EXPECT_EQ(frames({25, false}, 0.5), 13);
    EXPECT_EQ(frames({25, false}, -1), 0);
    EXPECT_EQ(frames({30, true}, 1), 30);
}

TEST(XMEMLRates, ClipItemIdentifiersAndChapterColours) {
    // The last argument is a track counted from 0. Track 0 is left out of the identifier, and
    // track 1 is written as t2.
    EXPECT_EQ(clipitemID('v', 1, 1, 0), "clipitem-s1v1");
    EXPECT_EQ(clipitemID('a', 2, 3, 1), "clipitem-s2t2a3");
    std::vector<std::string> chapters;
    // Seventeen chapters are one more than there are labels, so the last one wraps round to the
    // first label.
    for (int i = 0; i < 17; ++i) chapters.push_back("Part " + std::to_string(i));
    const auto labels = chapterLabels(chapters);
    EXPECT_EQ(labels.at("Part 0"), "Iris");
    EXPECT_EQ(labels.at("Part 15"), "Brown");
    EXPECT_EQ(labels.at("Part 16"), "Iris");
}

TEST_F(XMEMLDocument, TimelinesShareOneMulticamSequenceAndBins) {
    const Clip a = clip(1, "A.mov");
    Clip b = clip(2, "B.mov");
    b.hasAudio = false;
    const Clip voice = clip(3, "voice.wav", MediaKind::audio);
    const Clip still = clip(4, "board.jpg", MediaKind::photo);
    Item first = item(a, 2, 4);
    first.angles = {{b, {-2, 0}, "Cam B"}};
    first.chapter = "Day 1, morning";
    first.moment = "Vows";
    first.notes = {{3, "R&D <final>"}};
    Item second = item(a, 2, 4);
    second.angles = first.angles;
    // Differs from the first chapter only by the space after the comma; cleaning turns both into
    // the same keyword.
    second.chapter = "Day 1,morning";
    Item third = item(voice, 0, 0.01);
    third.moment = "Toast";
    ExportOptions options;
    options.multicam = true;
    // One second on each side makes the select 1 to 5 s, 100 frames at 25, and moves the angle to
    // -3 to 1 s.
    options.handles = ExportHandles{ExportHandles::Seconds{1}};
    const std::string text =
        document(std::vector<FCPXML::Timeline>{{"A", {first, item(still, 0, 1)}}, {"B", {second, third}}}, options);
    expectSound(text);

    // Both timelines use the same clip with the same angle, so a single multicam sequence follows
    // them and takes the next number, 3.
    EXPECT_EQ(linesWith(text, "<sequence "),
              (std::vector<std::string>{"  <sequence id=\"A-1\">", "  <sequence id=\"B-2\">",
                                        "  <sequence id=\"multicam-3\">"}));
    EXPECT_NE(text.find("<clipitem id=\"clipitem-s3v1\">"), std::string::npos);
    EXPECT_NE(text.find("<clipitem id=\"clipitem-s1t2v1\">"), std::string::npos);
    // The angle, 3 s before its clip's start with the handles, starts 75
    // frames into the select's slot, at in point 0.
    EXPECT_NE(
        text.find("<name>Cam B</name>\n            <enabled>FALSE</enabled>\n            "
                  "<duration>1500</duration>\n            <rate><timebase>25</timebase><ntsc>FALSE</ntsc></rate>\n"
                  "            <start>75</start>\n            <end>100</end>\n            <in>0</in>"),
        std::string::npos);
    // Handles widen the sequences, never the bins.
    EXPECT_NE(text.find("<in>25</in>\n            <out>125</out>"), std::string::npos);
    // The bin keeps the select's own 2 to 4 s, frames 50 to 100, where the sequence has 25 to 125.
    // The duration is the whole clip's, 60 s.
    EXPECT_NE(text.find("<clip id=\"bin-clip-1\">\n            <name>A</name>\n            <duration>1500</duration>\n"
                        "            <rate><timebase>25</timebase><ntsc>FALSE</ntsc></rate>\n            <in>50</in>\n"
                        "            <out>100</out>"),
              std::string::npos);
    // Both spellings of the chapter share one key, one colour and one bin.
    EXPECT_EQ(linesWith(text, "<label2>Iris</label2>").size(), 6u);
    EXPECT_EQ(linesWith(text, "<name>Day 1, morning</name>").size(), 1u);
    EXPECT_EQ(linesWith(text, "<name>Day 1,morning</name>").size(), 1u);
    EXPECT_EQ(linesWith(text, "<name>Toast</name>").size(), 1u);
    // Markers go on the video clip item only, never on bin clips.
    EXPECT_EQ(linesWith(text, "<name>R&amp;D &lt;final&gt;</name>").size(), 1u);
}

TEST_F(XMEMLDocument, SequenceTimecodeAndSourceTimecode) {
    Clip ntsc = clip(1, "A.mov", MediaKind::video, 29.97);
    // Frame 107892 is one hour in drop-frame counting. The select begins 1 s into the clip, yet
    // the sequence is expected to start exactly on the hour.
    ntsc.timecode = SourceTimecode(107892, 30000, 1001, true, SourceTimecode::Origin::container);
    ntsc.reel = "A&001";
    ExportOptions options;
    options.alternates = true;
    Item select = item(ntsc, 1, 2);
    const Clip take = clip(2, "take.mov", MediaKind::video, 29.97, 1.5);
    // The take lasts 1.5 s. Its first range is cut to 1 to 1.5 s, which at 29.97 is in point 30
    // and out point 45, so 15 frames; the second range starts at 2 s, after the take has ended.
    select.alternates = {{take, {1, 2}, "Take 2"}, {take, {2, 3}, "Nothing left"}};
    const std::string text = document(FCPXML::Timeline{"Selects", {select}}, options);
    expectSound(text);
    EXPECT_NE(text.find("      <string>01:00:00;00</string>\n      <frame>107892</frame>\n"
                        "      <displayformat>DF</displayformat>"),
              std::string::npos);
    EXPECT_NE(text.find("<reel><name>A&amp;001</name></reel>"), std::string::npos);
    // The alternate is cut at the end of its clip; the one past it has no cell.
    EXPECT_EQ(linesWith(text, "<name>Take 2</name>").size(), 2u); // its video and audio clip items
    EXPECT_EQ(linesWith(text, "<name>Nothing left</name>").size(), 0u);
    EXPECT_NE(
        text.find("<start>0</start>\n            <end>15</end>\n            <in>30</in>\n            <out>45</out>"),
        std::string::npos);

    // The copy changes flag and start frame together so that it still names one hour: without
    // dropped numbers that is 30 × 3600 = 108000.
    Clip nonDrop = ntsc;
    nonDrop.timecode->dropFrame = false;
    nonDrop.timecode->startFrame = 108000;
    const std::string plain = document(FCPXML::Timeline{"Selects", {item(nonDrop, 1, 2)}}, ExportOptions{});
    expectSound(plain);
    EXPECT_NE(plain.find("      <string>01:00:00:00</string>\n      <frame>108000</frame>\n"
                         "      <displayformat>NDF</displayformat>"),
              std::string::npos);
}

// A recorder's file carries its timecode at 25 frames and says its own
// channels; a file whose count cannot be told says two.
TEST_F(XMEMLDocument, ARecordersTimecodeAndEachFilesOwnChannels) {
    Clip recorder = clip(1, "T001.wav", MediaKind::audio, 0, 30);
    // 915000 frames at 25 are 36600 s, or 10 h 10 min.
    recorder.timecode = SourceTimecode(915000, 25, 1, false, SourceTimecode::Origin::container);
    const Clip camera = clip(2, "A.mov");
    // Answers only for the recorder; the empty answer for the camera leads to the default of two
    // channels.
    const ChannelCount channels = [&](const Clip& asked) -> std::optional<std::int64_t> {
        if (asked.id == recorder.id) return 1;
        return std::nullopt;
    };
    const std::string text =
        document(FCPXML::Timeline{"Selects", {item(recorder, 0, 2), item(camera, 0, 2)}}, ExportOptions{}, channels);
    expectSound(text);
    EXPECT_NE(text.find("<name>T001.wav</name>\n"), std::string::npos);
    EXPECT_NE(text.find("              <timecode>\n"
                        "                <rate><timebase>25</timebase><ntsc>FALSE</ntsc></rate>\n"
                        "                <string>10:10:00:00</string>\n"
                        "                <frame>915000</frame>\n"
                        "                <displayformat>NDF</displayformat>\n"
                        "              </timecode>\n"),
              std::string::npos)
        << text;
    // The camera's line is expected first although the recorder is the first select.
    EXPECT_EQ(linesWith(text, "<channelcount>"),
              (std::vector<std::string>{"                <audio><channelcount>2</channelcount></audio>",
                                        "                <audio><channelcount>1</channelcount></audio>"}));
    EXPECT_EQ(linesWith(text, "<timecode>").size(), 2u); // the sequence's and the recorder's
}

// A recorder's start kept in samples is written as its nearest frame at the
// sequence's rate: 10:00:00.5 is frame 12.5 at 25, 11.988 at 23.976.
TEST_F(XMEMLDocument, ARecordersSamplesAtTheSequencesRate) {
    Clip recorder = clip(1, "T001.wav", MediaKind::audio, 0, 30);
    // 1728024000 samples at 48000 a second are 36000.5 s.
    recorder.timecode = SourceTimecode(1728024000, 48000, 1, false, SourceTimecode::Origin::container);
    struct Case {
        double fps;
        std::string timecode;
    };
    // At 25 that is frame 900012.5, rounded up to 900013. At 23.976 it is 863148.85, rounded to
    // 863149; the non-drop string counts 24 numbers to a second, so it reads 35964 s and 13
    // frames, 09:59:24:13, behind the real time.
    const Case cases[] = {
        {25, "                <rate><timebase>25</timebase><ntsc>FALSE</ntsc></rate>\n"
             "                <string>10:00:00:13</string>\n"
             "                <frame>900013</frame>\n"},
        {23.976, "                <rate><timebase>24</timebase><ntsc>TRUE</ntsc></rate>\n"
                 "                <string>09:59:24:13</string>\n"
                 "                <frame>863149</frame>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        // The recorder has no frame rate of its own, so the camera's rate sets the sequence's.
        const Clip camera = clip(2, "A.mov", MediaKind::video, c.fps);
        const std::string text =
            document(FCPXML::Timeline{"Selects", {item(camera, 0, 2), item(recorder, 0, 2)}}, ExportOptions{});
        expectSound(text);
        EXPECT_NE(text.find("<name>T001.wav</name>"), std::string::npos);
        EXPECT_NE(text.find("              <timecode>\n" + c.timecode +
                            "                <displayformat>NDF</displayformat>\n"),
                  std::string::npos)
            << text;
    }
}

TEST_F(XMEMLDocument, RefusesEmptyAndOffline) {
    EXPECT_THROW(document(std::vector<FCPXML::Timeline>{{"A", {}}}, ExportOptions{}), FCPXML::ExportError);
    Clip gone = clip(1, "A.mov");
    // Only the path changes: a clip whose file cannot be found counts as offline and stops the
    // whole export.
    gone.path = "/nonexistent/volume/A.mov";
    EXPECT_THROW(document(FCPXML::Timeline{"A", {item(gone, 0, 1)}}, ExportOptions{}), FCPXML::ExportError);
}

} // namespace
} // namespace tarnix::XMEML
