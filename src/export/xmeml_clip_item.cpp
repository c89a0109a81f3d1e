/*
 * Turns clips, placements and selects into the XML text of clip items, files, source timecodes and
 * bins. Each writer returns finished, indented lines which its caller appends, so text appears in
 * the document in the order the writers are called. They share one state: its file ids and chapter
 * colours must be filled in beforehand, while the set of written files and the bin clip counter
 * change as the writing goes on. The first mention of a clip writes its file in full and later
 * ones refer back to it, so calling the writers in another order moves the full description
 * elsewhere.
 */
#include "export/internal/xmeml_clip_item.h"

#include <array>
#include <cmath>

#include "domain/base/file_url.h"
#include "domain/base/text.h"
#include "domain/time/standard_rate.h"
#include "export/internal/fcpxml_markers.h"
#include "export/internal/fcpxml_time.h"

namespace tarnix::XMEML {

namespace {

using FCPXML::escape;

// Wherever a clip's length is written a still counts as ten hours.
constexpr double stillSeconds = 36000;

// At 25 frames a second a still is thus 900000 frames long, whatever its own duration says.
double clipSeconds(const Clip& clip) { return clip.kind == MediaKind::photo ? stillSeconds : clip.duration; }

std::string pad(std::size_t indent) { return std::string(indent, ' '); }

// The content goes in as given, so callers escape free text first; an unescaped ampersand in a
// name would break the document.
std::string line(std::size_t indent, std::string_view element, std::string_view content) {
    std::string text = pad(indent);
    text += '<';
    text += element;
    text += '>';
    text += content;
    text += "</";
    text += element;
    return text + ">\n";
}

std::string line(std::size_t indent, std::string_view element, std::int64_t number) {
    return line(indent, element, std::to_string(number));
}

// Writes the opening tag alone; the caller has to append the closing one.
std::string withID(std::size_t indent, std::string_view element, std::string_view id) {
    std::string text = pad(indent);
    text += '<';
    text += element;
    FCPXML::addAttribute(text, "id", id);
    return text + ">\n";
}

// Colours are looked up by this text, so it has to equal the chapter name the label map was filled
// with.
std::optional<std::string> chapterKey(const FCPXML::Item& item) { return FCPXML::keywordText(item.chapter); }

// Empty when the item has no chapter or its chapter has no colour; callers then leave the labels
// line out.
std::optional<std::string> labelOf(const FCPXML::Item& item, const DocumentState& state) {
    const auto key = chapterKey(item);
    if (!key) return std::nullopt;
    const auto found = state.chapterLabels.find(*key);
    if (found == state.chapterLabels.end()) return std::nullopt;
    return found->second;
}

std::string labelLine(std::size_t indent, const std::string& colour) {
    return pad(indent) + "<labels><label2>" + colour + "</label2></labels>\n";
}

// The clip index is the number on the item's own track, counted from 1, not its place in the
// sequence.
std::string link(const std::string& id, std::string_view media, std::int64_t track, std::int64_t number, bool grouped) {
    return "            <link><linkclipref>" + id + "</linkclipref><mediatype>" + std::string(media) +
           "</mediatype><trackindex>" + std::to_string(track) + "</trackindex><clipindex>" + std::to_string(number) +
           "</clipindex>" + (grouped ? "<groupindex>1</groupindex>" : "") + "</link>\n";
}

// The clips point into the items given to bins, so a folder must not outlive them.
struct Folder {
    std::string name;
    std::vector<const FCPXML::Item*> clips;
    std::vector<Folder> children;
};

// Finds the folder by its exact name or appends it, which keeps folders in the order their names
// first appear. The reference points into the vector: the next folder added to that same vector
// may move it, so use it before then.
Folder& folderNamed(std::vector<Folder>& folders, const std::string& name) {
    for (Folder& folder : folders)
        if (folder.name == name) return folder;
    folders.push_back({name, {}, {}});
    return folders.back();
}

// The clip and its parts share one number from the state's counter, which keeps ids distinct
// across all bins: the third clip is "bin-clip-3", its picture "bin-clip-3v" and its sound
// "bin-clip-3a".
std::string binClip(const FCPXML::Item& item, std::size_t indent, DocumentState& state) {
    const std::int64_t n = ++state.binClips;
    const Clip& clip = item.clip;
    const bool still = clip.kind == MediaKind::photo;
    // No sequence holds a clip in a bin, so sound and stills count at the default 25 frames a
    // second.
    const Rate rate = clipRate(clip, Rate{});
    const std::int64_t duration = frames(rate, clipSeconds(clip));
    const std::int64_t in = still ? 0 : frames(rate, item.range.start);
    // A select lasts at least one frame. From 2 s to 2.01 s at 25 frames a second, in is 50, the
    // length rounds to 0 and is raised to 1, and out is 51.
    const std::int64_t out = in + std::max<std::int64_t>(1, frames(rate, item.range.duration()));
    const std::string name = escape(FCPXML::nameWithoutExtension(clip.filename));
    const std::string id = FCPXML::numbered("bin-clip-", n);

    std::string text = withID(indent, "clip", id);
    text += line(indent + 2, "name", name);
    text += line(indent + 2, "duration", duration);
    text += rateLine(indent + 2, rate);
    text += line(indent + 2, "in", in);
    text += line(indent + 2, "out", out);
    text += pad(indent + 2) + "<media>\n";
    // Appends one media section to the text. Video runs before audio, so when the bin is the first
    // to mention a file, the video part holds it in full and the audio part the reference.
    const auto part = [&](std::string_view media, char letter, std::string_view sourceTrack) {
        text += pad(indent + 4) + "<" + std::string(media) + ">\n";
        text += pad(indent + 6) + "<track>\n";
        text += withID(indent + 8, "clipitem", id + letter);
        text += line(indent + 10, "name", name);
        text += line(indent + 10, "duration", duration);
        text += rateLine(indent + 10, rate);
        text += line(indent + 10, "in", in);
        text += line(indent + 10, "out", out);
        text += fileElement(clip, indent + 10, rate, state);
        text += pad(indent + 10) + std::string(sourceTrack) + "\n";
        text += pad(indent + 8) + "</clipitem>\n";
        text += pad(indent + 6) + "</track>\n";
        text += pad(indent + 4) + "</" + std::string(media) + ">\n";
    };
    if (clip.kind != MediaKind::audio) part("video", 'v', "<sourcetrack><mediatype>video</mediatype></sourcetrack>");
    if (clip.hasAudio && !still)
        part("audio", 'a', "<sourcetrack><mediatype>audio</mediatype><trackindex>1</trackindex></sourcetrack>");
    text += pad(indent + 2) + "</media>\n";
    if (const auto colour = labelOf(item, state)) text += labelLine(indent + 2, *colour);
    return text + pad(indent) + "</clip>\n";
}

std::string binElement(const Folder& folder, std::size_t indent, DocumentState& state) {
    std::string text = pad(indent) + "<bin>\n";
    text += line(indent + 2, "name", escape(folder.name));
    text += pad(indent + 2) + "<children>\n";
    // Child bins come before the folder's own clips, and the same writer handles them four blanks
    // deeper.
    for (const Folder& child : folder.children) text += binElement(child, indent + 4, state);
    for (const FCPXML::Item* item : folder.clips) text += binClip(*item, indent + 4, state);
    text += pad(indent + 2) + "</children>\n";
    text += pad(indent) + "</bin>\n";
    return text;
}

} // namespace

std::string rateLine(std::size_t indent, Rate rate) {
    return pad(indent) + "<rate><timebase>" + std::to_string(rate.timebase) + "</timebase><ntsc>" +
           (rate.ntsc ? "TRUE" : "FALSE") + "</ntsc></rate>\n";
}

// 24 with NTSC gives 24000/1001, about 23.976 frames a second.
double Rate::fps() const { return ntsc ? static_cast<double>(timebase) * 1000 / 1001 : static_cast<double>(timebase); }

Rate standardRate(double fps) {
    // Written as a negation so that NaN, which fails every ordered comparison, also ends up at 25.
    if (!(fps > 0)) return {25, false};
    if (const auto standard = nearestStandardRate(fps)) return {standard->timebase, standard->ntsc};
    return {FCPXML::nearest(fps), false};
}

std::int64_t frames(Rate rate, double seconds) {
    // Two seconds at 30 with NTSC are 59.94 frames and give 60.
    return std::max<std::int64_t>(0, FCPXML::nearest(seconds * rate.fps()));
}

Rate clipRate(const Clip& clip, Rate outer) {
    // A video clip whose own rate is unknown, 0 or less, falls back to the outer rate like sound
    // and stills.
    if (clip.kind == MediaKind::video && clip.fps > 0) return standardRate(clip.fps);
    return outer;
}

std::unordered_map<std::string, std::string> chapterLabels(const std::vector<std::string>& chapters) {
    static constexpr std::array<const char*, 16> colours{
        "Iris",   "Mango", "Caribbean", "Rose", "Forest", "Lavender", "Cerulean", "Yellow",
        "Violet", "Teal",  "Magenta",   "Tan",  "Purple", "Blue",     "Green",    "Brown",
    };
    std::unordered_map<std::string, std::string> labels;
    // A chapter listed twice keeps its first colour, since emplace does not overwrite, but the
    // repeat still uses up a place in the cycle.
    for (std::size_t i = 0; i < chapters.size(); ++i) labels.emplace(chapters[i], colours[i % colours.size()]);
    return labels;
}

std::string clipitemID(char media, std::int64_t track, std::int64_t number, std::int64_t sequenceIndex) {
    // Sequence indexes count from 0 and the ids from 1, hence the added one.
    std::string id = FCPXML::numbered("clipitem-s", sequenceIndex + 1);
    if (track != 1) id += FCPXML::numbered("t", track);
    id += media;
    return id + std::to_string(number);
}

// Start and end count sequence frames, in and out frames at the clip's rate. Two seconds of a 50
// fps clip at the head of a 25 fps sequence have start 0 and end 50, but in 0 and out 100. The
// place must hold the id for the media asked for; without it the id is written empty.
std::string clipItem(const Cell& cell, Media media, const ClipItemPlace& place, Rate sequence, DocumentState& state) {
    const bool video = media == Media::video;
    const Rate rate = clipRate(cell.clip, sequence);
    std::string text = withID(10, "clipitem", video ? place.videoID.value_or("") : place.audioID.value_or(""));
    text += line(12, "name", escape(cell.name));
    text += line(12, "enabled", cell.enabled ? "TRUE" : "FALSE");
    text += line(12, "duration", frames(rate, clipSeconds(cell.clip)));
    text += rateLine(12, rate);
    text += line(12, "start", cell.start);
    text += line(12, "end", cell.end);
    text += line(12, "in", cell.inPoint);
    text += line(12, "out", cell.outPoint);
    // The file gets the sequence's rate as its outer one. A sound file first mentioned here is
    // therefore described at that rate, and this description stands for the rest of the document.
    text += fileElement(cell.clip, 12, sequence, state);
    text += video ? "            <sourcetrack><mediatype>video</mediatype></sourcetrack>\n"
                  : "            <sourcetrack><mediatype>audio</mediatype><trackindex>1</trackindex></sourcetrack>\n";
    // Picture and sound of one cell are tied by writing both links into both clip items, each
    // naming itself and its partner. A cell with one medium gets no links.
    if (place.videoID && place.audioID) {
        text += link(*place.videoID, "video", place.videoTrack, place.videoNumber, false);
        text += link(*place.audioID, "audio", place.audioTrack, place.audioNumber, true);
    }
    if (cell.item) {
        if (const auto colour = labelOf(*cell.item, state)) text += labelLine(12, *colour);
        // A cell with picture and sound is written twice, so its markers go on the video item
        // alone; a pure sound clip carries them on its audio item. An empty source range has none.
        if (cell.outPoint > cell.inPoint && (video || cell.clip.kind == MediaKind::audio)) {
            for (const FCPXML::Mark& mark :
                 marks(*cell.item, cell.inPoint, cell.outPoint - cell.inPoint, rate.timebase, rate.ntsc)) {
                text += "            <marker>\n";
                text += line(14, "name", escape(mark.value));
                text += line(14, "comment", escape(mark.note.value_or("")));
                text += line(14, "in", mark.at);
                text += "              <out>-1</out>\n";
                text += "            </marker>\n";
            }
        }
    }
    return text + "          </clipitem>\n";
}

std::string fileElement(const Clip& clip, std::size_t indent, Rate outer, DocumentState& state) {
    const auto id = state.fileIDs.find(clip.id);
    // Every clip the layout places has an identifier; a clip without one has
    // nothing to refer to.
    if (id == state.fileIDs.end()) return {};
    // The insertion both asks and records: it fails when the clip is already in the set, and then
    // a reference is enough.
    if (!state.writtenFiles.insert(clip.id).second) {
        std::string text = pad(indent) + "<file";
        FCPXML::addAttribute(text, "id", id->second);
        return text + "/>\n";
    }
    const Rate rate = clipRate(clip, outer);
    std::string text = withID(indent, "file", id->second);
    text += line(indent + 2, "name", escape(clip.filename));
    text += line(indent + 2, "pathurl", escape(fileURL(clip.path)));
    text += rateLine(indent + 2, rate);
    text += line(indent + 2, "duration", frames(rate, clipSeconds(clip)));
    text += timecodeElement(clip, indent + 2, rate);
    text += pad(indent + 2) + "<media>\n";
    if (clip.kind != MediaKind::audio) {
        text += pad(indent + 4) + "<video>\n";
        text += pad(indent + 6) + "<samplecharacteristics><width>" + std::to_string(clip.width) + "</width><height>" +
                std::to_string(clip.height) + "</height></samplecharacteristics>\n";
        text += pad(indent + 4) + "</video>\n";
    }
    if (clip.hasAudio) {
        // Two channels are assumed when no lookup was supplied or it has no answer for this clip.
        const std::optional<std::int64_t> channels = state.channels ? state.channels(clip) : std::nullopt;
        text += pad(indent + 4) + "<audio><channelcount>" + std::to_string(channels.value_or(2)) +
                "</channelcount></audio>\n";
    }
    text += pad(indent + 2) + "</media>\n";
    return text + pad(indent) + "</file>\n";
}

std::string timecodeElement(const Clip& clip, std::size_t indent, Rate rate) {
    if (clip.kind == MediaKind::photo || !clip.timecode) return {};
    const SourceTimecode& timecode = *clip.timecode;
    // A timecode that counts frames keeps its own rate, even where the file's differs; a
    // denominator of 1001 marks it as NTSC. One that counts samples has no frame rate of its own
    // and takes the file's.
    const Rate counted = timecode.countsSamples() ? rate : Rate{timecode.timebase(), timecode.rateDen == 1001};
    const auto [rateNum, rateDen] = SourceTimecode::rational(counted.timebase, counted.ntsc);
    const std::int64_t startFrame =
        timecode.countsSamples() ? timecode.nearestFrame(rateNum, rateDen) : timecode.startFrame;
    std::string text = pad(indent) + "<timecode>\n";
    text += rateLine(indent + 2, counted);
    text += line(indent + 2, "string", SourceTimecode::label(startFrame, counted.timebase, timecode.dropFrame));
    text += line(indent + 2, "frame", startFrame);
    text += line(indent + 2, "displayformat", timecode.dropFrame ? "DF" : "NDF");
    if (clip.reel && !clip.reel->empty())
        text += pad(indent + 2) + "<reel><name>" + escape(*clip.reel) + "</name></reel>\n";
    return text + pad(indent) + "</timecode>\n";
}

// Gathers all items into folders before writing, so selects of one chapter share a bin even when
// others lie between them. Items with neither chapter nor moment, and clips without a file id, are
// left out.
std::string bins(const std::vector<FCPXML::Item>& items, DocumentState& state) {
    std::vector<Folder> folders;
    for (const FCPXML::Item& item : items) {
        std::vector<std::string> path;
        // Chapter comes before moment, so with both the chapter names the outer bin. Text of mere
        // whitespace counts as missing, and an item with just a moment gets a top-level bin named
        // after it.
        for (const auto* field : {&item.chapter, &item.moment}) {
            if (!*field) continue;
            const std::string_view name = trimmedWhitespace(**field);
            if (!name.empty()) path.emplace_back(name);
        }
        if (path.empty() || !state.fileIDs.contains(item.clip.id)) continue;
        Folder& top = folderNamed(folders, path[0]);
        // Adding a child changes the children of the top folder and not the vector that holds it,
        // so both references stay valid here.
        Folder& holder = path.size() == 1 ? top : folderNamed(top.children, path[1]);
        holder.clips.push_back(&item);
    }
    std::string text;
    for (const Folder& folder : folders) text += binElement(folder, 2, state);
    return text;
}

} // namespace tarnix::XMEML
