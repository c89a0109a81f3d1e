#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/base/user_calendar.h"
#include "domain/projects/project.h"

namespace tarnix {

class Studio;

// One proposed shoot of old footage. files, times and sizes run in step:
// entry i of each describes one file.
struct ArchiveShoot {
    std::string name;
    std::vector<std::filesystem::path> files;
    std::vector<std::optional<Date>> times; // content modification dates, when read
    std::vector<std::int64_t> sizes; // 0 when not read
    std::optional<ProjectID> alreadyIn; // the project holding more than half of the files

    std::optional<Date> firstRecorded() const;
    std::optional<Date> lastRecorded() const;
    std::int64_t bytes() const;

    // Both shoots, the receiver's files first. A receiver named only by its
    // dates takes the other's name when that is not a date name too; held
    // only when both are held by the same project.
    ArchiveShoot merged(const ArchiveShoot& other, Date now, const UserCalendar& calendar) const;
    // Cut at the longest pause between recording times (the first of equal
    // ones): the earlier part, with the untimed files, keeps the name; the
    // later part is named by its dates. Neither part is held. Nothing when
    // fewer than two files are timed or all times are equal.
    std::optional<std::pair<ArchiveShoot, ArchiveShoot>> split(Date now, const UserCalendar& calendar) const;

    bool operator==(const ArchiveShoot&) const = default;
};

// How a drive or folder of old footage splits into shoots, and what adding
// them would take.
struct ArchiveProposal {
    std::filesystem::path root;
    std::vector<ArchiveShoot> shoots; // held ones included
    // Per lower-case extension: media files no source here reads.
    std::map<std::string, std::int64_t> skipped;
    // The estimated growth of the studio once the shoots it lacks are indexed.
    std::int64_t studioBytesNeeded = 0;
    // Free room on the volume of the studio, when it can be read.
    std::optional<std::int64_t> studioBytesFree;

    bool operator==(const ArchiveProposal&) const = default;
};

// The command "propose_projects" (detail: the root's name). Changes
// nothing; a root that is missing or cannot be listed proposes nothing, a
// root callerPath refuses for reading is refused. Store errors pass to the
// caller.
ArchiveProposal proposeProjects(Studio& studio, const std::filesystem::path& root);

// The command "add_projects" (detail: "<n> shoots"): one new project per
// shoot with files, in order, neither in search nor current, its files
// added and queued for indexing behind the work waiting. A shoot that fails
// (a path mediaPaths refuses, a path at which nothing exists, a failure
// while it is written) is not made and ends the command with a sentence
// naming the shoot and the file to blame, logged by their positions rather
// than their names; the shoots before it stay made and queued, and the
// index change is not announced.
std::vector<Project> addProjects(Studio& studio,
                                 const std::vector<std::pair<std::string, std::vector<std::filesystem::path>>>& shoots);

} // namespace tarnix
