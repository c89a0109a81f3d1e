/*
 * Builds a whole FCPXML document from timelines of selects. document widens the items by their
 * handles, checks their clips and registers formats, assets and multicam media in one Writer
 * before it writes any text. For each timeline, project lays the items end to end on a spine, and
 * spineElement writes each as an mc-clip, an asset-clip or a video with its alternates, keywords
 * and markers inside. Formats and multicam results are matched to timelines and items by index
 * alone, so the loops must all keep the same order.
 */
#include "export/fcpxml_document.h"

#include <algorithm>
#include <optional>

#include "export/internal/fcpxml_keyword_clips.h"
#include "export/internal/fcpxml_markers.h"
#include "export/internal/fcpxml_multicam.h"
#include "export/internal/fcpxml_resources.h"
#include "export/internal/fcpxml_time.h"

namespace tarnix::FCPXML {

namespace {

// One item on a spine, in frames of the sequence.
struct Placed {
    // Borrowed from the timeline's items, which must stay in place while the spine is in use.
    const Item* item;
    std::int64_t offset;
    std::int64_t length;
};

// What one call writes from: the resources and multicam media of the whole
// document.
struct Writer {
    // Held by reference, so the options must outlive the writer.
    const ExportOptions& options;
    Resources resources;
    MulticamMedia media;
};

// The angle a select without sound of its own takes its sound from: first
// one holding an audio clip at that moment, else any holding sound there.
std::optional<std::size_t> soundAngle(const Multicam& group, std::size_t own, double t) {
    // The end is excluded: a clip placed at 10 s and lasting 5 covers 10 up to but not 15, so of
    // two clips back to back only the later one covers the cut. A clip of no duration covers
    // nothing.
    const auto covering = [&](const Multicam::Placed& placed) {
        return placed.clip.hasAudio && placed.at <= t && t < placed.at + placed.clip.duration;
    };
    // An audio clip wins even when a camera with sound sits in an earlier angle. Within an angle,
    // the first clip covering the moment decides.
    for (std::size_t a = 0; a < group.angles.size(); ++a) {
        if (a == own) continue;
        const auto& clips = group.angles[a].clips;
        const auto first = std::find_if(clips.begin(), clips.end(), covering);
        if (first != clips.end() && first->clip.kind == MediaKind::audio) return a;
    }
    // No angle passed the first search, so the earliest other angle with sound at that moment will
    // do; its clips' kind no longer matters.
    for (std::size_t a = 0; a < group.angles.size(); ++a)
        if (a != own && std::any_of(group.angles[a].clips.begin(), group.angles[a].clips.end(), covering)) return a;
    return std::nullopt;
}

// An audio clip counts in the sequence's frames; one with a recorder's
// timecode in its asset's own frames, as a camera's clip does, so that its
// start cannot round to before the asset's.
FrameDuration audioFrame(const Clip& clip, FrameDuration sequence) {
    // Callers hand the frame returned here to sourceStart again, so that a clip's start and its
    // source offset are counted in one unit before they are added.
    const FrameDuration own = soundFrame(clip);
    return sourceStart(clip, own) > 0 ? own : sequence;
}

// Alternates as disabled connected clips on lanes above the select.
std::string alternateLines(const Item& item, const Resources& resources, FrameDuration sequence,
                           const std::string& parentStart, const std::string& parentDuration, double placedSeconds) {
    const double perFrame = asDouble(sequence.dent) / asDouble(sequence.num);
    std::string lines;
    int lane = 0;
    for (const Source& alternate : item.alternates) {
        const Clip& clip = alternate.clip;
        // Handles move an alternate's range along with the select without limiting it to the
        // alternate's own clip: one starting at 0.5 s under a shift of -1 s arrives here as -0.5.
        const double from = std::max(alternate.range.start, 0.0);
        double fill = placedSeconds;
        // A photo, or a clip whose duration is not positive, counts as long enough. Otherwise only
        // what lies after from can be shown: a 10 s clip entered at 8 s fills 2 s of a 5 s select.
        // The end of the alternate's range plays no part.
        if (clip.kind != MediaKind::photo && clip.duration > 0) fill = clip.duration - from;
        fill = std::min(fill, placedSeconds);
        // Written as a negation so that NaN is skipped along with an alternate that starts at or
        // past its clip's end.
        if (!(fill > 0)) continue;
        const std::int64_t most = wholeFrames(fill * perFrame);

        std::string line = "              <";
        line += clip.kind == MediaKind::photo ? "video" : "asset-clip";
        addAttribute(line, "ref", resources.assetIDs.at(clip.id));
        addAttribute(line, "lane", std::to_string(lane + 1));
        // A connected clip's offset is counted in its parent's own time, so the parent's start
        // puts it on the select's first frame.
        addAttribute(line, "offset", parentStart);
        addAttribute(line, "name", escape(alternate.name));
        if (clip.kind == MediaKind::photo) {
            addAttribute(line, "start", "0s");
            addAttribute(line, "duration", parentDuration);
            addAttribute(line, "enabled", "0");
        } else if (clip.kind == MediaKind::audio) {
            const FrameDuration own = audioFrame(clip, sequence);
            const double ownPerFrame = asDouble(own.dent) / asDouble(own.num);
            const std::int64_t start = nearest(from * ownPerFrame);
            // What is left is measured from the rounded start, not from the seconds asked for, or
            // rounding up could run past the clip's end. In a 10 s clip at 25 frames per second,
            // 8.03 s becomes frame 201, which is 8.04 s and leaves 1.96 s.
            const std::int64_t left = wholeFrames((clip.duration - asDouble(start) / ownPerFrame) * perFrame);
            const std::int64_t length = std::min(left, most);
            // Under one frame there is nothing to write; the half-built line is local and simply
            // dropped.
            if (length < 1) continue;
            addAttribute(line, "start", time(start + sourceStart(clip, own), own));
            addAttribute(line, "duration", time(length, sequence));
            addAttribute(line, "enabled", "0");
            addAttribute(line, "audioRole", "dialogue");
        } else {
            const FrameDuration own = frameDuration(clip.fps);
            const double ownPerFrame = asDouble(own.dent) / asDouble(own.num);
            const std::int64_t start = nearest(from * ownPerFrame);
            const std::int64_t total = nearest(clip.duration * ownPerFrame);
            // Both ends are already whole frames of the clip, and only their difference is turned
            // into sequence frames: 250 - 201 = 49 frames at 25 per second make 98 in a sequence
            // at 50.
            const std::int64_t left = wholeFrames(asDouble(total - start) / ownPerFrame * perFrame);
            const std::int64_t length = std::min(left, most);
            if (length < 1) continue;
            addAttribute(line, "start", time(start + sourceStart(clip, own), own));
            addAttribute(line, "duration", time(length, sequence));
            addAttribute(line, "enabled", "0");
        }
        lines += line + "/>\n";
        // Reached only once an alternate has been written, so a skipped one leaves no hole in the
        // lane numbers.
        ++lane;
    }
    return lines;
}

// Children must come indented and newline-terminated; without them the element closes itself.
std::string element(std::string_view name, const std::string& head, const std::string& children) {
    std::string text = "            <";
    text += name;
    text += head; // starts with the blank before the first attribute
    if (children.empty()) return text + "/>\n";
    text += ">\n" + children + "            </";
    text += name;
    return text + ">\n";
}

// Two units meet here. The offset and duration on the spine are in sequence frames, while start,
// keywords and markers are in frame, the unit of the media being opened. For a photo both are the
// sequence's and start stays 0.
std::string spineElement(const Placed& placed, const std::optional<Written>& written, FrameDuration sequence,
                         Writer& writer) {
    const Item& item = *placed.item;
    const Clip& clip = item.clip;
    // Taken from the rounded length rather than the item's range, so that alternates and keywords
    // are measured against what the spine really holds.
    const double seconds = asDouble(placed.length * sequence.num) / asDouble(sequence.dent);
    std::optional<std::pair<std::size_t, double>> angle;
    // Checking offsets first keeps the lookup further down from throwing; a clip not found there
    // is written as a plain asset.
    if (written && written->offsets.contains(clip.id)) angle = written->group.locate(clip.id);

    std::string name;
    std::string head;
    FrameDuration frame = sequence;
    std::int64_t start = 0, offset = 0;
    std::string startText;
    addAttribute(head, "ref", angle ? written->id : writer.resources.assetIDs.at(clip.id));
    addAttribute(head, "name", escape(nameWithoutExtension(clip.filename)));
    addAttribute(head, "offset", time(placed.offset, sequence));
    if (angle) {
        name = "mc-clip";
        frame = written->frame;
        offset = written->offsets.at(clip.id);
        // The offset is counted in the multicam's frame, not the clip's: an offset of 100 and a
        // range start of 2 s at 25 frames per second give 150.
        start = offset + nearest(item.range.start * asDouble(frame.dent) / asDouble(frame.num));
        startText = time(start, frame);
    } else if (clip.kind == MediaKind::video) {
        name = "asset-clip";
        frame = frameDuration(clip.fps);
        offset = sourceStart(clip, frame);
        start = offset + nearest(item.range.start * asDouble(frame.dent) / asDouble(frame.num));
        startText = time(start, frame);
    } else if (clip.kind == MediaKind::audio) {
        name = "asset-clip";
        frame = audioFrame(clip, sequence);
        offset = sourceStart(clip, frame);
        start = offset + nearest(item.range.start * asDouble(frame.dent) / asDouble(frame.num));
        startText = time(start, frame);
    } else {
        name = "video";
        startText = "0s";
    }
    const std::string durationText = time(placed.length, sequence);
    addAttribute(head, "start", startText);
    addAttribute(head, "duration", durationText);
    if (!angle && clip.kind == MediaKind::video) addAttribute(head, "tcFormat", tcFormat(clip));
    if (!angle && clip.kind == MediaKind::audio) addAttribute(head, "audioRole", "dialogue");

    // The same stretch recounted in frame. One frame of a 50 per second sequence is 0.02 s, or
    // 0.48 frames of a clip at 24, so it is lifted to one; with a length of zero, the markers
    // would be left out altogether.
    const std::int64_t keywordLength =
        std::max<std::int64_t>(1, wholeFrames(seconds * asDouble(frame.dent) / asDouble(frame.num)));
    std::string children;
    if (angle) {
        const auto& [index, at] = *angle;
        const auto source = [&](std::size_t a, const char* enable) {
            children += "              <mc-source";
            addAttribute(children, "angleID", written->angleIDs[a]);
            addAttribute(children, "srcEnable", enable);
            children += "/>\n";
        };
        // A clip with sound serves as source for picture and sound alike. A silent one gives the
        // picture only, and a second source is added when another angle has sound.
        if (clip.hasAudio) {
            source(index, "all");
        } else {
            source(index, "video");
            // Adding at turns clip time into the group's time: a clip placed at 30 s and selected
            // from 5 s is looked up at 35 s. The select's first moment alone picks the angle.
            if (const auto sound = soundAngle(written->group, index, item.range.start + at)) source(*sound, "audio");
        }
    }
    // The DTD wants the multicam sources first, then connected clips, then keywords and markers,
    // so these appends cannot change places.
    if (writer.options.alternates)
        children += alternateLines(item, writer.resources, sequence, startText, durationText, seconds);
    children += annotationLines(item, start, keywordLength, offset, frame, "              ");
    return element(name, head, children);
}

// Needs one entry in written for each item of the timeline, at the same index.
std::string project(const Timeline& timeline, const SequenceFormat& format,
                    const std::vector<std::optional<Written>>& written, Writer& writer) {
    const double perFrame = asDouble(format.frame.dent) / asDouble(format.frame.num);
    std::vector<Placed> spine;
    std::int64_t duration = 0;
    for (const Item& item : timeline.items) {
        // Each offset is the sum of the rounded lengths before it, so neighbours meet without gaps
        // or overlaps. Three items of 1.03 s at 25 frames per second take 26 frames each, at 0, 26
        // and 52, and the sequence lasts 78.
        const std::int64_t length = std::max<std::int64_t>(1, nearest(item.range.duration() * perFrame));
        spine.push_back({&item, duration, length});
        duration += length;
    }
    const TimelineStart start = timelineStart(writer.options.timelineStart, format.frame, timeline.items);

    std::string text = "      <project";
    addAttribute(text, "name", escape(timeline.name));
    text += ">\n        <sequence";
    addAttribute(text, "format", format.id);
    addAttribute(text, "duration", time(duration, format.frame));
    addAttribute(text, "tcStart", time(start.frames, format.frame));
    addAttribute(text, "tcFormat", start.dropFrame ? "DF" : "NDF");
    addAttribute(text, "audioLayout", "stereo");
    addAttribute(text, "audioRate", "48k");
    text += ">\n          <spine>\n";
    for (std::size_t i = 0; i < spine.size(); ++i) text += spineElement(spine[i], written[i], format.frame, writer);
    return text + "          </spine>\n        </sequence>\n      </project>\n";
}

} // namespace

std::string document(const std::vector<Timeline>& timelines, std::string_view event, const ExportOptions& options) {
    // The items as picked, before handles. Keyword clips and collections are made from these, so
    // that a keyword marks the select itself and not the extra material around it.
    std::vector<Item> given;
    for (const Timeline& timeline : timelines) given.insert(given.end(), timeline.items.begin(), timeline.items.end());
    const std::vector<Timeline> handled = withHandles(timelines, options.handles);
    std::vector<Item> items;
    for (const Timeline& timeline : handled) items.insert(items.end(), timeline.items.begin(), timeline.items.end());
    // Tested over all timelines together: one empty timeline beside a filled one does not end the
    // export.
    if (items.empty()) throw ExportError::emptyStack();
    const std::vector<Clip> clips = referencedClips(items, options);
    requireOnline(clips);

    Writer writer{options, {}, {}};
    std::vector<SequenceFormat> formats;
    for (const Timeline& timeline : handled) formats.push_back(sequenceFormat(timeline.items, writer.resources));
    writer.resources.addAssets(clips);
    std::vector<std::vector<std::optional<Written>>> written;
    for (const Timeline& timeline : handled) {
        // An item without multicam media still gets its entry, or the ones after it would be
        // paired with the wrong items.
        written.emplace_back();
        for (const Item& item : timeline.items)
            written.back().push_back(multicamMedia(item, options, writer.media, writer.resources));
    }

    // Takes the resources and media elements as they stand at this point, so it has to follow the
    // loops that fill them.
    std::string text = documentHead(options.library, writer.resources, writer.media.elements);
    text += "  <library>\n    <event";
    addAttribute(text, "name", escape(event));
    text += ">\n";
    text += keywordClips(given, writer.resources);
    for (std::size_t t = 0; t < handled.size(); ++t) text += project(handled[t], formats[t], written[t], writer);
    text += keywordCollections(collectionNames(given));
    return text + "    </event>\n  </library>\n</fcpxml>\n";
}

std::string document(const std::string& name, const std::vector<Item>& items, std::string_view event,
                     const ExportOptions& options) {
    return document(std::vector<Timeline>{{name, items}}, event, options);
}

} // namespace tarnix::FCPXML
