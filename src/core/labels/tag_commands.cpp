/*
 * Adding and removing tags take one path: the texts are normalized, then the clips' rows are read,
 * changed and read again inside one command, and the two readings become the undo and redo states.
 * When the tag texts come out the same, no undo step is registered and no clip is refolded. The
 * reading calls go straight to the store, and refolding queues the clips one by one.
 */
#include "core/labels/tag_commands.h"

#include <algorithm>
#include <optional>

#include "core/footage/existing_footage.h"
#include "core/search/index_refresh.h"
#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "core/studio/undo.h"
#include "store/studio_store.h"

namespace tarnix {

namespace {

enum class Direction { add, remove };

std::vector<std::string> tagTexts(const std::vector<ClipTag>& rows) {
    std::vector<std::string> texts;
    texts.reserve(rows.size());
    for (const ClipTag& row : rows) texts.push_back(row.tag);
    return texts;
}

void changeTags(Studio& studio, const std::vector<std::string>& given, const std::vector<ClipID>& clips,
                Direction direction) {
    std::vector<std::string> normal;
    for (const std::string& tag : given)
        if (std::string text = normalizedTag(tag); !text.empty()) normal.push_back(std::move(text));
    if (normal.empty() || clips.empty()) return;

    std::string detail;
    // Two tags on three clips read "sunset,beach on 3".
    for (const std::string& tag : normal) detail += (detail.empty() ? "" : ",") + tag;
    detail += " on " + std::to_string(clips.size());
    const bool adding = direction == Direction::add;
    runCommand(studio, adding ? "add_tags" : "remove_tags", detail, [&] {
        // Removing from a clip that is gone changes nothing; adding would
        // fail halfway through.
        if (adding) requireClips(studio, clips);
        StudioStore& store = *studio.store;
        std::vector<ClipTag> before = clipTags(store, clips);
        for (ClipID clip : clips)
            for (const std::string& tag : normal) {
                if (adding)
                    addTag(store, tag, clip, std::nullopt);
                else
                    removeTag(store, tag, clip);
            }
        std::vector<ClipTag> after = clipTags(store, clips);
        // Adding cannot shorten the list of texts and removing cannot lengthen it, so equal lists
        // mean that no tag came or went. A rule tag that became a hand tag stays written but ends
        // here.
        if (tagTexts(before) == tagTexts(after)) return;
        refoldClips(studio, clips);
        std::string name = adding ? "Tag" : "Untag";
        if (normal.size() == 1) name += " " + normal.front();
        // The undo step shares ownership of the store and keeps its own copies of the clips and
        // rows, but it holds the studio by reference and must not outlive it.
        const std::shared_ptr<StudioStore> shared = studio.store;
        const auto refold = [&studio, clips] { refoldClips(studio, clips); };
        registerUndo(studio,
                     UndoStep{name, [shared, clips, before] { replaceClipTags(*shared, clips, before); },
                              [shared, clips, after] { replaceClipTags(*shared, clips, after); }, refold, refold});
    });
}

} // namespace

void addTags(Studio& studio, const std::vector<std::string>& tags, const std::vector<ClipID>& clips) {
    changeTags(studio, tags, clips, Direction::add);
}

void removeTags(Studio& studio, const std::vector<std::string>& tags, const std::vector<ClipID>& clips) {
    changeTags(studio, tags, clips, Direction::remove);
}

std::vector<std::string> tags(Studio& studio, ClipID clip) { return tags(*studio.store, clip); }

std::vector<TagCount> tagCounts(Studio& studio) { return tagCounts(*studio.store); }

void refoldClips(Studio& studio, const std::vector<ClipID>& clips) {
    for (ClipID clip : clips) scheduleFold(studio, clip);
}

} // namespace tarnix
