/*
 * Writes a flat FCPXML document in which each item becomes one asset-clip element carrying its
 * keywords and markers. clipsDocument refuses an empty list, has the clips checked by
 * requireOnline and registers them in one Resources; only then can clip look up the asset each
 * element refers to. All clip elements are built as one string first, which goes in as it is or,
 * under an event, one level deeper.
 */
#include "export/fcpxml_clips_document.h"

#include <cmath>

#include "domain/base/text.h"
#include "export/internal/fcpxml_markers.h"
#include "export/internal/fcpxml_multicam.h"
#include "export/internal/fcpxml_resources.h"
#include "export/internal/fcpxml_time.h"

namespace tarnix::FCPXML {

namespace {

// The body is pasted in unchanged, so its lines must bring their own indentation and closing
// newline; an empty one gives a self-closing element.
std::string clipElement(std::string_view name, const std::string& attributes, const std::string& body) {
    std::string text = "  <";
    text += name;
    text += attributes; // starts with the blank before the first attribute
    if (body.empty()) return text + "/>\n";
    text += ">\n" + body + "  </";
    text += name;
    return text + ">\n";
}

std::string clip(const Item& item, const std::optional<std::string>& event, const Resources& resources) {
    const Clip& clip = item.clip;
    std::string name = nameWithoutExtension(clip.filename);
    // Tells several ranges of one clip apart inside an event: a range starting at 75.4 s adds " at
    // 1:15".
    if (event) name += " at " + clockText(item.range.start);

    std::string attributes;
    // The lookup throws for a clip without an asset, so addAssets must have run on it before.
    addAttribute(attributes, "ref", resources.assetIDs.at(clip.id));
    addAttribute(attributes, "name", escape(name));
    const char* const element = "asset-clip";
    FrameDuration frame = pal;
    std::int64_t start = 0, length = 0, offset = 0;
    switch (clip.kind) {
    case MediaKind::audio: {
        frame = soundFrame(clip);
        // A frame lasts num/dent seconds, so the inverse is frames per second: 1001/30000 gives
        // about 29.97.
        const double perFrame = asDouble(frame.dent) / asDouble(frame.num);
        offset = sourceStart(clip, frame);
        // The range counts from the clip's first frame, the attribute from the source's own start:
        // an offset of 1000 and a range start of 2 s at 25 frames per second give 1050.
        start = offset + nearest(item.range.start * perFrame);
        // An empty or inverted range would come out as zero or negative frames, hence the floor of
        // one.
        length = std::max<std::int64_t>(1, nearest(item.range.duration() * perFrame));
        addAttribute(attributes, "start", time(start, frame));
        addAttribute(attributes, "duration", time(length, frame));
        addAttribute(attributes, "audioRole", "dialogue");
        break;
    }
    case MediaKind::photo: {
        // A still range without length shows for four seconds. It goes as an
        // asset clip like the rest: Final Cut Pro's DTD has no video element
        // among an event's or a document's loose clips.
        const double seconds = item.range.duration() > 0 ? item.range.duration() : 4;
        // The count is taken at 25 per second but written in frame, which is still pal here, so
        // the two must agree; 4 s make 100 frames.
        length = std::max<std::int64_t>(1, nearest(seconds * 25));
        addAttribute(attributes, "start", "0s");
        addAttribute(attributes, "duration", time(length, frame));
        break;
    }
    case MediaKind::video: {
        frame = frameDuration(clip.fps);
        const double perFrame = asDouble(frame.dent) / asDouble(frame.num);
        offset = sourceStart(clip, frame);
        start = offset + nearest(item.range.start * perFrame);
        length = std::max<std::int64_t>(1, nearest(item.range.duration() * perFrame));
        addAttribute(attributes, "start", time(start, frame));
        addAttribute(attributes, "duration", time(length, frame));
        addAttribute(attributes, "tcFormat", tcFormat(clip));
        break;
    }
    }

    return clipElement(element, attributes, annotationLines(item, start, length, offset, frame, "    "));
}

} // namespace

std::string clipsDocument(const std::vector<Item>& items, const std::optional<std::string>& event,
                          const std::optional<std::string>& library) {
    if (items.empty()) throw ExportError::emptyStack();
    // Loose clips go without handles, multicam or alternates.
    const std::vector<Clip> clips = referencedClips(items, ExportOptions{});
    requireOnline(clips);
    Resources resources;
    resources.addAssets(clips);

    std::string clipElements;
    for (const Item& item : items) clipElements += clip(item, event, resources);

    std::string text = documentHead(library, resources, {});
    if (event) {
        text += "  <event";
        addAttribute(text, "name", escape(*event));
        text += ">\n";
        std::size_t lineStart = 0;
        // The text ends in a newline, so find succeeds for each line. Without that last newline
        // npos + 1 would wrap to 0 and the loop would start over without end.
        while (lineStart < clipElements.size()) {
            const std::size_t lineEnd = clipElements.find('\n', lineStart);
            text += "  " + clipElements.substr(lineStart, lineEnd - lineStart + 1);
            lineStart = lineEnd + 1;
        }
        text += "  </event>\n";
    } else {
        text += clipElements;
    }
    return text + "</fcpxml>\n";
}

std::string clockText(double seconds) {
    const double whole = std::floor(seconds);
    // Capped before the cast, since converting a double too large for long long is undefined. NaN
    // fails the comparison and gives 0 like a negative time.
    const long long total = whole > 0 ? static_cast<long long>(std::min(whole, 0x1p62)) : 0;
    // Seconds are cut, not rounded: 3599.9 still gives 59:59, and 3725 gives 1:02:05.
    if (total < 3600) return format("%lld:%02lld", total / 60, total % 60);
    return format("%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
}

} // namespace tarnix::FCPXML
