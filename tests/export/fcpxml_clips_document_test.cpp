/*
 * Writes loose clips as FCPXML, with or without an event around them, and compares single lines or
 * whole blocks of the text. Items naming the same clip share one asset, and times are written as
 * whole frames over a rate, so 25 fps gives multiples of 100/2500 s. The fixture supplies clips
 * whose files exist, because the writer refuses a clip whose file is gone, and it checks the
 * documents against the DTD.
 */
#include <gtest/gtest.h>

#include "documents.h"
#include "export/fcpxml_clips_document.h"

namespace tarnix::FCPXML {
namespace {

using testing::linesWith;

class FCPXMLClipsDocument : public testing::ExportFixture {};

TEST_F(FCPXMLClipsDocument, LooseClipsWithoutAnEvent) {
    const Clip a = clip(1, "A001.mov");
    const Clip still = clip(2, "board.jpg", MediaKind::photo);
    const Clip voice = clip(3, "voice.wav", MediaKind::audio);
    const std::string text = clipsDocument({item(a, 10, 12), item(still, 3, 3), item(voice, 1, 2), item(a, 20, 21)},
                                           std::nullopt, std::nullopt);
    // When the DTD is absent, the skip returns from the helper alone, so the comparisons below
    // still run.
    expectValidFCPXML(text);
    EXPECT_EQ(linesWith(text, "<import-options>").size(), 0u);
    EXPECT_EQ(linesWith(text, "<asset ").size(), 3u);
    EXPECT_EQ(linesWith(text, "clip ref=\"a1\"").size(), 2u);
    EXPECT_EQ(
        linesWith(text, "  <asset-clip ref=\"a1\""),
        (std::vector<std::string>{
            "  <asset-clip ref=\"a1\" name=\"A001\" start=\"25000/2500s\" duration=\"5000/2500s\" tcFormat=\"NDF\"/>",
            "  <asset-clip ref=\"a1\" name=\"A001\" start=\"50000/2500s\" duration=\"2500/2500s\" tcFormat=\"NDF\"/>",
        }));
    // A still picked with an empty range (3 to 3) gets a length of 4 s, 10000/2500, and starts at
    // 0s whatever time was asked for.
    EXPECT_EQ(
        linesWith(text, "ref=\"a2\""),
        (std::vector<std::string>{"  <asset-clip ref=\"a2\" name=\"board\" start=\"0s\" duration=\"10000/2500s\"/>"}));
    EXPECT_EQ(linesWith(text, "ref=\"a3\""),
              (std::vector<std::string>{"  <asset-clip ref=\"a3\" name=\"voice\" start=\"2500/2500s\" "
                                        "duration=\"2500/2500s\" audioRole=\"dialogue\"/>"}));
}

TEST_F(FCPXMLClipsDocument, ClipsInAnEventAreNamedByTheirStart) {
    Clip a = clip(1, "A001.mov", MediaKind::video, 25, 7200);
    // At 25 fps 3725.9 s is frame 93147.5, which rounds to 93148 and is written as 9314800/2500s.
    // The end, 3727 s, is frame 93175, which leaves 27 frames. The name uses whole seconds cut
    // down instead: 3725 is 1:02:05.
    Item select = item(a, 3725.9, 3727);
    select.moment = "First dance";
    select.why = "best smile";
    select.notes = {{3726.5, "spin"}};
    const std::string text =
        clipsDocument({select, item(a, 10, 12)}, std::string("Day 1"), std::string("/lib/Edit.fcpbundle"));
    expectValidFCPXML(text);
    EXPECT_LT(text.find("<import-options>"), text.find("<resources>"));
    const std::string expected =
        "  <event name=\"Day 1\">\n"
        "    <asset-clip ref=\"a1\" name=\"A001 at 1:02:05\" start=\"9314800/2500s\" "
        "duration=\"2700/2500s\" tcFormat=\"NDF\">\n"
        "      <keyword start=\"9314800/2500s\" duration=\"2700/2500s\" value=\"First dance\"/>\n"
        "      <marker start=\"9314800/2500s\" duration=\"100/2500s\" value=\"best smile\"/>\n"
        "      <marker start=\"9316300/2500s\" duration=\"100/2500s\" value=\"spin\"/>\n"
        "    </asset-clip>\n"
        "    <asset-clip ref=\"a1\" name=\"A001 at 0:10\" start=\"25000/2500s\" "
        "duration=\"5000/2500s\" tcFormat=\"NDF\"/>\n"
        "  </event>\n"
        "</fcpxml>\n";
    EXPECT_EQ(text.substr(text.find("  <event")), expected);

    // An empty name still asks for an event, unlike no name at all, which puts the clips straight
    // under the root.
    const std::string unnamed = clipsDocument({item(a, 10, 12)}, std::string(), std::nullopt);
    expectValidFCPXML(unnamed);
    EXPECT_NE(unnamed.find("  <event name=\"\">\n    <asset-clip ref=\"a1\" name=\"A001 at 0:10\""), std::string::npos);
}

TEST_F(FCPXMLClipsDocument, RefusesNothingAndOfflineDrives) {
    EXPECT_THROW(clipsDocument({}, std::nullopt, std::nullopt), ExportError);
    Clip gone = clip(1, "A.mov");
    gone.path = "/nonexistent/volume/A.mov";
    try {
        clipsDocument({item(gone, 0, 1)}, std::nullopt, std::nullopt);
        ADD_FAILURE() << "an offline clip was exported";
    } catch (const ExportError& error) {
        EXPECT_EQ(error.which(), ExportError::Case::offline);
    }
}

TEST(FCPXMLClockText, MinutesOrHours) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Parts of a second are cut, so 3599.9 stays at 59:59 and does not reach the hour form.
    // Negative times read as 0:00, and hours are not padded.
    const Case cases[] = {{-3, "0:00"},      {0, "0:00"},         {10.9, "0:10"},
                          {3599.9, "59:59"}, {3725.9, "1:02:05"}, {36000, "10:00:00"}};
    for (const Case& c : cases) EXPECT_EQ(clockText(c.seconds), c.text) << c.seconds;
}

} // namespace
} // namespace tarnix::FCPXML
