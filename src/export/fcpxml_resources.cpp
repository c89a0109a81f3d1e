/*
 * Builds the resources that the rest of a document refers to by id, and works out the formats,
 * units and start frames that go with them. Resources hands out an id on the first request and
 * appends the finished element text: format goes by frame duration and size, addAssets by clip id.
 * documentHead copies those texts, so it has to run after the last call that may register a format
 * or an asset, sequenceFormat and multicamMedia included. sourceStart and soundFrame supply the
 * origin and unit in which asset times are counted.
 */
#include "export/internal/fcpxml_resources.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

#include "domain/base/file_url.h"

namespace tarnix::FCPXML {

namespace {

bool isNamedSize(std::int64_t width, std::int64_t height) {
    // 1920x1080 and 1280x720 are absent because formatName names them by height before it asks
    // here.
    static const std::unordered_set<std::string> sizes{
        "640x360",   "640x480",   "720x486",   "720x576",   "960x540",   "960x720",   "1280x1080",
        "1440x1080", "2048x1024", "2048x1080", "2048x1152", "2048x1536", "2048x1556", "3840x2160",
        "4096x2048", "4096x2160", "4096x2304", "4096x3112", "5120x2160", "5120x2560", "5120x2700",
        "5760x2880", "7680x3840", "7680x4320", "8192x4320",
    };
    return sizes.contains(std::to_string(width) + "x" + std::to_string(height));
}

std::string sizeText(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

} // namespace

std::optional<std::string> rateSuffix(double rate) {
    struct Row {
        double rate;
        const char* suffix;
    };
    static constexpr std::array<Row, 8> rows{{
        {23.976, "2398"},
        {24, "24"},
        {25, "25"},
        {29.97, "2997"},
        {30, "30"},
        {50, "50"},
        {59.94, "5994"},
        {60, "60"},
    }};
    // Going through frameDuration compares the table with the rate that gets written: 1001/30000
    // gives 29.97003, within 0.01 of 29.97. The tolerance is below the 0.024 between 23.976 and
    // 24, so at most one row matches.
    const FrameDuration frame = frameDuration(rate);
    const double effective = static_cast<double>(frame.dent) / static_cast<double>(frame.num);
    for (const Row& row : rows)
        if (std::abs(row.rate - effective) < 0.01) return row.suffix;
    return std::nullopt;
}

std::optional<std::string> formatName(std::int64_t width, std::int64_t height, double rate) {
    const auto suffix = rateSuffix(rate);
    // A rate outside the table leaves even a standard size unnamed; format then describes it by
    // its attributes alone.
    if (!suffix) return std::nullopt;
    if (width == 1920 && height == 1080) return "FFVideoFormat1080p" + *suffix;
    if (width == 1280 && height == 720) return "FFVideoFormat720p" + *suffix;
    if (isNamedSize(width, height)) return "FFVideoFormat" + sizeText(width, height) + "p" + *suffix;
    return std::nullopt;
}

std::string Resources::format(FrameDuration frame, bool still, std::int64_t width, std::int64_t height, double rate) {
    // The rate is not part of the key, since the frame duration stands for it. A video key reads
    // like 1001/30000-1920x1080, a still's like still-4000x3000.
    const std::string key =
        (still ? std::string("still") : std::to_string(frame.num) + "/" + std::to_string(frame.dent)) + "-" +
        sizeText(width, height);
    if (const auto found = formatIDs.find(key); found != formatIDs.end()) return found->second;
    std::string id = numbered("r", static_cast<std::int64_t>(formatIDs.size() + 1));
    formatIDs.emplace(key, id);

    std::string element = "    <format";
    addAttribute(element, "id", id);
    if (still) {
        addAttribute(element, "name", "FFVideoFormatRateUndefined");
        addAttribute(element, "width", std::to_string(width));
        addAttribute(element, "height", std::to_string(height));
    } else {
        const auto name = formatName(width, height, rate);
        if (name) addAttribute(element, "name", *name);
        addAttribute(element, "frameDuration", std::to_string(frame.num) + "/" + std::to_string(frame.dent) + "s");
        addAttribute(element, "width", std::to_string(width));
        addAttribute(element, "height", std::to_string(height));
        if (!name) addAttribute(element, "colorSpace", "1-1-1 (Rec. 709)");
    }
    element += "/>";
    formats.push_back(std::move(element));
    return id;
}

void Resources::addAssets(const std::vector<Clip>& clips) {
    std::vector<const Clip*> ordered;
    for (const Clip& clip : clips) ordered.push_back(&clip);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Clip* a, const Clip* b) { return a->id.raw < b->id.raw; });

