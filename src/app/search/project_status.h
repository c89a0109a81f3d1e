#pragma once

#include <QString>
#include <string>
#include <variant>

namespace tarnix {

// The status of one project beside its row in the library's project list.
struct ProjectStatus {
    // Nothing to show; the text says why, for whoever asks.
    struct Quiet {
        QString text;
        bool operator==(const Quiet&) const = default;
    };
    // Work under way, shown as its progress text.
    struct Busy {
        QString text;
        bool operator==(const Busy&) const = default;
    };
    // A symbol with a count beside it (when not empty) and a help text.
    struct Symbol {
        std::string name;
        QString count;
        QString help;
        bool operator==(const Symbol&) const = default;
    };

    std::variant<Quiet, Busy, Symbol> value;

    bool operator==(const ProjectStatus&) const = default;
};

// What the project list shows of a project beyond its own record: the
// drive it lives on, whether all its drives are away, and its status.
struct ProjectFacts {
    QString drive;
    bool away = false;
    ProjectStatus status;

    bool operator==(const ProjectFacts&) const = default;
};

} // namespace tarnix
