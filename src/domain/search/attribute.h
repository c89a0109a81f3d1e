#pragma once

#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarnix {

// The attribute words a query, a rule, a facet or a coverage question may
// filter on. What each word matches is the search index's business; these are
// only the words and their value lists.
struct Attribute {
    Attribute() = delete;

    static constexpr std::string_view camera = "camera";
    static constexpr std::string_view tag = "tag";
    static constexpr std::string_view person = "person";
    static constexpr std::string_view speaker = "speaker";
    static constexpr std::string_view chapter = "chapter";
    static constexpr std::string_view kind = "kind";
    static constexpr std::string_view subject = "subject";
    static constexpr std::string_view setting = "setting";
    static constexpr std::string_view framing = "framing";
    static constexpr std::string_view activity = "activity";
    static constexpr std::string_view time = "time";
    static constexpr std::string_view face = "face";
    static constexpr std::string_view motion = "motion";
    static constexpr std::string_view move = "move";
    static constexpr std::string_view focus = "focus";
    static constexpr std::string_view bright = "bright";
    static constexpr std::string_view sound = "sound";
    static constexpr std::string_view level = "level";
    static constexpr std::string_view speech = "speech";
    static constexpr std::string_view text = "text";
    static constexpr std::string_view unused = "unused";
    static constexpr std::string_view excluded = "excluded";
    static constexpr std::string_view rejected = "rejected";
    static constexpr std::string_view orientation = "orientation";
    static constexpr std::string_view res = "res";
    static constexpr std::string_view fps = "fps";
    static constexpr std::string_view date = "date";
    static constexpr std::string_view folder = "folder";
    static constexpr std::string_view model = "model";
    static constexpr std::string_view dur = "dur";
    static constexpr std::string_view hour = "hour";
    static constexpr std::string_view clip = "clip";
    static constexpr std::string_view annotated = "annotated";
    static constexpr std::string_view project = "project";
    static constexpr std::string_view speakers = "speakers";
    static constexpr std::string_view suggested = "suggested";
    static constexpr std::string_view seen = "seen";
    // A numeric word of the search index that no query text reaches.
    static constexpr std::string_view faces = "faces";

    // The facet order; the "+ filter" menu draws its words from it.
    static constexpr std::array<std::string_view, 29> faceted{
        camera, tag,      person,   speaker,     chapter, kind,   subject, setting, framing, activity,
        time,   face,     motion,   move,        focus,   bright, sound,   level,   speech,  text,
        unused, excluded, rejected, orientation, res,     fps,    date,    folder,  model};

    // The words the query parser accepts as keys: the faceted words and eight
    // more. Neither "faces" nor the "sort" prefix is one.
    static const std::set<std::string, std::less<>>& filterable();

    // The value words of the attributes that have a fixed list, in order.
    static const std::map<std::string, std::vector<std::string>, std::less<>>& values();
};

} // namespace tarnix
