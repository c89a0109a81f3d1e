/*
 * Holds the arithmetic and text helpers the FCPXML writers share. frameDuration turns a rate into
 * a fraction of a second, nearest and wholeFrames bring computed counts to integers, and time
 * multiplies count and fraction into the rational seconds a document holds. timelineStart reads a
 * start timecode against the same fraction. Free text goes through escape before addAttribute puts
 * it between quotes.
 */
#include "export/internal/fcpxml_time.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "domain/base/text.h"
#include "domain/time/source_timecode.h"
#include "domain/time/standard_rate.h"

namespace tarnix::FCPXML {

std::int64_t nearest(double x) {
    // Far beyond any frame count a document holds; keeps the conversion defined.
    constexpr double limit = 0x1p62;
    // NaN would pass through clamp and has no integer value, so it counts as 0; infinities stop at
    // the limit.
    if (std::isnan(x)) return 0;
    return static_cast<std::int64_t>(std::round(std::clamp(x, -limit, limit)));
}

std::int64_t wholeFrames(double x) {
    constexpr double limit = 0x1p62;
    if (std::isnan(x)) return 0;
    // The small addition keeps exact counts whole: 0.29 * 100 comes out just below 29 in binary
    // and would otherwise floor to 28.
    return static_cast<std::int64_t>(std::floor(std::clamp(x + 1e-9, -limit, limit)));
}

std::string time(std::int64_t frames, FrameDuration frame) {
    return std::to_string(frames * frame.num) + "/" + std::to_string(frame.dent) + "s";
}

FrameDuration frameDuration(double fps) {
    // Written as a negation so that NaN takes this branch along with zero and negative rates.
    if (!(fps > 0)) return {1001, 60000};
    if (const auto standard = nearestStandardRate(fps))
        return standard->ntsc ? FrameDuration{1001, standard->timebase * 1000}
                              : FrameDuration{100, standard->timebase * 100};
    // A rate without a standard match keeps two decimals, so 12.5 would give 100/1250.
    return {100, nearest(fps * 100)};
}

std::int64_t gcd(std::int64_t a, std::int64_t b) {
    while (b != 0) {
        const std::int64_t r = a % b;
        a = b;
        b = r;
    }
    a = a < 0 ? -a : a;
    // The result is never zero, so timelineStart can divide by it.
    return a == 0 ? 1 : a;
}

TimelineStart timelineStart(std::string_view text, FrameDuration frame, const std::vector<Item>& items) {
    const std::int64_t g = gcd(frame.num, frame.dent);
    const std::int64_t rateNum = frame.dent / g, rateDen = frame.num / g;
    const bool ntsc = SourceTimecode::isNTSC(rateNum, rateDen);

    std::optional<bool> hint;
    const auto video =
        std::find_if(items.begin(), items.end(), [](const Item& item) { return item.clip.kind == MediaKind::video; });
    if (video != items.end() && video->clip.timecode &&
        video->clip.timecode->origin == SourceTimecode::Origin::container)
        hint = video->clip.timecode->dropFrame;

    // The rate gives the default, the first video's container timecode overrides it, and a
    // semicolon or comma in the text overrides both.
    bool drop = ntsc;
    if (text.find(';') != std::string_view::npos || text.find(',') != std::string_view::npos)
        drop = true;
    else if (hint)
        drop = *hint;

    if (const auto parsed = SourceTimecode::parse(text, rateNum, rateDen, drop))
        return {parsed->startFrame, parsed->dropFrame};
    // Text that does not parse starts at 0. A semicolon may have set drop at a rate such as 25, so
    // it counts here for NTSC rates alone.
    return {0, ntsc && drop};
}

std::string escape(std::string_view raw) {
    // Only text with bytes beyond ASCII can hold malformed UTF-8 or U+FFFE.
    const bool ascii = std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const std::string valid = ascii ? std::string(raw) : validUTF8(raw);
    std::string out;
    out.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const char c = valid[i];
        // XML 1.0 cannot hold these control characters, not even as character references.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
        // U+FFFE and U+FFFF are well-formed UTF-8 but not allowed in XML 1.0. Adding 2 plus the
        // loop's own step passes their three bytes.
        if (c == '\xEF' && valid.compare(i, 2, "\xEF\xBF") == 0 && i + 2 < valid.size() &&
            (valid[i + 2] == '\xBE' || valid[i + 2] == '\xBF')) {
            i += 2;
            continue;
        }
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string nameWithoutExtension(std::string_view filename) {
    const std::size_t dot = filename.rfind('.');
    // A leading dot starts no extension: .mov stays whole, while a.b.mov gives a.b.
    if (dot == std::string_view::npos || dot == 0) return std::string(filename);
    return std::string(filename.substr(0, dot));
}

std::string joined(const std::vector<std::string>& texts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += separator;
        out += texts[i];
    }
    return out;
}

std::string numbered(std::string_view prefix, std::int64_t number) {
    // Appended rather than concatenated with "+": g++ 12 warns wrongly about
    // overlapping copies on a literal plus a temporary.
    std::string id(prefix);
    id += std::to_string(number);
    return id;
}

void addAttribute(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    // The value goes in as it is, so text that may hold quotes or markup has to be escaped by the
    // caller.
    out += value;
    out += '"';
}

} // namespace tarnix::FCPXML
