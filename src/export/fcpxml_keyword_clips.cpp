/*
 * Writes the keywords of an event: for each source clip with keywords, an asset-clip as long as
 * the whole clip with one keyword element per select, and folders of keyword collections.
 * keywordClips groups the selects by clip and reads the asset ids from Resources, so the assets
 * must be registered before. collectionNames and keywordCollections make the folders; names on
 * both sides come from keywordText, so collections and keywords match.
 */
#include "export/internal/fcpxml_keyword_clips.h"

#include <algorithm>

#include "export/internal/fcpxml_time.h"

namespace tarnix::FCPXML {

namespace {

// Duplicates are looked for after cleaning, and names stay in first-seen order.
void addName(std::vector<std::string>& names, const std::optional<std::string>& text) {
    auto name = keywordText(text);
    if (name && std::find(names.begin(), names.end(), *name) == names.end()) names.push_back(std::move(*name));
}

// The folder's name goes in as it stands, while collection names are escaped, so callers must pass
// a title without markup characters. With no collections there is no folder at all.
std::string folder(std::string_view name, const std::vector<std::string>& collections) {
    if (collections.empty()) return {};
    std::string text = "      <collection-folder";
    addAttribute(text, "name", name);
    text += ">\n";
    for (const std::string& collection : collections) {
        text += "        <keyword-collection";
        addAttribute(text, "name", escape(collection));
        text += "/>\n";
    }
    return text + "      </collection-folder>\n";
}

} // namespace

std::string keywordClips(const std::vector<Item>& items, Resources& resources) {
    std::vector<std::vector<const Item*>> byClip;
    for (const Item& item : items) {
        // A select without keywords would only leave a bare clip in the event.
        if (item.clip.kind == MediaKind::photo || item.keywords().empty()) continue;
        // A plain search keeps the clips in the order the items name them. front is there to read
        // because each group is created with its first item.
        const auto same = std::find_if(byClip.begin(), byClip.end(),
                                       [&](const auto& group) { return group.front()->clip.id == item.clip.id; });
        if (same == byClip.end())
            byClip.push_back({&item});
        else
            same->push_back(&item);
    }

    std::string text;
    for (std::vector<const Item*>& group : byClip) {
        const Clip& clip = group.front()->clip;
        const auto asset = resources.assetIDs.find(clip.id);
        // A clip without an asset is passed over here, where an unchecked lookup would throw.
        if (asset == resources.assetIDs.end()) continue;
        const bool video = clip.kind == MediaKind::video;
        const FrameDuration frame = video ? frameDuration(clip.fps) : soundFrame(clip);
        const double perFrame = asDouble(frame.dent) / asDouble(frame.num);
        const std::int64_t first = sourceStart(clip, frame);
        const std::int64_t extent = nearest(clip.duration * perFrame);
        // Also guards the clamp below, whose upper bound extent - 1 must not fall under 0.
        if (extent < 1) continue;

        text += "      <asset-clip";
        addAttribute(text, "ref", asset->second);
        addAttribute(text, "name", escape(nameWithoutExtension(clip.filename)));
        addAttribute(text, "start", time(first, frame));
        addAttribute(text, "duration", time(extent, frame));
        if (video) {
            addAttribute(text, "format", resources.format(frame, false, clip.width, clip.height, clip.fps));
            addAttribute(text, "tcFormat", tcFormat(clip));
        } else {
            addAttribute(text, "audioRole", "dialogue");
        }
        text += ">\n";
        // Sorts the pointers only, so the caller's items keep their order; selects with the same
        // start stay as given.
        std::stable_sort(group.begin(), group.end(),
                         [](const Item* a, const Item* b) { return a->range.start < b->range.start; });
        for (const Item* item : group) {
            // Keeps the keyword inside the clip. With an extent of 250 frames at 25 per second, a
            // range from 9.6 to 12 s starts at 240 and is cut from 60 frames to 10; one starting
            // past the end lands on frame 249 with a length of one.
            const std::int64_t start = std::clamp<std::int64_t>(nearest(item->range.start * perFrame), 0, extent - 1);
            const std::int64_t length =
                std::max<std::int64_t>(1, std::min(extent - start, nearest(item->range.duration() * perFrame)));
            text += "        <keyword";
            // The source start is added only now, since the limits above count from the clip's
            // first frame.
            addAttribute(text, "start", time(first + start, frame));
            addAttribute(text, "duration", time(length, frame));
            addAttribute(text, "value", escape(joined(item->keywords(), ", ")));
            text += "/>\n";
        }
        text += "      </asset-clip>\n";
    }
    return text;
}

CollectionNames collectionNames(const std::vector<Item>& items) {
    CollectionNames names;
    // Kept as two lists, so a name used both as moment and as chapter appears in both folders.
    for (const Item& item : items) {
        addName(names.moments, item.moment);
        addName(names.chapters, item.chapter);
    }
    return names;
}

std::string keywordCollections(const CollectionNames& names) {
    return folder("Parts of the day", names.chapters) + folder("Moments", names.moments);
}

} // namespace tarnix::FCPXML