    for (const Clip* clip : ordered) {
        // Catches repeats within the list as well as clips from earlier calls, which keep their
        // ids. A later call continues the numbering, even for lower clip ids.
        if (assetIDs.contains(clip->id)) continue;
        const std::string id = numbered("a", static_cast<std::int64_t>(assetIDs.size() + 1));
        assetIDs.emplace(clip->id, id);

        std::string element = "    <asset";
        addAttribute(element, "id", id);
        addAttribute(element, "name", escape(nameWithoutExtension(clip->filename)));
        switch (clip->kind) {
        case MediaKind::video: {
            const FrameDuration frame = frameDuration(clip->fps);
            const std::string formatID = format(frame, false, clip->width, clip->height, clip->fps);
            addAttribute(element, "start", time(sourceStart(*clip, frame), frame));
            // Whole frames at the clip's own rate: 10 s at 1001/30000 is 299.7 frames, rounded to
            // 300 and written as 300300/30000s.
            addAttribute(
                element, "duration",
                time(nearest(clip->duration * static_cast<double>(frame.dent) / static_cast<double>(frame.num)),
                     frame));
            addAttribute(element, "hasVideo", "1");
            addAttribute(element, "videoSources", "1");
            if (clip->hasAudio) {
                addAttribute(element, "hasAudio", "1");
                addAttribute(element, "audioSources", "1");
            }
            addAttribute(element, "format", formatID);
            break;
        }
        case MediaKind::audio: {
            // Start and duration share this unit, so a start counted in samples is not rounded to
            // a video frame.
            const FrameDuration own = soundFrame(*clip);
            const std::int64_t start = sourceStart(*clip, own);
            addAttribute(element, "start", start > 0 ? time(start, own) : "0s");
            addAttribute(element, "duration",
                         time(nearest(clip->duration * (asDouble(own.dent) / asDouble(own.num))), own));
            addAttribute(element, "hasAudio", "1");
            addAttribute(element, "audioSources", "1");
            break;
        }
        case MediaKind::photo:
            addAttribute(element, "start", "0s");
            addAttribute(element, "duration", "0s");
            addAttribute(element, "hasVideo", "1");
            addAttribute(element, "videoSources", "1");
            // For a still, format ignores the empty frame and the zero rate, so stills of one size
            // share a format.
            addAttribute(element, "format", format({}, true, clip->width, clip->height, 0));
            break;
        }
        element += ">\n      <media-rep";
        addAttribute(element, "kind", "original-media");
        // Escaping comes after the URL is built, because a URL may itself hold an ampersand.
        addAttribute(element, "src", escape(fileURL(clip->path)));
        element += "/>\n";
        if (clip->reel) {
            element += "      <metadata>\n        <md";
            addAttribute(element, "key", "com.apple.proapps.studio.reel");
            addAttribute(element, "value", escape(*clip->reel));
            element += "/>\n      </metadata>\n";
        }
        element += "    </asset>";
        assets.push_back(std::move(element));
    }
}

std::string documentHead(const std::optional<std::string>& library, const Resources& resources,
                         const std::vector<std::string>& media) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n<fcpxml";
    addAttribute(text, "version", version);
    text += ">\n";
    if (library) {
        text += "  <import-options>\n    <option";
        addAttribute(text, "key", "library location");
        addAttribute(text, "value", escape(fileURL(*library)));
        text += "/>\n  </import-options>\n";
    }
    text += "  <resources>\n";
    // An empty list of formats or assets still leaves a blank line, while empty media adds
    // nothing.
    text += joined(resources.formats, "\n") + "\n";
    text += joined(resources.assets, "\n") + "\n";
    if (!media.empty()) text += joined(media, "\n") + "\n";
    return text + "  </resources>\n";
}

std::int64_t sourceStart(const Clip& clip, FrameDuration frame) {
    if (clip.kind == MediaKind::photo || !clip.timecode || clip.timecode->origin != SourceTimecode::Origin::container)
        return 0;
    // nearestFrame is given a rate, so the duration goes in upside down: 1001/30000 becomes 30000
    // and 1001.
    return clip.timecode->nearestFrame(frame.dent, frame.num);
}

FrameDuration soundFrame(const Clip& clip) {
    // A timecode rate of 48000 gives 1/48000, so frame counts are sample counts. writeAngle tests
    // the same condition before it cuts sound to the sample.
    if (clip.timecode && clip.timecode->countsSamples()) return {1, clip.timecode->rateNum};
    return pal;
}

std::string tcFormat(const Clip& clip) {
    // The drop flag of a timecode from another origin is ignored, in line with sourceStart, which
    // puts such clips at 0.
    const bool drop =
        clip.timecode && clip.timecode->origin == SourceTimecode::Origin::container && clip.timecode->dropFrame;
    return drop ? "DF" : "NDF";
}

SequenceFormat sequenceFormat(const std::vector<Item>& items, Resources& resources) {
    // Position in the list decides: a later video has no influence, however large or fast.
    const auto firstOf = [&](MediaKind kind) -> const Clip* {
        for (const Item& item : items)
            if (item.clip.kind == kind) return &item.clip;
        return nullptr;
    };
    const Clip* video = firstOf(MediaKind::video);
    const Clip* reference = video ? video : firstOf(MediaKind::photo);
    const double rate = video ? video->fps : 25;
    const FrameDuration frame = frameDuration(rate);
    const std::int64_t width = reference ? reference->width : 1920;
    const std::int64_t height = reference ? reference->height : 1080;
    // Uses the same table as the assets, so a sequence that matches a clip's size and frame
    // duration shares its format id.
    return {resources.format(frame, false, width, height, rate), frame};
}

std::vector<Timeline> withHandles(const std::vector<Timeline>& timelines, const ExportHandles& handles) {
    if (std::holds_alternative<ExportHandles::None>(handles.value)) return timelines;
    std::vector<Timeline> widened;
    for (const Timeline& timeline : timelines) {
        Timeline copy{timeline.name, {}};
        // The handles go into a copy; the caller's timelines stay as they are.
        for (const Item& item : timeline.items) copy.items.push_back(item.withHandles(handles));
        widened.push_back(std::move(copy));
    }
    return widened;
}

} // namespace tarnix::FCPXML
