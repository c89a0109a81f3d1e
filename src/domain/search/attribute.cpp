/*
 * Builds two lookup tables of attribute words, each on its first use. Function-local statics make
 * that first use thread-safe, and callers share the same constant tables by reference.
 */
#include "domain/search/attribute.h"

namespace tarnix {

const std::set<std::string, std::less<>>& Attribute::filterable() {
    // std::less<> allows lookups by string_view without building a string. The set sorts its
    // words, so the facet order has to be taken from faceted.
    static const std::set<std::string, std::less<>> words = [] {
        std::set<std::string, std::less<>> set(faceted.begin(), faceted.end());
        for (std::string_view word : {dur, hour, clip, annotated, project, speakers, suggested, seen})
            set.emplace(word);
        return set;
    }();
    return words;
}

const std::map<std::string, std::vector<std::string>, std::less<>>& Attribute::values() {
    static const std::map<std::string, std::vector<std::string>, std::less<>> table = [] {
        std::map<std::string, std::vector<std::string>, std::less<>> map{
            {"kind", {"video", "audio", "photo"}},
            {"orientation", {"landscape", "portrait"}},
            {"res", {"sd", "720p", "1080p", "1440p", "4k"}},
            {"time", {"morning", "midday", "afternoon", "evening", "night"}},
            {"motion", {"static", "slow", "moving", "fast"}},
            {"move", {"locked", "pan", "tilt", "push", "pull", "handheld"}},
            {"bright", {"dark", "dim", "normal", "bright"}},
            {"face", {"none", "small", "medium", "closeup"}},
            {"focus", {"soft", "sharp"}},
            {"level", {"quiet", "normal", "loud"}},
            {"suggested", {"reject", "black", "accidental", "whip", "soft", "false-start"}},
        };
        // emplace leaves an existing entry alone, so a word given its own list above would keep it
        // if it were also named here.
        for (std::string_view word : {text, speech, unused, excluded, rejected, annotated, seen})
            map.emplace(word, std::vector<std::string>{"yes", "no"});
        return map;
    }();
    return table;
}

} // namespace tarnix
