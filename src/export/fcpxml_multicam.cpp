/*
 * Turns a select filmed by several cameras into one multicam media element and records where its
 * clips landed. multicamGroup settles the group, either the one the item carries or one lined up
 * from its angle sources, and multicamMedia writes it once and answers equal groups from
 * MulticamMedia. writeAngle lays out one angle at a time in frames of the reference clip. It looks
 * up asset ids, so the clips referencedClips gathers need to go through Resources::addAssets
 * beforehand.
 */
#include "export/internal/fcpxml_multicam.h"

#include <algorithm>
#include <cassert>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "export/internal/fcpxml_time.h"

namespace tarnix::FCPXML {

namespace {

std::vector<Multicam::Placed> byPlacement(std::vector<Multicam::Placed> clips) {
    // writeAngle needs time order because its gaps and clip ends depend on the neighbours; clips
    // with equal placement keep the order they had in the angle.
    std::stable_sort(clips.begin(), clips.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
    return clips;
}

// The group's lowest-numbered video clip sets its frame rate and size.
const Clip& referenceClip(const Multicam& group) {
    const Clip* reference = nullptr;
    for (const Multicam::Angle& angle : group.angles)
        for (const Multicam::Placed& placed : angle.clips)
            if (placed.clip.kind == MediaKind::video && (!reference || placed.clip.id.raw < reference->id.raw))
                reference = &placed.clip;
    // The select's own clip is video and placed in the group.
    assert(reference);
    return *reference;
}

// One angle's clips in the media's frames, with a gap wherever its camera
// rested; answers where the angle ends.
std::int64_t writeAngle(std::string& angles, const Multicam::Angle& angle, const std::string& angleID,
                        FrameDuration frame, const Resources& resources, Written& written) {
    // Frames per second: a frame of 100/2500 gives 25, and seconds times this give media frames.
    const double perFrame = asDouble(frame.dent) / asDouble(frame.num);
    angles += "        <mc-angle";
    addAttribute(angles, "name", escape(angle.name));
    addAttribute(angles, "angleID", angleID);
    angles += ">\n";

    const std::vector<Multicam::Placed> placed = byPlacement(angle.clips);
    // First frame this angle has not covered yet. It never moves back, so the elements do not
    // overlap.
    std::int64_t end = 0;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const Clip& clip = placed[i].clip;
        const double at = placed[i].at;
        const FrameDuration own = clip.kind == MediaKind::video ? frameDuration(clip.fps) : soundFrame(clip);
        // A clip counted in samples keeps its sound on the sample the sync
        // put it at: it starts on the media's first frame at or after that,
        // its own media cut by the rest.
        const bool toTheSample = clip.kind == MediaKind::audio && clip.timecode && clip.timecode->countsSamples();
        // Negating around wholeFrames rounds up: sound at 0.41 s on a 25 fps media lies at frame
        // 10.25 and starts on frame 11, where other clips would take the nearest frame, 10. The
        // bound at end moves a clip later while the one before still occupies its frame.
        const std::int64_t start = std::max(toTheSample ? -wholeFrames(-at * perFrame) : nearest(at * perFrame), end);
        // The media skipped to make up for the later start, in the clip's own units: frame 11 is
        // 0.44 s, 0.03 s past 0.41 s, so 1440 samples at 48000 are cut. The bound at zero is there
        // because wholeFrames tolerates a tiny excess, which can leave start a hair before at.
        const std::int64_t cut =
            toTheSample ? std::max<std::int64_t>(
                              0, nearest((asDouble(start) / perFrame - at) * (asDouble(own.dent) / asDouble(own.num))))
                        : 0;
        const std::int64_t ownLength = nearest(clip.duration * asDouble(own.dent) / asDouble(own.num)) - cut;
        // Rounded down so as not to ask for more media than the cut leaves, but at least one
        // frame. A 10 s recording cut by 1440 samples has 478560 left, 249.25 frames at 25 fps,
        // and gets 249.
        std::int64_t length =
            std::max<std::int64_t>(1, wholeFrames(asDouble(own.num * ownLength) / asDouble(own.dent) * perFrame));
        if (i + 1 < placed.size()) {
            // A clip ends where the next clip of its camera begins.
            const std::int64_t next = nearest(placed[i + 1].at * perFrame);
            length = next - start < 1 ? 1 : std::min(next - start, length);
        }
        if (end < start) {
            angles += "          <gap";
            addAttribute(angles, "name", "Gap");
            addAttribute(angles, "offset", time(end, frame));
            addAttribute(angles, "start", "0s");
            addAttribute(angles, "duration", time(start - end, frame));
            angles += "/>\n";
        }
        angles += "          <asset-clip";
        // at throws when the clip has no asset, so a missing addAssets shows here and not as a
        // dangling ref.
        addAttribute(angles, "ref", resources.assetIDs.at(clip.id));
        addAttribute(angles, "name", escape(nameWithoutExtension(clip.filename)));
        addAttribute(angles, "offset", time(start, frame));
        // Counted in the clip's own frames or samples, while offset and duration count the media's
        // frames.
        addAttribute(angles, "start", time(sourceStart(clip, own) + cut, own));
        addAttribute(angles, "duration", time(length, frame));
        if (clip.kind == MediaKind::audio) addAttribute(angles, "audioRole", "dialogue");
        angles += "/>\n";
        written.offsets[clip.id] = start;
        end = start + length;
    }
    angles += "        </mc-angle>\n";
    return end;
}

} // namespace

std::vector<Source> angleSources(const Item& item, const ExportOptions& options) {
    if (!options.multicam || item.clip.kind != MediaKind::video) return {};
    std::unordered_set<ClipID> seen{item.clip.id};
    std::vector<Source> kept;
    for (const Source& source : item.angles)
        if (source.clip.kind != MediaKind::photo && seen.insert(source.clip.id).second) kept.push_back(source);
    return kept;
}

std::optional<Multicam> multicamGroup(const Item& item, const ExportOptions& options) {
    if (!options.multicam || item.clip.kind != MediaKind::video) return std::nullopt;
    if (item.multicam) {
        Multicam group{item.multicam->name, {}};
        for (const Multicam::Angle& angle : item.multicam->angles) {
            Multicam::Angle moving{angle.name, {}};
            for (const Multicam::Placed& placed : angle.clips)
                if (placed.clip.kind != MediaKind::photo) moving.clips.push_back(placed);
            if (!moving.clips.empty()) group.angles.push_back(std::move(moving));
        }
        // Leaving out stills can remove whole angles, so the count is taken afterwards. A carried
        // group that falls short ends here, and the angle sources are not tried instead.
        if (group.angles.size() < 2 || !group.locate(item.clip.id)) return std::nullopt;
        return group;
    }

    const std::vector<Source> sources = angleSources(item, options);
    if (sources.empty()) return std::nullopt;
    const std::string itemName = nameWithoutExtension(item.clip.filename);
    std::vector<Source> entries{{item.clip, item.range, itemName}};
    entries.insert(entries.end(), sources.begin(), sources.end());
    // In points of 5, 12 and 9 s give a latest of 12 and placements of 7, 0 and 3, so no clip is
    // placed before zero.
    double latest = entries.front().range.start;
    for (const Source& entry : entries) latest = std::max(latest, entry.range.start);
    // Every in point falls at the latest start on the group's timeline.
    Multicam group{itemName + " Multicam", {}};
    for (const Source& entry : entries)
        group.angles.push_back({entry.name, {{entry.clip, latest - entry.range.start}}});
    return group;
}

std::vector<Clip> referencedClips(const std::vector<Item>& items, const ExportOptions& options) {
    std::vector<Clip> clips;
    std::unordered_set<ClipID> seen;
    const auto add = [&](const Clip& clip) {
        if (seen.insert(clip.id).second) clips.push_back(clip);
    };
    for (const Item& item : items) {
        add(item.clip);
        // An item can have angle sources but no group when its carried group was turned down;
        // their clips are still referenced.
        if (const auto group = multicamGroup(item, options))
            for (const Clip& clip : group->clips()) add(clip);
        else
            for (const Source& source : angleSources(item, options)) add(source.clip);
        if (options.alternates)
            for (const Source& alternate : item.alternates) add(alternate.clip);
    }
    return clips;
}

void requireOnline(const std::vector<Clip>& clips) {
    std::vector<Clip> missing;
    for (const Clip& clip : clips) {
        // A plain existence test: a folder counts, and nothing is opened.
        std::error_code error;
        // This overload returns false instead of throwing, so a path that cannot be examined is
        // reported as missing too.
        if (!std::filesystem::exists(clip.path, error)) missing.push_back(clip);
    }
    if (!missing.empty()) throw ExportError::offline(std::move(missing));
}

std::optional<Written> multicamMedia(const Item& item, const ExportOptions& options, MulticamMedia& media,
                                     Resources& resources) {
    auto group = multicamGroup(item, options);
    if (!group) return std::nullopt;
    if (const auto found = media.index.find(*group); found != media.index.end()) return media.written[found->second];

    const Clip& reference = referenceClip(*group);
    const FrameDuration frame = frameDuration(reference.fps);
    const std::string id = numbered("m", static_cast<std::int64_t>(media.written.size() + 1));
    const std::string formatID = resources.format(frame, false, reference.width, reference.height, reference.fps);

    Written written{id, frame, *group, {}, {}};
    std::string angles;
    std::int64_t mediaEnd = 0;
    for (std::size_t k = 0; k < group->angles.size(); ++k) {
        const std::string angleID = numbered(id + "-", static_cast<std::int64_t>(k + 1));
        written.angleIDs.push_back(angleID);
        mediaEnd = std::max(mediaEnd, writeAngle(angles, group->angles[k], angleID, frame, resources, written));
    }

    // The angles are written first because the opening tag needs the duration, which is the end of
    // the angle that runs latest.
    std::string element = "    <media";
    addAttribute(element, "id", id);
    addAttribute(element, "name", escape(group->name));
    element += ">\n      <multicam";
    addAttribute(element, "format", formatID);
    addAttribute(element, "duration", time(mediaEnd, frame));
    addAttribute(element, "tcStart", "0s");
    addAttribute(element, "tcFormat", "NDF");
    element += ">\n" + angles + "      </multicam>\n    </media>";
    media.elements.push_back(std::move(element));

    // The size is read before written grows, so it is the position of the entry pushed next. group
    // is moved from here, so its name and clips have to be read above.
    media.index.emplace(std::move(*group), media.written.size());
    media.written.push_back(written);
    return written;
}

} // namespace tarnix::FCPXML
