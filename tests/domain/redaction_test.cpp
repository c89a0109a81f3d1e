/*
 * Checks that text meant for a diagnostics report loses paths, file names, quoted text and known
 * private strings while its ordinary wording survives. A Redaction is built from the strings to
 * hide, cleans them once, and then applies them together with the general patterns. Timing lines
 * from the log are cut down further, and error codes are collected separately.
 */
#include <gtest/gtest.h>

#include "domain/reports/diagnostics_report.h"
#include "domain/reports/redaction.h"

namespace tarnix {
namespace {

TEST(Redaction, ReplacesPathsFileNamesAndQuotes) {
    const Redaction redaction;
    struct Case {
        const char* text;
        const char* expected;
    };
    // A path starts at a slash even inside a word, as in "either/or", and ends at a blank, so
    // "/Volumes/A B/c.mov" becomes two paths around a surviving B. A slash standing alone stays.
    // Extensions of one letter or of eight characters do not make a file name, and the apostrophe
    // in "don't" opens no quote.
    const Case cases[] = {
        {"either/or", "either<path>"},
        {"open /Volumes/A B/c.mov", "open <path> B<path>"},
        {"a / b", "a / b"},
        {"at ~/Movies/x and file:///tmp/y", "at <path> and <path>"},
        {"C:\\clips\\a.mov or C:x", "<path> or C:x"},
        {"read \"/tmp/a\" fast", "read <text> fast"},
        {"version 1.2 took 35.2ms", "version 1.2 took 35.2ms"},
        {"beach.mov and a.b and a.toolong7", "<file> and a.b and a.toolong7"},
        {"don't touch 'clip one' now", "don't touch <text> now"},
        {"\u201Cbeach\u201D and \u2018sea\u2019", "<text> and <text>"},
    };
    for (const Case& c : cases) EXPECT_EQ(redaction.apply(c.text), c.expected) << c.text;
}

TEST(Redaction, ReplacesKnownStringsWholeAndApart) {
    // "é" as e + U+0301 is one character: too short to use.
    const Redaction redaction({" Anna ", "anna", "Anna Berg", "x", "e\u0301", "#tag", "beach.mov"});
    // Entries are trimmed, repeats that differ in case keep the first spelling, and longer strings
    // come first. Ties keep the given order.
    EXPECT_EQ(redaction.known(), (std::vector<std::string>{"Anna Berg", "beach.mov", "Anna", "#tag"}));
    struct Case {
        const char* text;
        const char* expected;
    };
    // The longest match has to go first: replacing Anna before Anna Berg would leave the surname
    // readable. Letters next to a name block the match, as in Joanna, but "#tag" starts with a
    // mark and matches right after "my".
    const Case cases[] = {
        {"ANNA BERG and anna", "<text> and <text>"},
        {"Joanna and Annabel", "Joanna and Annabel"},
        {"Anna's clip", "<text>'s clip"},
        {"my#tag", "my<text>"},
        {"beach.mov", "<text>"},
        {"x \u00E9 y", "x \u00E9 y"},
        {"x e\u0301 y", "x e\u0301 y"},
    };
    for (const Case& c : cases) EXPECT_EQ(redaction.apply(c.text), c.expected) << c.text;
}

TEST(Redaction, CutsLongResultsByCharacters) {
    const Redaction redaction;
    const std::string exact(300, 'a');
    EXPECT_EQ(redaction.apply(exact), exact);
    // 301 characters are cut to 300, and the ellipsis comes on top of that limit.
    EXPECT_EQ(redaction.apply(exact + "b"), exact + "\u2026");
    std::string accents;
    for (int i = 0; i < 301; ++i) accents += "e\u0301";
    // Each accented letter takes three bytes but counts as one character, so 300 of them keep 900
    // bytes and no accent is torn from its letter.
    EXPECT_EQ(redaction.apply(accents), accents.substr(0, 900) + "\u2026");
}

TEST(Redaction, ReducesCommandTimingLines) {
    const Redaction redaction;
    EXPECT_EQ(redaction.logLine("search 84.2ms beach /home/u/a.mov"), "search 84.2ms");
    EXPECT_EQ(redaction.logLine("  add_range 3ms 12  "), "add_range 3ms");
    // The short form needs a lower-case command followed by a number joined to "ms". Other lines
    // get the normal redaction instead, as does the one below with a blank before "ms".
    EXPECT_EQ(redaction.logLine("Search 84.2ms beach"), "Search 84.2ms beach");
    EXPECT_EQ(redaction.logLine("search 84.2 ms /tmp/x"), "search 84.2 ms <path>");
    EXPECT_EQ(redaction.logLine("search 8ms a\nb"), "search 8ms a\nb");
    EXPECT_EQ(Redaction::paths("in /tmp/a.mov \"q\""), "in <path> \"q\"");
}

TEST(Redaction, CollectsDistinctErrorCodes) {
    // "-12" has too few digits and "-1234" hangs on a letter, so neither counts as a code.
    EXPECT_EQ(DiagnosticsReport::codes("-12 -123 x-1234 EPERM ERROR"),
              (std::vector<std::string>{"-123", "EPERM", "ERROR"}));
    EXPECT_EQ(DiagnosticsReport::codes("ENOENT then ENOENT, 1.-500 and -1234567 EX"),
              (std::vector<std::string>{"ENOENT"}));
}

} // namespace
} // namespace tarnix
