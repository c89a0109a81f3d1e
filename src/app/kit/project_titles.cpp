#include "app/kit/project_titles.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <map>
#include <string>

namespace tarnix {

std::unordered_map<ProjectID, QString> projectDetailText(const std::vector<Project>& projects,
                                                         const std::unordered_map<ProjectID, Date>& dates) {
    std::map<std::string, int> named;
    for (const Project& project : projects) ++named[project.name];
    const QLocale locale;
    std::unordered_map<ProjectID, QString> titles;
    for (const Project& project : projects) {
        QString title = QString::fromStdString(project.name);
        if (named[project.name] >= 2) {
            const auto dated = dates.find(project.id);
            const Date date = dated != dates.end() ? dated->second : project.createdAt;
            const QDateTime moment =
                QDateTime::fromMSecsSinceEpoch(qint64(std::llround(date.secondsSince1970 * 1000)), Qt::LocalTime);
            title += " (" + locale.toString(moment, "MMM d, yyyy") + ")";
        }
        titles.emplace(project.id, title);
    }
    return titles;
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
    return "Everything";
}

} // namespace tarnix
