/*
 * Runs tables of texts and instants through parseISODate and isoDateText, the two directions
 * between ISO date text and seconds since 1970. The parsing test reads each text in both the
 * default form and the media form, whose rules differ. The writing test also feeds its
 * whole-second results back through the parser, so the two functions have to agree.
 */
#include <gtest/gtest.h>

#include "domain/base/date.h"

namespace tarnix {
namespace {

TEST(Date, ParsesStrictISODateTimes) {
    constexpr double may1st = 1714572187; // 2024-05-01T14:03:07Z
    struct Case {
        const char* text;
        std::optional<double> internet;
        std::optional<double> media;
    };
    // An offset is subtracted to reach UTC: 16:03:07+02:00 and 06:33:07-07:30 both come to
    // 14:03:07Z. The media form also takes an offset without its colon and a fraction of a second,
    // which it keeps, as the 0.5 in the sixth row; the default form refuses both, even a fraction
    // of zeros.
    const Case cases[] = {
        {"2024-05-01T14:03:07Z", may1st, may1st},
        {"2024-05-01T16:03:07+02:00", may1st, may1st},
        {"2024-05-01T06:33:07-07:30", may1st, may1st},
        {"2024-05-01T16:03:07+0200", std::nullopt, may1st},
        {"2024-05-01T14:03:07.000000Z", std::nullopt, may1st},
        {"2024-05-01T14:03:07.5+00:00", std::nullopt, may1st + 0.5},
        {"2024-02-29T00:00:00Z", 1709164800, 1709164800},
        {"1969-12-31T23:59:59Z", -1, -1},
        // Dates that are not: each once rolled over into the next field.
        {"2024-13-01T14:03:07Z", std::nullopt, std::nullopt},
        {"2023-02-29T00:00:00Z", std::nullopt, std::nullopt},
        {"2024-04-31T00:00:00Z", std::nullopt, std::nullopt},
        {"2024-00-10T00:00:00Z", std::nullopt, std::nullopt},
        {"2024-05-00T00:00:00Z", std::nullopt, std::nullopt},
        {"2024-05-01T24:00:00Z", std::nullopt, std::nullopt},
        {"2024-05-01T14:60:00Z", std::nullopt, std::nullopt},
        {"2024-05-01T14:03:60Z", std::nullopt, std::nullopt},
        {"2024-05-01T14:03:07+24:00", std::nullopt, std::nullopt},
        {"2024-05-01T14:03:07+02:60", std::nullopt, std::nullopt},
        // Not the form.
        {"2024-05-01T14:03:07", std::nullopt, std::nullopt},
        {"2024-05-01 14:03:07Z", std::nullopt, std::nullopt},
        {"2024-05-01t14:03:07Z", std::nullopt, std::nullopt},
        {"2024-5-01T14:03:07Z", std::nullopt, std::nullopt},
        {"2024-05-01T14:03:07.Z", std::nullopt, std::nullopt},
        {"2024-05-01T14:03:07Z ", std::nullopt, std::nullopt},
        {"2024-05-01T14:03:07+02", std::nullopt, std::nullopt},
        {"2024-05-01T14:03:07+2:00", std::nullopt, std::nullopt},
        {"+024-05-01T14:03:07Z", std::nullopt, std::nullopt},
        {"2024-05-01", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto internet = parseISODate(c.text);
        const auto media = parseISODate(c.text, ISODateForm::media);
        // Both sides become optional<double>, so a refused text compares as nullopt instead of
        // being dereferenced.
        EXPECT_EQ(internet ? std::optional(internet->secondsSince1970) : std::nullopt, c.internet) << c.text;
        EXPECT_EQ(media ? std::optional(media->secondsSince1970) : std::nullopt, c.media) << c.text;
    }
}

TEST(Date, WritesTheInternetFormInUTC) {
    struct Case {
        double seconds;
        const char* text;
    };
    // The fraction is dropped by rounding down, not toward zero: -0.5 falls in the last second of
    // 1969, where truncation would write 1970-01-01T00:00:00Z.
    const Case cases[] = {
        {1714572187, "2024-05-01T14:03:07Z"}, {1714572187.9, "2024-05-01T14:03:07Z"},
        {1709164800, "2024-02-29T00:00:00Z"}, {-1, "1969-12-31T23:59:59Z"},
        {-0.5, "1969-12-31T23:59:59Z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isoDateText(Date{c.seconds}), c.text) << c.seconds;
        // The text holds whole seconds, so 1714572187.9 and -0.5 can't come back as they went in
        // and skip the round trip.
        if (c.seconds == static_cast<double>(static_cast<long long>(c.seconds))) {
            EXPECT_EQ(parseISODate(c.text)->secondsSince1970, c.seconds);
        }
    }
}

} // namespace
} // namespace tarnix
