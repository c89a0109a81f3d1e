/*
 * Checks the options of a timeline export: the handles a user types, the format with its file
 * extension, and equality and hashing of the whole set. Handles are held as frames or as seconds,
 * and parse and argument convert them from and to text. The format tests cover both the fixed
 * names and the choice made from a file name.
 */
#include <gtest/gtest.h>

#include "domain/editorial/export_options.h"

namespace tarnix {
namespace {

using Handles = ExportHandles;

TEST(ExportHandles, ReadsWhatUsersType) {
    struct Case {
        const char* text;
        std::optional<Handles> handles;
    };
    // A number ending in f is whole frames; one ending in s, or in nothing, is seconds and may
    // have a fraction or an exponent. Either case of the letter works. Spaces and tabs around the
    // text are dropped, but a newline or a space before the letter is refused. Zero in any unit is
    // the same as no handles, and so is "-0", while other negative numbers, infinities and values
    // too large for a double are refused.
    const Case cases[] = {
        {" 12F ", Handles{Handles::Frames{12}}},
        {"\t12f", Handles{Handles::Frames{12}}},
        {"+3f", Handles{Handles::Frames{3}}},
        {"0f", Handles{}},
        {"0", Handles{}},
        {"0s", Handles{}},
        {"-0", Handles{}},
        {"1.5", Handles{Handles::Seconds{1.5}}},
        {"1.5s", Handles{Handles::Seconds{1.5}}},
        {"2S", Handles{Handles::Seconds{2}}},
        {"1e1", Handles{Handles::Seconds{10}}},
        {"-1", std::nullopt},
        {"-1f", std::nullopt},
        {"1.5f", std::nullopt},
        {"f", std::nullopt},
        {"s", std::nullopt},
        {"", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e999", std::nullopt},
        {"abc", std::nullopt},
        {"12 f", std::nullopt},
        {"\n5", std::nullopt},
        {"99999999999999999999f", std::nullopt}, // beyond 64 bits and not a number of seconds
    };
    // The quotes make leading and trailing blanks visible in a failure message.
    for (const Case& c : cases) EXPECT_EQ(Handles::parse(c.text), c.handles) << '"' << c.text << '"';
}

TEST(ExportHandles, ArgumentsReadBack) {
    struct Case {
        Handles handles;
        const char* argument;
    };
    // Seconds are written with as few digits as read back to the same number, so 0.1 stays "0.1s".
    // Very small and very large values take an exponent: 1e17 is still written out, 1e20 isn't. No
    // handles are written as a bare "0".
    const Case cases[] = {
        {Handles{Handles::Seconds{2.0}}, "2s"},
        {Handles{Handles::Seconds{1.5}}, "1.5s"},
        {Handles{Handles::Seconds{0.1}}, "0.1s"},
        {Handles{Handles::Seconds{1e-5}}, "1e-05s"},
        {Handles{Handles::Seconds{1e17}}, "100000000000000000s"},
        {Handles{Handles::Seconds{1e20}}, "1e+20s"},
        {Handles{Handles::Frames{12}}, "12f"},
        {Handles{}, "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.handles.argument(), c.argument);
        EXPECT_EQ(Handles::parse(c.handles.argument()), c.handles) << c.argument;
    }
}

TEST(ExportHandles, Durations) {
    const Handles twelve{Handles::Frames{12}};
    EXPECT_DOUBLE_EQ(twelve.seconds(24), 0.5);
    // A frame rate of zero or less can't divide, so 25 frames a second stand in: 12 / 25 = 0.48.
    EXPECT_DOUBLE_EQ(twelve.seconds(0), 0.48);
    EXPECT_DOUBLE_EQ(twelve.seconds(-30), 0.48);
    EXPECT_DOUBLE_EQ(Handles{Handles::Seconds{1.5}}.seconds(24), 1.5);
    EXPECT_DOUBLE_EQ(Handles{}.seconds(24), 0);

    const auto& choices = Handles::choices();
    ASSERT_EQ(choices.size(), 4u);
    EXPECT_EQ(choices[0], (std::pair<std::string, Handles>{"None", Handles{}}));
    EXPECT_EQ(choices[1], (std::pair<std::string, Handles>{"12 Frames", twelve}));
    EXPECT_EQ(choices[3], (std::pair<std::string, Handles>{"2 Seconds", Handles{Handles::Seconds{2}}}));
}

TEST(ExportFormat, TextsTitlesAndDocuments) {
    // Resolve and Premiere both write .xml, so the extension alone can't tell these two apart.
    EXPECT_EQ(fileExtension(ExportFormat::resolve), "xml");
    EXPECT_EQ(fileExtension(ExportFormat::finalCut), "fcpxml");
    EXPECT_EQ(displayName(ExportFormat::resolve), "DaVinci Resolve");
    EXPECT_TRUE(isXMEML(ExportFormat::premiere));
    EXPECT_FALSE(isXMEML(ExportFormat::finalCut));
    for (ExportFormat format : allExportFormats) EXPECT_EQ(exportFormatFromText(toText(format)), format);
    // The stored text has to match exactly; neither capitals nor a space are forgiven.
    EXPECT_FALSE(exportFormatFromText("FinalCut"));
    EXPECT_FALSE(exportFormatFromText("final cut"));
}

// The extension typed into the panel wins over a format kept from an
// earlier export.
TEST(ExportFormat, ATypedExtensionOfTheOtherKindPicksItsFormat) {
    using F = ExportFormat;
    struct Case {
        const char* name;
        F chosen;
        F written;
    };
    // An .xml name moves Final Cut to Premiere but leaves Resolve alone, since Resolve already
    // writes that kind. Case doesn't matter and the last extension decides: "Q1.fcpxml.xml" counts
    // as .xml, and "notes.fcpxml.txt", whose ending belongs to no format, keeps the chosen one.
    const Case cases[] = {
        {"Q1.fcpxml", F::resolve, F::finalCut},
        {"Q1.FCPXML", F::premiere, F::finalCut},
        {"Q1.fcpxml", F::finalCut, F::finalCut},
        {"Q1.xml", F::finalCut, F::premiere},
        {"Q1.XML", F::resolve, F::resolve},
        {"Q1.xml", F::premiere, F::premiere},
        {"Q1.fcpxml.xml", F::resolve, F::resolve},
        {"Q1", F::resolve, F::resolve},
        {"notes.fcpxml.txt", F::finalCut, F::finalCut},
    };
    for (const Case& c : cases) EXPECT_EQ(exportFormatForName(c.name, c.chosen), c.written) << c.name;
}

TEST(ExportOptions, DefaultsAndEquality) {
    const ExportOptions defaults;
    EXPECT_EQ(defaults.handles, Handles{});
    EXPECT_EQ(defaults.timelineStart, "01:00:00:00");
    EXPECT_FALSE(defaults.multicam || defaults.alternates || defaults.library);

    ExportOptions other = defaults;
    other.handles = Handles{Handles::Seconds{0.5}};
    EXPECT_NE(defaults, other);
    // Starting again from the defaults leaves library as the one field that differs.
    other = defaults;
    other.library = "";
    EXPECT_NE(defaults, other);
    // Unequal values may share a hash in general; this pins that library takes part in it.
    EXPECT_NE(std::hash<ExportOptions>{}(defaults), std::hash<ExportOptions>{}(other));
    // Frames 1 and seconds 1 are different handles.
    EXPECT_NE(Handles{Handles::Frames{1}}, Handles{Handles::Seconds{1}});
}

} // namespace
} // namespace tarnix
