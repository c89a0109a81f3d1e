#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/coverage/moment.h"

namespace tarnix {

// A ready-made checklist for one kind of shoot: its parts of the day and the
// moments it usually needs. The packs ship with the system; studios store
// only which ones they chose.
struct MomentPack {
    std::string id;
    std::vector<ChapterDefinition> chapters;
    std::vector<Moment> moments;

    // One row of a pack's moment table, keyed within the pack.
    struct Row {
        std::string key;
        std::string name;
        std::string query;
        std::optional<std::string> chapter;
        MomentPolicy policy;
    };

    // The pack's moments are keyed "<id>/<row key>" and carry the pack id.
    static MomentPack make(std::string id, std::vector<ChapterDefinition> chapters, const std::vector<Row>& rows);

    // The always-on pack whose moments every project has.
    static const MomentPack& core();
    // The six packs a studio may choose, in the order they are offered.
    static const std::vector<MomentPack>& builtIn();
    // The choosable packs, then core.
    static const std::vector<MomentPack>& all();
    static const MomentPack* named(std::string_view id);

    // The key of a project's own moment row, and back: the row id of a
    // moment keyed "own/<whole number>", nothing for any other key.
    static std::string ownID(std::int64_t rowID);
    static std::optional<std::int64_t> ownProject(const Moment& moment);

    // The chapters and moments a project's coverage starts from. Chapters
    // come whole from the first chosen pack that has any; a moment whose
    // chapter is not among them loses it; core always comes last.
    static std::pair<std::vector<ChapterDefinition>, std::vector<Moment>> resolve(const std::set<std::string>& ids);

    bool operator==(const MomentPack&) const = default;
};

} // namespace tarnix

template <>
struct std::hash<tarnix::MomentPack> {
    std::size_t operator()(const tarnix::MomentPack& pack) const noexcept;
};
