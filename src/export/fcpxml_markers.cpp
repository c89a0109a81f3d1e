/*
 * Turns a select's notes, reason and section into markers, and writes markers and keywords as
 * FCPXML lines. Each writer's marks function gives marksAt its own way from seconds to frames, and
 * marksAt then places, merges and orders the texts. annotationLines puts the keyword line before
 * the marker lines; its start, length and offset must all be counted in the frame passed with
 * them.
 */
#include "export/internal/fcpxml_markers.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "domain/base/text.h"

namespace tarnix {

namespace {

using FCPXML::Item;
using FCPXML::Mark;

// Makes a blank text count as a missing one, so no marker is made from blanks.
std::optional<std::string> trimmed(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string_view kept = trimmedWhitespace(*text);
    if (kept.empty()) return std::nullopt;
    return std::string(kept);
}

// The marks of both writers; they differ only in where a note's time falls.
std::vector<Mark> marksAt(const Item& item, std::int64_t start, std::int64_t length,
                          const std::function<std::int64_t(double)>& frameOf) {
    // Without a frame to sit on there are no marks; the clamp below would also get an upper bound
    // under its lower one.
    if (length < 1) return {};
    std::vector<FCPXML::Note> notes = item.notes;
    // Works on a copy, so the item stays as it is. Notes that end up on one frame are joined in
    // order of time, equal times as given.
    std::stable_sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    std::map<std::int64_t, std::vector<std::string>> byFrame;
    // Notes outside the element are pulled to its edge instead of being lost: with start 100 and
    // length 50, frame 90 goes to 100 and frame 170 to 149.
    for (const FCPXML::Note& note : notes)
        byFrame[std::clamp(frameOf(note.time), start, start + length - 1)].push_back(note.text);

    const auto reason = trimmed(item.why);
    const auto section = trimmed(item.section);
    std::vector<Mark> marks;
    const auto atStart = byFrame.find(start);
    // The section claims the first frame as a chapter marker. Its note collects the reason and
    // then the notes on that frame, which are erased so that the last loop does not write them
    // again.
    if (section) {
        std::vector<std::string> parts;
        if (reason) parts.push_back(*reason);
        if (atStart != byFrame.end()) {
            parts.insert(parts.end(), atStart->second.begin(), atStart->second.end());
            byFrame.erase(atStart);
        }
        marks.push_back({start, *section,
                         parts.empty() ? std::nullopt : std::optional(FCPXML::joined(parts, partSeparator)), true});
    } else if (reason) {
        // Notes on the first frame come before the reason: they become the marker's value and the
        // reason its note. With no such notes the reason is the value itself.
        if (atStart != byFrame.end()) {
            marks.push_back({start, FCPXML::joined(atStart->second, partSeparator), *reason, false});
            byFrame.erase(atStart);
        } else {
            marks.push_back({start, *reason, std::nullopt, false});
        }
    }
    // The map runs in ascending frames and no key lies before start, so the marks come out in
    // order.
    for (const auto& [frame, texts] : byFrame)
        marks.push_back({frame, FCPXML::joined(texts, partSeparator), std::nullopt, false});
    return marks;
}

} // namespace

std::vector<Mark> FCPXML::marks(const Item& item, std::int64_t start, std::int64_t length, std::int64_t offset,
                                FrameDuration frame) {
    const double perFrame = static_cast<double>(frame.dent) / static_cast<double>(frame.num);
    // Note times count from the clip's start, so the source offset is added: at 25 frames per
    // second, 2 s with an offset of 1000 falls on frame 1050.
    return marksAt(item, start, length, [&](double time) { return offset + nearest(time * perFrame); });
}

std::string FCPXML::markerLines(const std::vector<Mark>& marks, FrameDuration frame, std::string_view indent) {
    std::string lines;
    for (const Mark& mark : marks) {
        lines += indent;
        lines += mark.chapter ? "<chapter-marker" : "<marker";
        addAttribute(lines, "start", time(mark.at, frame));
        addAttribute(lines, "duration", time(1, frame));
        addAttribute(lines, "value", escape(mark.value));
        if (mark.note) addAttribute(lines, "note", escape(*mark.note));
        lines += "/>\n";
    }
    return lines;
}

// The keyword spans the whole element. Its length is written as given, so callers must pass at
// least one frame.
std::string FCPXML::annotationLines(const Item& item, std::int64_t start, std::int64_t length, std::int64_t offset,
                                    FrameDuration frame, std::string_view indent) {
    std::string lines;
    if (const std::vector<std::string> keywords = item.keywords(); !keywords.empty()) {
        lines += indent;
        lines += "<keyword";
        addAttribute(lines, "start", time(start, frame));
        addAttribute(lines, "duration", time(length, frame));
        // A comma parts keywords here, which is why keywordText leaves none inside a keyword.
        addAttribute(lines, "value", escape(joined(keywords, ", ")));
        lines += "/>\n";
    }
    return lines + markerLines(marks(item, start, length, offset, frame), frame, indent);
}

std::vector<Mark> XMEML::marks(const Item& item, std::int64_t start, std::int64_t length, std::int64_t timebase,
                               bool ntsc) {
    // An NTSC timebase of 30 really runs at about 29.97, so a note at 10 s falls on frame 300
    // after 299.7 is rounded.
    const double rate = ntsc ? static_cast<double>(timebase) * 1000 / 1001 : static_cast<double>(timebase);
    // No source offset is added here, so start must count from the clip's first frame; a negative
    // time becomes frame 0.
    return marksAt(item, start, length,
                   [&](double time) { return std::max<std::int64_t>(FCPXML::nearest(time * rate), 0); });
}

} // namespace tarnix
