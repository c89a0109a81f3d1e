#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/fcpxml_item.h"

// Times, frame durations and text as every interchange writer writes them.
namespace tarnix::FCPXML {

// One frame lasts num/dent seconds (1001/30000 at 29.97 frames a second).
struct FrameDuration {
    std::int64_t num = 100;
    std::int64_t dent = 2500;

    bool operator==(const FrameDuration&) const = default;
};

// The frame duration of 25 frames a second, which audio and stills count in.
inline constexpr FrameDuration pal{100, 2500};

// A count as a double, where the arithmetic of times needs one.
inline double asDouble(std::int64_t value) { return static_cast<double>(value); }
// The nearest whole number, halves away from zero.
std::int64_t nearest(double x);
// The whole frames that fit in x frames, forgiving floating-point noise just
// below a whole number.
std::int64_t wholeFrames(double x);

// frames × num, "/", dent, "s", never reduced: 48 frames at 1001/24000 are
// "48048/24000s".
std::string time(std::int64_t frames, FrameDuration frame);
// The standard rate within 2 % of fps, else 100/(fps × 100); 1001/60000 for
// a rate that is not above 0.
FrameDuration frameDuration(double fps);
// Euclid's divisor made positive; 1 in place of 0.
std::int64_t gcd(std::int64_t a, std::int64_t b);

// Where a sequence's timecode starts and how it counts.
struct TimelineStart {
    std::int64_t frames = 0;
    bool dropFrame = false;
};
// The typed start timecode read at the sequence's rate; drop-frame when the
// text says so, else as the first video clip's own timecode counts, else as
// NTSC rates count by default.
TimelineStart timelineStart(std::string_view text, FrameDuration frame, const std::vector<Item>& items);

// Free text fit for an attribute or element: the five XML specials but the
// apostrophe escaped, bytes that are not UTF-8 replaced by U+FFFD and
// characters XML cannot hold (control characters but tab, line feed and
// carriage return; U+FFFE and U+FFFF) dropped.
std::string escape(std::string_view text);

// A file name without its extension; a name without a dot, or whose only dot
// begins it, stays whole.
std::string nameWithoutExtension(std::string_view filename);

// Texts joined with a separator between each two.
std::string joined(const std::vector<std::string>& texts, std::string_view separator);

// An id of a series: the prefix and the number ("r1", "a2", "m1-3").
std::string numbered(std::string_view prefix, std::int64_t number);

// One attribute as the writers put it after an element's name or another
// attribute: a blank, the name, "=" and the value in double quotes. The
// value is written as given: escaping is the caller's.
void addAttribute(std::string& out, std::string_view name, std::string_view value);

} // namespace tarnix::FCPXML
