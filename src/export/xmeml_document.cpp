/*
 * Builds a whole XMEML document: one sequence per timeline, one per distinct multicam group, then
 * the bins. Timelines and groups are first laid out as cells, counted in frames on numbered lanes,
 * and a single writer then turns either kind into tracks and clip items. File ids and chapter
 * colours are settled before any element is written, because the element writers look them up in
 * the shared state. Sequences and multicam groups come from the timelines with handles applied,
 * while bins and chapter colours come from the timelines as given.
 */
#include "export/xmeml_document.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "domain/time/source_timecode.h"
#include "export/internal/fcpxml_keyword_clips.h"
#include "export/internal/fcpxml_multicam.h"
#include "export/internal/fcpxml_resources.h"
#include "export/internal/fcpxml_time.h"
#include "export/internal/xmeml_clip_item.h"

namespace tarnix::XMEML {

namespace {

using FCPXML::Item;
using FCPXML::nearest;

// A sequence laid out but not yet written. The cells form one flat list across all lanes, with
// start, end and duration counted at the sequence's rate. Lanes may have gaps; they become track
// numbers on writing.
struct Sequence {
    std::string name;
    std::string id;
    // Counts from 0 over timelines and multicam groups together, and goes into the ids of the clip
    // items.
    std::int64_t index = 0;
    std::vector<Cell> cells;
    std::int64_t duration = 0;
    Rate rate;
    std::int64_t width = 1920;
    std::int64_t height = 1080;
    std::optional<bool> dropFrame; // of the reference clip's own timecode
};

// A sequence without cells: its rate and timecode those of `rateClip`, its
// size that of `sizeClip`, and the defaults where either is missing.
Sequence emptySequence(std::string name, std::string id, std::int64_t index, const Clip* rateClip,
                       const Clip* sizeClip) {
    Sequence sequence;
    sequence.name = std::move(name);
    sequence.id = std::move(id);
    sequence.index = index;
    if (rateClip) {
        sequence.rate = standardRate(rateClip->fps);
        // Stays empty without a timecode, which leaves the choice to the default for the rate.
        if (rateClip->timecode) sequence.dropFrame = rateClip->timecode->dropFrame;
    }
    if (sizeClip) {
        sequence.width = sizeClip->width;
        sequence.height = sizeClip->height;
    }
    return sequence;
}

// The distinct lanes in rising order. Cells on lanes 5, 0 and 2 give 0, 2, 5, which are written as
// three tracks without gaps between them. With no cell of this medium there is still one lane, so
// the document has a track to show.
std::vector<std::int64_t> lanes(const std::vector<Cell>& cells, bool Cell::*media) {
    std::set<std::int64_t> found;
    for (const Cell& cell : cells)
        if (cell.*media) found.insert(cell.lane);
    if (found.empty()) return {0}; // an empty track
    return {found.begin(), found.end()};
}

std::string sequenceElement(const Sequence& sequence, const ExportOptions& options, DocumentState& state) {
    // The rate as a reduced fraction, the form the timecode functions take: 30 with NTSC becomes
    // 30000/1001, and 25 becomes 25/1.
    const std::int64_t g = FCPXML::gcd(sequence.rate.ntsc ? sequence.rate.timebase * 1000 : sequence.rate.timebase,
                                       sequence.rate.ntsc ? 1001 : 1);
    const std::int64_t rateNum = (sequence.rate.ntsc ? sequence.rate.timebase * 1000 : sequence.rate.timebase) / g;
    const std::int64_t rateDen = (sequence.rate.ntsc ? 1001 : 1) / g;
    const bool ntscFraction = SourceTimecode::isNTSC(rateNum, rateDen);
    const std::string& typed = options.timelineStart;
    // Three sources decide on drop-frame, strongest first: a semicolon or comma in the typed text,
    // the reference clip's own timecode, and last the rate, where NTSC fractions drop.
    bool wish = ntscFraction;
    if (typed.find_first_of(";,") != std::string::npos)
        wish = true;
    else if (sequence.dropFrame)
        wish = *sequence.dropFrame;
    std::int64_t startFrame = 0;
    // Holds when the typed text cannot be read: the sequence then starts at frame 0 and drops
    // frames if that is wished and the rate is an NTSC fraction. At 25 frames a second a typed
    // semicolon alone does not bring it about.
    bool drop = wish && ntscFraction;
    if (const auto parsed = SourceTimecode::parse(typed, rateNum, rateDen, wish)) {
        startFrame = parsed->startFrame;
        drop = parsed->dropFrame;
    }
    // Labels count whole frames in a second, so 30000/1001 becomes 30.
    const std::int64_t nominal = FCPXML::nearest(static_cast<double>(rateNum) / static_cast<double>(rateDen));

    // Clip items number per track, from 1, in cell order.
    const std::vector<std::int64_t> videoLanes = lanes(sequence.cells, &Cell::video);
    const std::vector<std::int64_t> audioLanes = lanes(sequence.cells, &Cell::audio);
    // A track number is the lane's place in the sorted list, from 1: with lanes 0 and 2, lane 2 is
    // track 2. The lane has to be in the list, which holds because the list is made from the same
    // cells.
    const auto trackOf = [](const std::vector<std::int64_t>& lanes, std::int64_t lane) {
        return static_cast<std::int64_t>(std::find(lanes.begin(), lanes.end(), lane) - lanes.begin()) + 1;
    };
    // Every place is worked out before any clip item is written, because a video item links to its
    // audio item, which appears further down.
    std::vector<ClipItemPlace> places(sequence.cells.size());
    // Numbers run per track in cell order. The track writer below walks the cells in the same
    // order, so a number matches the item's position on its track; changing one loop without the
    // other would make links point at the wrong items.
    std::map<std::int64_t, std::int64_t> videoCount, audioCount;
    for (std::size_t i = 0; i < sequence.cells.size(); ++i) {
        const Cell& cell = sequence.cells[i];
        ClipItemPlace& place = places[i];
        if (cell.video) {
            place.videoTrack = trackOf(videoLanes, cell.lane);
            place.videoNumber = ++videoCount[place.videoTrack];
            place.videoID = clipitemID('v', place.videoTrack, place.videoNumber, sequence.index);
        }
        if (cell.audio) {
            place.audioTrack = trackOf(audioLanes, cell.lane);
            place.audioNumber = ++audioCount[place.audioTrack];
            place.audioID = clipitemID('a', place.audioTrack, place.audioNumber, sequence.index);
        }
    }

    std::string text = "  <sequence";
    // A timeline's id contains its name, which is free text, and addAttribute writes values as
    // they come.
    FCPXML::addAttribute(text, "id", FCPXML::escape(sequence.id));
    text += ">\n    <name>" + FCPXML::escape(sequence.name) + "</name>\n";
    text += "    <duration>" + std::to_string(sequence.duration) + "</duration>\n";
    text += rateLine(4, sequence.rate);
    text += "    <timecode>\n" + rateLine(6, sequence.rate);
    text += "      <string>" + SourceTimecode::label(startFrame, nominal, drop) + "</string>\n";
    text += "      <frame>" + std::to_string(startFrame) + "</frame>\n";
    text += std::string("      <displayformat>") + (drop ? "DF" : "NDF") + "</displayformat>\n";
    text += "    </timecode>\n    <media>\n      <video>\n        <format>\n          <samplecharacteristics>\n";
    text += rateLine(12, sequence.rate);
    text += "            <width>" + std::to_string(sequence.width) + "</width>\n";
    text += "            <height>" + std::to_string(sequence.height) + "</height>\n";
    text += "          </samplecharacteristics>\n        </format>\n";
    // The member pointer picks the cells that have this medium. A cell with both is written once
    // per medium with the same place, and since video goes first, its file stands in full on the
    // video track.
    const auto tracks = [&](const std::vector<std::int64_t>& laneList, bool Cell::*media, Media kind) {
        for (const std::int64_t lane : laneList) {
            text += "        <track>\n";
            for (std::size_t i = 0; i < sequence.cells.size(); ++i)
                if (sequence.cells[i].*media && sequence.cells[i].lane == lane)
                    text += clipItem(sequence.cells[i], kind, places[i], sequence.rate, state);
            text += "        </track>\n";
        }
    };
    tracks(videoLanes, &Cell::video, Media::video);
    text += "      </video>\n      <audio>\n";
    tracks(audioLanes, &Cell::audio, Media::audio);
    return text + "      </audio>\n    </media>\n  </sequence>\n";
}

// The result points into the items and is valid as long as that vector is left unchanged.
const Clip* firstOfKind(const std::vector<Item>& items, MediaKind kind) {
    for (const Item& item : items)
        if (item.clip.kind == kind) return &item.clip;
    return nullptr;
}

// Everything but sound goes on a video track, and a still gets no audio even when its clip claims
// some. Start, end, in and out stay 0 for the caller to set.
Cell placedCell(const Clip& clip, std::string name, std::int64_t lane) {
    Cell cell;
    cell.clip = clip;
    cell.name = std::move(name);
    cell.video = clip.kind != MediaKind::audio;
    cell.audio = clip.kind != MediaKind::photo && clip.hasAudio;
    cell.lane = lane;
    return cell;
}

// The other cameras of a select as disabled cells above it, in its slot.
void angleCells(const Item& item, std::int64_t slotStart, std::int64_t slotEnd, Rate sequenceRate,
                const std::map<std::string, std::int64_t>& numbers, std::vector<Cell>& cells,
                const ExportOptions& options) {
    const double r = sequenceRate.fps();
    const std::vector<FCPXML::Source> sources = FCPXML::angleSources(item, options);
    const auto angleCount = static_cast<std::int64_t>(numbers.size());
    std::set<std::int64_t> used;
    for (std::size_t k = 0; k < sources.size(); ++k) {
        const FCPXML::Source& source = sources[k];
        // The map was filled from the same angle sources, so each name is found; at would throw
        // for one that is not.
        std::int64_t lane = numbers.at(source.name);
        // A second source of the same name within one select would overlap the first, so it moves
        // above the named lanes. With three names, a repeat at k = 1 goes to lane 1 + 3 + 1 = 5.
        if (!used.insert(lane).second) {
            lane = static_cast<std::int64_t>(k) + angleCount + 1;
            used.insert(lane);
        }
        std::int64_t first = slotStart;
        double from = source.range.start;
        // A negative start means this camera began rolling after the select does. Its cell begins
        // later instead: at 25 frames a second, -2 s moves it 50 frames into the slot and reads
        // the source from 0.
        if (from < 0) {
            first += frames(sequenceRate, -from);
            from = 0;
        }
        // This camera began too late to show anything in the slot.
        if (first >= slotEnd) continue;
        // Measured from the moved start, so a late camera fills just what is left of the slot.
        const double slot = static_cast<double>(slotEnd - first) / r;
        Cell cell = placedCell(source.clip, source.name, lane);
        cell.enabled = false;
        cell.start = first;
        cell.end = slotEnd;
        if (source.clip.kind == MediaKind::photo) {
            cell.outPoint = std::max<std::int64_t>(1, frames(sequenceRate, slot));
        } else {
            const Rate rate = clipRate(source.clip, sequenceRate);
            cell.inPoint = frames(rate, from);
            cell.outPoint = cell.inPoint + std::max<std::int64_t>(1, frames(rate, slot));
            // A clip that ends before its slot shortens the cell. With everything at 25 frames a
            // second, a 10 s clip read from 8 s into a 5 s slot has in 200 and out 325; 250 frames
            // exist, so out becomes 250 and the cell ends 50 frames after its start. A duration of
            // 0 leaves the cell at full length.
            const std::int64_t available = frames(rate, source.clip.duration);
            if (source.clip.duration > 0 && available < cell.outPoint) {
                cell.end = first + frames(sequenceRate, static_cast<double>(available - cell.inPoint) / rate.fps());
                cell.outPoint = available;
            }
            // Drops what the trimming left empty, such as a camera that had stopped before the
            // select begins: its in point lies at or past the frames available.
            if (!(cell.inPoint < cell.outPoint && first < cell.end)) continue;
        }
        cells.push_back(std::move(cell));
    }
}

// Other takes as disabled cells on lanes above the cameras.
void alternateCells(const Item& item, std::int64_t slotStart, std::int64_t slotEnd, Rate sequenceRate,
                    std::int64_t angleCount, std::vector<Cell>& cells) {
    const double r = sequenceRate.fps();
    for (std::size_t j = 0; j < item.alternates.size(); ++j) {
        const FCPXML::Source& alternate = item.alternates[j];
        const Rate rate = clipRate(alternate.clip, sequenceRate);
        // The slot's length in frames of the take: 50 frames at 25 a second last 2 s and are 100
        // frames of a 50 fps clip.
        const std::int64_t most = nearest(static_cast<double>(slotEnd - slotStart) / r * rate.fps());
        // With three camera names the first take goes to lane 7 and the second to lane 8.
        Cell cell = placedCell(alternate.clip, alternate.name, 2 * angleCount + 1 + static_cast<std::int64_t>(j));
        cell.enabled = false;
        cell.start = slotStart;
        cell.end = slotEnd;
        if (alternate.clip.kind == MediaKind::photo) {
            cell.outPoint = std::max<std::int64_t>(1, most);
        } else {
            // Unlike a camera, a take is not matched in time to the select: it begins with the
            // slot, and a negative start is read as 0.
            cell.inPoint = std::max<std::int64_t>(0, nearest(std::max(alternate.range.start, 0.0) * rate.fps()));
            cell.outPoint = cell.inPoint + std::max<std::int64_t>(1, most);
            const std::int64_t available = nearest(alternate.clip.duration * rate.fps());
            if (alternate.clip.duration > 0 && available < cell.outPoint) {
                cell.end = slotStart + std::max<std::int64_t>(
                                           0, nearest(static_cast<double>(available - cell.inPoint) / rate.fps() * r));
                cell.outPoint = available;
            }
            // A take whose range starts at or beyond the end of its clip has nothing to show and
            // is skipped.
            if (!(slotStart < cell.end && cell.inPoint < cell.outPoint)) continue;
        }
        cells.push_back(std::move(cell));
    }
}

// Lays the selects end to end on lane 0, then adds cameras and, if asked for, other takes above
// them. The first video clip sets rate and size; without one, the first still gives the size and
// the rate stays at 25.
Sequence timelineSequence(const FCPXML::Timeline& timeline, std::int64_t index, const ExportOptions& options) {
    const Clip* rateClip = firstOfKind(timeline.items, MediaKind::video);
    const Clip* sizeClip = rateClip ? rateClip : firstOfKind(timeline.items, MediaKind::photo);
    Sequence sequence =
        emptySequence(timeline.name, FCPXML::numbered(timeline.name + "-", index + 1), index, rateClip, sizeClip);
    const double r = sequence.rate.fps();

    // Keeps each select's slot for the second pass, which can start only when the lanes of all
    // cameras are known.
    struct Placement {
        const Item* item;
        std::int64_t start, end;
    };
    std::vector<Placement> placements;
    // The frame where the next select starts. Adding up whole lengths keeps neighbours touching,
    // with no gap or overlap from rounding.
    std::int64_t p = 0;
    for (const Item& item : timeline.items) {
        const double s = item.range.start, e = item.range.end;
        const std::int64_t length = std::max<std::int64_t>(1, nearest((e - s) * r));
        const bool still = item.clip.kind == MediaKind::photo;
        const double sourceRate = still ? r : clipRate(item.clip, sequence.rate).fps();
        Cell cell = placedCell(item.clip, FCPXML::nameWithoutExtension(item.clip.filename), 0);
        cell.start = p;
        cell.end = p + length;
        // In and out are counted at the source's rate: 2 s to 4 s of a 50 fps clip is 100 to 200,
        // while its slot at 25 is 50 frames long.
        cell.inPoint = still ? 0 : std::max<std::int64_t>(0, nearest(s * sourceRate));
        cell.outPoint = cell.inPoint + std::max<std::int64_t>(1, nearest((e - s) * sourceRate));
        // Carries the chapter colour and the markers to the clip item; cells of cameras and takes
        // go without.
        cell.item = item;
        sequence.cells.push_back(std::move(cell));
        placements.push_back({&item, p, p + length});
        p += length;
    }
    sequence.duration = p;

    std::map<std::string, std::int64_t> numbers; // a lane per camera name
    // Collected over the whole timeline so that a camera keeps its lane from select to select. The
    // size is read before the insertion, so numbers run from 1, and a name already there keeps its
    // number.
    for (const Item& item : timeline.items)
        for (const FCPXML::Source& source : FCPXML::angleSources(item, options))
            numbers.emplace(source.name, static_cast<std::int64_t>(numbers.size()) + 1);
    for (const Placement& placement : placements) {
        angleCells(*placement.item, placement.start, placement.end, sequence.rate, numbers, sequence.cells, options);
        if (options.alternates)
            alternateCells(*placement.item, placement.start, placement.end, sequence.rate,
                           static_cast<std::int64_t>(numbers.size()), sequence.cells);
    }
    return sequence;
}

// Gives each angle a lane of its own and places its clips by their time in the group, all of them
// enabled.
Sequence multicamSequence(const FCPXML::Multicam& group, std::int64_t index) {
    // The video clip with the lowest id sets rate and size, so the order of the angles does not
    // matter. A group of sound alone keeps the defaults.
    const Clip* reference = nullptr;
    for (const FCPXML::Multicam::Angle& angle : group.angles)
        for (const FCPXML::Multicam::Placed& placed : angle.clips)
            if (placed.clip.kind == MediaKind::video && (!reference || placed.clip.id.raw < reference->id.raw))
                reference = &placed.clip;
    Sequence sequence =
        emptySequence(group.name, FCPXML::numbered("multicam-", index + 1), index, reference, reference);
    const double r = sequence.rate.fps();

    for (std::size_t k = 0; k < group.angles.size(); ++k) {
        std::vector<FCPXML::Multicam::Placed> placed;
        // Stills are left out before sorting, so they do not cut short the clip ahead of them.
        for (const auto& clip : group.angles[k].clips)
            if (clip.clip.kind != MediaKind::photo) placed.push_back(clip);
        // The loop below takes the next entry as the limit of the current one, which needs time
        // order. Clips at the same time keep their given order.
        std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
        std::int64_t end = 0;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            const Clip& clip = placed[i].clip;
            // Starts no earlier than the previous clip's end and not below 0, so rounding cannot
            // make two clips on a track overlap.
            const std::int64_t start = std::max<std::int64_t>({end, nearest(placed[i].at * r), 0});
            double seconds = clip.duration;
            // A clip gives way where the next one begins: 10 s placed at 0 with a neighbour at 6 s
            // is cut to 6 s, or 150 frames at 25.
            if (i + 1 < placed.size()) seconds = std::min(seconds, placed[i + 1].at - static_cast<double>(start) / r);
            // Two clips at the same time leave the first with 0 s; it still gets one frame, and
            // the second starts after it.
            end = start + std::max<std::int64_t>(1, nearest(seconds * r));
            Cell cell = placedCell(clip, group.angles[k].name, static_cast<std::int64_t>(k));
            cell.audio = clip.hasAudio;
            cell.start = start;
            cell.end = end;
            cell.outPoint = std::max<std::int64_t>(1, nearest(seconds * clipRate(clip, sequence.rate).fps()));
            sequence.cells.push_back(std::move(cell));
            // The longest angle decides how long the sequence is.
            sequence.duration = std::max(sequence.duration, end);
        }
    }
    return sequence;
}

} // namespace

