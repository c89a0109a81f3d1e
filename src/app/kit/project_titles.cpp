/*
 * Builds the words that tell projects and search scopes apart. Names are counted in one pass and
 * titled in a second, since a shared name is only known once the whole list has been seen.
 */
#include "app/kit/project_titles.h"

#include <QLocale>
#include <map>
#include <string>

#include "app/kit/locale_text.h"

namespace tarnix {

std::unordered_map<ProjectID, QString> projectDetailText(const std::vector<Project>& projects,
                                                         const std::unordered_map<ProjectID, Date>& dates) {
    std::map<std::string, int> named;
    for (const Project& project : projects) ++named[project.name];
    const QLocale locale;
    std::unordered_map<ProjectID, QString> titles;
    for (const Project& project : projects) {
        QString title = QString::fromStdString(project.name);
        // The count is per entry and the match exact: two entries named "Day 1" are both dated,
        // while a lone "day 1" stays bare.
        if (named[project.name] >= 2) {
            const auto dated = dates.find(project.id);
            const Date date = dated != dates.end() ? dated->second : project.createdAt;
            title += " (" + locale.toString(localDateTime(date), "MMM d, yyyy") + ")";
        }
        titles.emplace(project.id, title);
    }
    return titles;
}

std::optional<ProjectID> idOf(const std::optional<Project>& project) {
    return project ? std::optional<ProjectID>(project->id) : std::nullopt;
}

QString scopeTitle(SearchFocus focus, const std::optional<Project>& current, int picked) {
    switch (focus) {
    case SearchFocus::project:
        return current ? QString::fromStdString(current->name) : QString("Everything");
    case SearchFocus::picked:
        return picked == 1 ? QString("1 project") : QString::number(picked) + " projects";
    case SearchFocus::everything:
        return "Everything";
    }
    // Covers a focus value that matches no case above.
    return "Everything";
}

} // namespace tarnix
