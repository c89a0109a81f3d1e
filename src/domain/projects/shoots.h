#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/user_calendar.h"

namespace tarnix {

// One file offered to the shoot proposal.
struct ShootFile {
    std::string path; // carried along, not read
    // The folders between the scanned root and the file, outermost first.
    std::vector<std::string> folders;
    std::optional<Date> recordedAt;
    std::int64_t bytes = 0; // 0 when not known

    bool operator==(const ShootFile&) const = default;
};

// A group of files that belong to one occasion and become one project.
struct ProposedShoot {
    std::string name;
    std::vector<std::size_t> files; // positions in the proposal's input
    std::optional<Date> start;
    std::optional<Date> end;
    std::int64_t bytes = 0;

    bool operator==(const ProposedShoot&) const = default;
};

// Groups footage files into shoots by recording time and folders.
namespace Shoots {

// The longest pause between two recordings that keeps them in one run.
inline constexpr double gap = 64'800;

// The first of the file's folders that is not generic, exactly as written.
std::optional<std::string> keyFolder(const ShootFile& file);

// The key folder that more than half of the files have; on equal counts the
// one first in text order decides whether there is one.
std::optional<std::string> majorityFolder(const std::vector<ShootFile>& files, const std::vector<std::size_t>& group);

// Every file exactly once: dated groups in time order, then the undated
// ones by key folder. Now and the calendar serve the date names only.
std::vector<ProposedShoot> propose(const std::vector<ShootFile>& files, Date now, const UserCalendar& calendar);

} // namespace Shoots

} // namespace tarnix

template <>
struct std::hash<tarnix::ShootFile> {
    std::size_t operator()(const tarnix::ShootFile& file) const noexcept;
};

template <>
struct std::hash<tarnix::ProposedShoot> {
    std::size_t operator()(const tarnix::ProposedShoot& shoot) const noexcept;
};