// Throws when the timelines hold no item. That check and the one on the clips come before any text
// is built, so a failure there leaves no partial document.
std::string document(const std::vector<FCPXML::Timeline>& timelines, const ExportOptions& options,
                     const ChannelCount& channels) {
    const std::vector<FCPXML::Timeline> handled = FCPXML::withHandles(timelines, options.handles);
    // Two collections on purpose: items with handles decide which clips and groups are needed, and
    // the given ones feed chapter colours and bins, where a select keeps its own range.
    std::vector<Item> items, given;
    for (const FCPXML::Timeline& timeline : handled)
        items.insert(items.end(), timeline.items.begin(), timeline.items.end());
    for (const FCPXML::Timeline& timeline : timelines)
        given.insert(given.end(), timeline.items.begin(), timeline.items.end());
    if (items.empty()) throw FCPXML::ExportError::emptyStack();
    std::vector<Clip> clips = FCPXML::referencedClips(items, options);
    FCPXML::requireOnline(clips);

    DocumentState state;
    state.channels = channels;
    // Files are numbered in the order of their clip ids, so rearranging the same clips on a
    // timeline does not renumber them.
    std::stable_sort(clips.begin(), clips.end(), [](const Clip& a, const Clip& b) { return a.id.raw < b.id.raw; });
    for (std::size_t k = 0; k < clips.size(); ++k)
        state.fileIDs.emplace(clips[k].id, FCPXML::numbered("file-", static_cast<std::int64_t>(k + 1)));
    state.chapterLabels = chapterLabels(FCPXML::collectionNames(given).chapters);

    std::vector<FCPXML::Multicam> groups;
    // Several selects may come from one multicam group, and comparing whole groups makes sure it
    // is written once.
    for (const Item& item : items)
        if (auto group = FCPXML::multicamGroup(item, options);
            group && std::find(groups.begin(), groups.end(), *group) == groups.end())
            groups.push_back(std::move(*group));

    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE xmeml>\n<xmeml";
    FCPXML::addAttribute(text, "version", version);
    text += ">\n";
    for (std::size_t i = 0; i < handled.size(); ++i)
        text += sequenceElement(timelineSequence(handled[i], static_cast<std::int64_t>(i), options), options, state);
    // Indexes go on after the timelines so that clip item ids cannot clash: after two timelines
    // the first group has index 2, the id "multicam-3" and clip items that begin with
    // "clipitem-s3".
    for (std::size_t j = 0; j < groups.size(); ++j)
        text +=
            sequenceElement(multicamSequence(groups[j], static_cast<std::int64_t>(handled.size() + j)), options, state);
    // Runs last, so a file already placed in a sequence appears here as a mere reference.
    text += bins(given, state);
    return text + "</xmeml>\n";
}

// Wraps the timeline in a list of one, so both forms produce the same text.
std::string document(const FCPXML::Timeline& timeline, const ExportOptions& options, const ChannelCount& channels) {
    return document(std::vector<FCPXML::Timeline>{timeline}, options, channels);
}

} // namespace tarnix::XMEML
