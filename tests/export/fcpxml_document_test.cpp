/*
 * Builds whole FCPXML projects from selects and checks the text line by line, most of it also
 * against the DTD. Each test makes clips through the fixture, wraps them in items with the extras
 * under test (angles, alternates, notes, timecodes) and searches the written document. Expected
 * times are fractions whose denominator shows what is being counted: sequence frames, the asset's
 * own frames or audio samples. Reading those units correctly is the key to changing an expected
 * value here.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "documents.h"
#include "export/fcpxml_document.h"
#include "support/scoped_variable.h"

namespace tarnix::FCPXML {
namespace {

using testing::linesWith;

// GoogleTest builds a new fixture for each test, so each starts with its own folder and document
// counter.
class FCPXMLDocument : public testing::ExportFixture {};

// A run on a checkout without the DTD beside it must not read as passed
// on CI.
TEST_F(FCPXMLDocument, AMissingDTDFailsACIRun) {
    // The helper reads CI at the moment it is called, so the variable has to be set first. The DTD
    // path points into the temporary folder, where no such file exists, so the helper reports
    // before xmllint would run.
    const testing::ScopedVariable ci("CI", "true");
    EXPECT_NONFATAL_FAILURE(expectValidAgainst("<fcpxml/>", folder / "FCPXMLv1_11.dtd"), "CI runs the DTD check");
}

TEST_F(FCPXMLDocument, OneSelectOnTheSpine) {
    const Clip a = clip(1, "A001.mov");
    const std::string text = document("Selects", {item(a, 10, 12)}, "Tarnix", ExportOptions{});
    expectValidFCPXML(text);
    // The whole text is compared, so a change in attribute order or indentation fails here even
    // where the meaning stays the same. At 100/2500 s a frame, the select starts at frame 250 and
    // lasts 50. The sequence starts at one hour, 9000000/2500, but the offset on the spine counts
    // from 0. The path is inserted as it is, which holds while the temporary folder's path needs
    // no URL or XML escaping.
    const std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<!DOCTYPE fcpxml>\n"
                                 "<fcpxml version=\"1.11\">\n"
                                 "  <resources>\n"
                                 "    <format id=\"r1\" name=\"FFVideoFormat1080p25\" frameDuration=\"100/2500s\" "
                                 "width=\"1920\" height=\"1080\"/>\n"
                                 "    <asset id=\"a1\" name=\"A001\" start=\"0/2500s\" duration=\"150000/2500s\" "
                                 "hasVideo=\"1\" videoSources=\"1\" hasAudio=\"1\" audioSources=\"1\" format=\"r1\">\n"
                                 "      <media-rep kind=\"original-media\" src=\"file://" +
                                 a.path +
                                 "\"/>\n"
                                 "    </asset>\n"
                                 "  </resources>\n"
                                 "  <library>\n"
                                 "    <event name=\"Tarnix\">\n"
                                 "      <project name=\"Selects\">\n"
                                 "        <sequence format=\"r1\" duration=\"5000/2500s\" tcStart=\"9000000/2500s\" "
                                 "tcFormat=\"NDF\" audioLayout=\"stereo\" audioRate=\"48k\">\n"
                                 "          <spine>\n"
                                 "            <asset-clip ref=\"a1\" name=\"A001\" offset=\"0/2500s\" "
                                 "start=\"25000/2500s\" duration=\"5000/2500s\" tcFormat=\"NDF\"/>\n"
                                 "          </spine>\n"
                                 "        </sequence>\n"
                                 "      </project>\n"
                                 "    </event>\n"
                                 "  </library>\n"
                                 "</fcpxml>\n";
    EXPECT_EQ(text, expected);
}

TEST_F(FCPXMLDocument, RefusesEmptyStacksAndOfflineClips) {
    const Clip a = clip(1, "A001.mov");
    Clip gone = clip(2, "B001.mov");
    gone.path = (folder / "unmounted" / "B001.mov").string();
    ExportOptions handles;
    // Handles have nothing to extend in an empty stack, so asking for them must not change the
    // refusal.
    handles.handles = ExportHandles{ExportHandles::Seconds{2}};
    try {
        document({{"One", {}}, {"Two", {}}}, "Tarnix", handles);
        ADD_FAILURE() << "an empty export was written";
    } catch (const ExportError& error) {
        EXPECT_EQ(error.which(), ExportError::Case::emptyStack);
    }
    // The first clip is present, so the error must list just the second one, by its id, and the
    // message uses the singular for one clip.
    try {
        document("Selects", {item(a, 0, 1), item(gone, 0, 1)}, "Tarnix", ExportOptions{});
        ADD_FAILURE() << "an offline clip was exported";
    } catch (const ExportError& error) {
        ASSERT_EQ(error.offlineClips().size(), 1u);
        EXPECT_EQ(error.offlineClips()[0].id, gone.id);
        EXPECT_STREQ(error.what(), "Export needs the drive: 1 clip offline.");
    }
}

TEST_F(FCPXMLDocument, ResourcesFollowClipIdsAndShareFormats) {
    const Clip seven = clip(7, "seven.mov", MediaKind::video, 23.976);
    const Clip three = clip(3, "three.mov", MediaKind::video, 23.98);
    Clip five = clip(5, "a&b.mov", MediaKind::video, 15);
    five.hasAudio = false;
    five.reel = "";
    Clip still = clip(9, "IMG_1.heic", MediaKind::photo);
    still.width = 4032;
    still.height = 3024;
    const Clip voice = clip(11, "voice.wav", MediaKind::audio, 0, 10.01);
    // The items are given in the order 7, 3, 5, 9, 11, while assets are numbered by rising clip
    // id: three is a1, a&b is a2, seven is a3. The rates 23.976 and 23.98 both become 1001/24000 s
    // and share format r1.
    const std::string text = document(
        "Selects", {item(seven, 0, 1), item(three, 0, 1), item(five, 0, 1), item(still, 0, 2), item(voice, 0, 1)},
        "Tarnix", ExportOptions{});
    expectValidFCPXML(text);

    const auto assets = linesWith(text, "<asset ");
    ASSERT_EQ(assets.size(), 5u);
    EXPECT_NE(assets[0].find("id=\"a1\" name=\"three\""), std::string::npos);
    EXPECT_NE(assets[1].find("id=\"a2\" name=\"a&amp;b\""), std::string::npos);
    EXPECT_EQ(assets[1].find("hasAudio"), std::string::npos);
    EXPECT_NE(assets[2].find("id=\"a3\" name=\"seven\""), std::string::npos);
    EXPECT_NE(assets[3].find("start=\"0s\" duration=\"0s\" hasVideo=\"1\" videoSources=\"1\" format=\"r3\""),
              std::string::npos);
    // Audio has no frame rate of its own, and its asset is counted in 25 frames even here, where
    // the first clip runs at 23.976: 10.01 s is 250.25 frames, which rounds to 250.
    EXPECT_NE(assets[4].find("duration=\"25000/2500s\" hasAudio=\"1\" audioSources=\"1\">"), std::string::npos);
    // An empty reel is still written, with an empty value; clips that have no reel get no such
    // line.
    EXPECT_EQ(linesWith(text, "<md key=\"com.apple.proapps.studio.reel\" value=\"\"/>").size(), 1u);

    // A rate without a named format, such as 15 fps, is written without a name and with its colour
    // space spelled out. The still takes a format of its own because its size differs and it has
    // no frame duration.
    EXPECT_EQ(linesWith(text, "<format "),
              (std::vector<std::string>{
                  "    <format id=\"r1\" name=\"FFVideoFormat1080p2398\" frameDuration=\"1001/24000s\" "
                  "width=\"1920\" height=\"1080\"/>",
                  "    <format id=\"r2\" frameDuration=\"100/1500s\" width=\"1920\" height=\"1080\" "
                  "colorSpace=\"1-1-1 (Rec. 709)\"/>",
                  "    <format id=\"r3\" name=\"FFVideoFormatRateUndefined\" width=\"4032\" height=\"3024\"/>",
              }));
}

TEST_F(FCPXMLDocument, MulticamMediaWithSoundFromAnotherAngle) {
    Clip a = clip(1, "A.mov");
    a.hasAudio = false;
    const Clip b = clip(2, "B.mov");
    const Clip sound = clip(3, "sound.wav", MediaKind::audio);
    Item select = item(a, 12, 15);
    // The ranges show the same moment in each file, so their starts give the sync. The recorder is
    // furthest into its file, at 13.2 s, and so is placed at 0; A follows at 13.2 - 12 = 1.2 s and
    // B at 13.2 - 10.5 = 2.7 s.
    select.angles = {{b, {10.5, 13.5}, "Cam B"}, {sound, {13.2, 16.2}, "Recorder"}};
    ExportOptions options;
    options.multicam = true;
    const std::string text = document("Selects", {select, select}, "Tarnix", options);
    expectValidFCPXML(text);

    // The same select used twice shares one multicam media, while each use gets its own clip.
    EXPECT_EQ(linesWith(text, "<media ").size(), 1u);
    EXPECT_EQ(linesWith(text, "<media ")[0], "    <media id=\"m1\" name=\"A Multicam\">");
    EXPECT_EQ(linesWith(text, "<mc-angle"),
              (std::vector<std::string>{"        <mc-angle name=\"A\" angleID=\"m1-1\">",
                                        "        <mc-angle name=\"Cam B\" angleID=\"m1-2\">",
                                        "        <mc-angle name=\"Recorder\" angleID=\"m1-3\">"}));
    // Placed at 1.2, 2.7 and 0 s: gaps of 30 and 67.5 -> 68 frames first.
    EXPECT_EQ(linesWith(text, "<gap").size(), 2u);
    EXPECT_NE(text.find("<asset-clip ref=\"a1\" name=\"A\" offset=\"3000/2500s\""), std::string::npos);
    const auto clips = linesWith(text, "<mc-clip");
    ASSERT_EQ(clips.size(), 2u);
    // 30 frames into the media plus 12 s of the clip.
    EXPECT_NE(clips[0].find("start=\"33000/2500s\""), std::string::npos);
    // A has no sound, so the audio comes from another angle. The recorder is taken although Cam B
    // comes earlier and has sound too.
    EXPECT_EQ(linesWith(text, "<mc-source"),
              (std::vector<std::string>{"              <mc-source angleID=\"m1-1\" srcEnable=\"video\"/>",
                                        "              <mc-source angleID=\"m1-3\" srcEnable=\"audio\"/>",
                                        "              <mc-source angleID=\"m1-1\" srcEnable=\"video\"/>",
                                        "              <mc-source angleID=\"m1-3\" srcEnable=\"audio\"/>"}));
}

TEST_F(FCPXMLDocument, AlternatesOnLanesKeywordsChaptersAndCollections) {
    const Clip a = clip(1, "A.mov");
    const Clip take = clip(2, "take2.mov", MediaKind::video, 25, 1);
    const Clip still = clip(3, "board.jpg", MediaKind::photo);
    const Clip empty = clip(4, "empty.wav", MediaKind::audio, 0, 0);
    Item select = item(a, 4, 6);
    // The first alternate has no media to show and is dropped without using up a lane, so take 2
    // gets lane 1. Take 2 asks for 0.5 to 2.5 s of a clip that is 1 s long.
    select.alternates = {{empty, {0, 2}, "nothing"}, {take, {0.5, 2.5}, "Take 2"}, {still, {0, 0}, "Board"}};
    select.section = "Ceremony";
    select.why = "best smile";
    select.notes = {{4.0, "laugh"}, {5.0, "R&D <final>"}, {5.0, "bell \x07"}};
    select.moment = "Vows, rings";
    select.chapter = "Morning";
    ExportOptions options;
    options.alternates = true;
    options.library = (folder / "Edit & Co.fcpbundle").string();
    const std::string text = document("Selects", {select}, "Day 1 <Wedding>", options);
    expectValidFCPXML(text);

    EXPECT_NE(text.find("<event name=\"Day 1 &lt;Wedding&gt;\">"), std::string::npos);
    // The path is escaped twice, for two readers: spaces become %20 for the URL, then the
    // ampersand becomes &amp; for the XML.
    EXPECT_NE(text.find("value=\"file://" + folder.path().string() + "/Edit%20&amp;%20Co.fcpbundle\""),
              std::string::npos);
    // Take 2 starts at 12.5 frames, rounded to 13, and stops at the clip's end, frame 25, which
    // leaves 12 frames. The still fills the 2 s of the select. Both offsets are 4 s, the select's
    // own start, because a connected clip is placed in the time of the clip it hangs on.
    EXPECT_EQ(linesWith(text, "lane="),
              (std::vector<std::string>{
                  "              <asset-clip ref=\"a2\" lane=\"1\" offset=\"10000/2500s\" name=\"Take 2\" "
                  "start=\"1300/2500s\" duration=\"1200/2500s\" enabled=\"0\"/>",
                  "              <video ref=\"a3\" lane=\"2\" offset=\"10000/2500s\" name=\"Board\" start=\"0s\" "
                  "duration=\"5000/2500s\" enabled=\"0\"/>",
              }));
    // The section turns the first marker into a chapter, with the reason and the note at the same
    // time joined in its note. The two notes at 5.0 s share one marker. The bell character has no
    // place in XML 1.0 and is left out.
    EXPECT_EQ(linesWith(text, "marker"),
              (std::vector<std::string>{
                  "              <chapter-marker start=\"10000/2500s\" duration=\"100/2500s\" value=\"Ceremony\" "
                  "note=\"best smile \u00B7 laugh\"/>",
                  "              <marker start=\"12500/2500s\" duration=\"100/2500s\" value=\"R&amp;D &lt;final&gt; "
                  "\u00B7 bell \"/>",
              }));
    // A comma separates keywords in this attribute, so the one inside the moment becomes a dot;
    // otherwise the moment would be read as two keywords. The first line is the keyword clip in
    // the event, the second sits in the clip on the spine.
    EXPECT_EQ(
        linesWith(text, "<keyword "),
        (std::vector<std::string>{
            "        <keyword start=\"10000/2500s\" duration=\"5000/2500s\" value=\"Vows \u00B7 rings, Morning\"/>",
            "              <keyword start=\"10000/2500s\" duration=\"5000/2500s\" value=\"Vows \u00B7 rings, "
            "Morning\"/>",
        }));
    // The collection names must match the keywords as written, with the dot in place of the comma,
    // or they would collect nothing.
    EXPECT_NE(text.find("      <collection-folder name=\"Parts of the day\">\n"
                        "        <keyword-collection name=\"Morning\"/>\n"
                        "      </collection-folder>\n"
                        "      <collection-folder name=\"Moments\">\n"
                        "        <keyword-collection name=\"Vows \u00B7 rings\"/>\n"
                        "      </collection-folder>\n"
                        "    </event>\n"),
              std::string::npos);
}

// A recorder stamped 10:00:00:00: its asset and every clip of it start there,
// counted in the asset's own 25 frames even on a 23.976 sequence, so that no
// clip starts before its asset's media.
TEST_F(FCPXMLDocument, ARecordersTimecodeStartsItsAudio) {
    const Clip camera = clip(1, "A.mov", MediaKind::video, 23.976);
    Clip recorder = clip(2, "T001.wav", MediaKind::audio, 0, 30);
    // 900000 frames at 25 a second are 36000 s, ten hours, which the asset writes as
    // 90000000/2500s.
    recorder.timecode = SourceTimecode(900000, 25, 1, false, SourceTimecode::Origin::container);
    Item select = item(recorder, 2, 4);
    select.moment = "Vows";
    ExportOptions options;
    options.alternates = true;
    Item shot = item(camera, 0, 1);
    shot.alternates = {{recorder, {1, 3}, "Sound"}};
    const std::string text = document("Selects", {shot, select}, "Tarnix", options);
    expectValidFCPXML(text);

    const auto assets = linesWith(text, "<asset ");
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_NE(assets[1].find("name=\"T001\" start=\"90000000/2500s\" duration=\"75000/2500s\""), std::string::npos)
        << assets[1];
    // One line mixes two units. The start is 2 s, or 50 frames of 25, after the asset's start,
    // while offset and duration count sequence frames of 1001/24000 s: 24 frames for the shot
    // before it and 48 for this one.
    EXPECT_EQ(linesWith(text, "name=\"T001\" offset="),
              (std::vector<std::string>{"            <asset-clip ref=\"a2\" name=\"T001\" offset=\"24024/24000s\" "
                                        "start=\"90005000/2500s\" duration=\"48048/24000s\" audioRole=\"dialogue\">"}));
    // The alternate's range is 2 s long, but the shot it hangs on lasts 1 s, so it is cut to the
    // shot's 24 frames.
    EXPECT_EQ(linesWith(text, "name=\"Sound\""),
              (std::vector<std::string>{"              <asset-clip ref=\"a2\" lane=\"1\" offset=\"0/24000s\" "
                                        "name=\"Sound\" "
                                        "start=\"90002500/2500s\" duration=\"24024/24000s\" enabled=\"0\" "
                                        "audioRole=\"dialogue\"/>"}));
    // The keyword clip of the select counts from the same start.
    EXPECT_EQ(linesWith(text, "<keyword "),
              (std::vector<std::string>{
                  "        <keyword start=\"90005000/2500s\" duration=\"5000/2500s\" value=\"Vows\"/>",
                  "              <keyword start=\"90005000/2500s\" duration=\"5000/2500s\" value=\"Vows\"/>"}));

    // Without a timecode the audio keeps the sequence's frames from zero.
    recorder.timecode.reset();
    const std::string plain = document("Selects", {shot, item(recorder, 2, 4)}, "Tarnix", ExportOptions{});
    EXPECT_NE(linesWith(plain, "<asset ")[1].find("start=\"0s\""), std::string::npos);
    // 67 is the column where the start attribute begins, so this also pins the length of what
    // stands before it on the line. The value is 48 sequence frames of 1001.
    EXPECT_EQ(linesWith(plain, "name=\"T001\" offset=").at(0).find("start=\"48048/24000s\""), 67u);
}

// A recorder's timecode kept in samples, 10:00:00.5 beside a camera's
// 10:00:00:00: its asset starts on that sample, and in a multicam its sound
// lies exactly 0.5 s after the camera's first frame, the clip starting on
// the media's first frame at or after that with its own start cut by the rest.
TEST_F(FCPXMLDocument, ARecordersStartToTheSample) {
    Clip recorder = clip(2, "T001.wav", MediaKind::audio, 0, 30);
    // 36000.5 s at 48000 samples a second are 1728024000 samples.
    recorder.timecode = SourceTimecode(1728024000, 48000, 1, false, SourceTimecode::Origin::container);
    struct Case {
        double fps;
        std::string recorderLine;
    };
    // At 25 fps 0.5 s is 12.5 frames, so the clip waits for frame 13, at 0.52 s. The 0.02 s it
    // missed are 960 samples, which are added to its start, and the 29.98 s left hold 749 whole
    // frames. At 24 fps 0.5 s is exactly frame 12, so the start stays as it was and all 720 frames
    // remain.
    const Case cases[] = {
        {25, "          <asset-clip ref=\"a2\" name=\"T001\" offset=\"1300/2500s\" start=\"1728024960/48000s\" "
             "duration=\"74900/2500s\" audioRole=\"dialogue\"/>"},
        {24, "          <asset-clip ref=\"a2\" name=\"T001\" offset=\"1200/2400s\" start=\"1728024000/48000s\" "
             "duration=\"72000/2400s\" audioRole=\"dialogue\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        Clip camera = clip(1, "A.mov", MediaKind::video, c.fps);
        // The casts suit the whole rates used in these cases; a rate such as 23.976 would be cut
        // to 23.
        camera.timecode = SourceTimecode(36000 * static_cast<std::int64_t>(c.fps), static_cast<std::int64_t>(c.fps), 1,
                                         false, SourceTimecode::Origin::container);
        Item select = item(camera, 2, 4);
        // Here the multicam's layout is given outright, with each clip's place in seconds, instead
        // of being worked out from the ranges of the angles.
        select.multicam = Multicam{"A Multicam", {{"A", {{camera, 0}}}, {"Recorder", {{recorder, 0.5}}}}};
        ExportOptions options;
        options.multicam = true;
        const std::string text = document("Selects", {select}, "Tarnix", options);
        expectValidFCPXML(text);

        const auto assets = linesWith(text, "<asset ");
        ASSERT_EQ(assets.size(), 2u);
        EXPECT_NE(assets[1].find("name=\"T001\" start=\"1728024000/48000s\" duration=\"1440000/48000s\""),
                  std::string::npos)
            << assets[1];
        EXPECT_EQ(linesWith(text, "name=\"T001\" offset="), std::vector<std::string>{c.recorderLine});
    }

    // On a spine, with its keyword clip, it counts in samples too.
    Item alone = item(recorder, 2, 4);
    alone.moment = "Vows";
    const std::string text = document("Selects", {alone}, "Tarnix", ExportOptions{});
    expectValidFCPXML(text);
    // Two seconds in are 96000 samples past the asset's start. The duration on the spine stays in
    // sequence frames, while the keyword clip below writes the same 2 s in samples.
    EXPECT_NE(
        linesWith(text, "name=\"T001\" offset=").at(0).find("start=\"1728120000/48000s\" duration=\"5000/2500s\""),
        std::string::npos);
    EXPECT_EQ(linesWith(text, "<keyword ").at(0),
              "        <keyword start=\"1728120000/48000s\" duration=\"96000/48000s\" value=\"Vows\"/>");
}

TEST_F(FCPXMLDocument, TwoTimelinesAndLooseNamesStayWellFormed) {
    // A file name may hold bytes that are not text. The control character is dropped, and each
    // lone 0xE9, which is not valid UTF-8, becomes the replacement character U+FFFD.
    Clip odd = clip(1, "cam\x01 \xE9t\xE9.mov");
    const Clip b = clip(2, "B.mov", MediaKind::video, 29.97);
    // An empty timeline is accepted beside filled ones and written with a duration of 0; the
    // export is refused when all of them are empty.
    const std::string text =
        document({{"First \"cut\"", {item(odd, 0, 0.01)}}, {"Empty", {}}, {"Second", {item(b, 1, 2)}}}, "Tarnix",
                 ExportOptions{});
    expectValidFCPXML(text);
    EXPECT_EQ(linesWith(text, "<project "),
              (std::vector<std::string>{"      <project name=\"First &quot;cut&quot;\">",
                                        "      <project name=\"Empty\">", "      <project name=\"Second\">"}));
    EXPECT_NE(text.find("name=\"cam \xEF\xBF\xBDt\xEF\xBF\xBD\""), std::string::npos);
    // Shorter than half a frame still takes one frame.
    EXPECT_NE(text.find("<sequence format=\"r1\" duration=\"100/2500s\""), std::string::npos);
    EXPECT_NE(text.find("<sequence format=\"r1\" duration=\"0/2500s\""), std::string::npos);
    // In drop-frame timecode one hour is 107892 frames, since 108 of the 108000 numbers are
    // skipped, and 107892 * 1001 gives 107999892. One second is 29.97 frames, rounded to 30, or
    // 30030/30000 s.
    EXPECT_NE(text.find("<sequence format=\"r2\" duration=\"30030/30000s\" tcStart=\"107999892/30000s\" "
                        "tcFormat=\"DF\""),
              std::string::npos);
}

} // namespace
} // namespace tarnix::FCPXML
