/*
 * Checks the texts that name projects: titles that add a date where a name is shared, and the
 * title for what a search covers. The helpers build projects with only an id, a name and a
 * creation date.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "app/kit/project_titles.h"

namespace tarnix {
namespace {

// Noon of a day in this computer's zone.
Date noon(int year, int month, int day) {
    // Noon in local time stays on the intended calendar day when the title formats the date in the
    // same zone.
    const QDateTime moment(QDate(year, month, day), QTime(12, 0), Qt::LocalTime);
    return Date{double(moment.toSecsSinceEpoch())};
}

Project project(std::int64_t id, const std::string& name, Date created) {
    Project made;
    made.id = ProjectID{id};
    made.name = name;
    made.createdAt = created;
    return made;
}

TEST(ProjectTitles, SharedNamesTakeTheirDates) {
    // Id 1 comes twice, the second time as "Again". Its first entry decides the title, so five
    // projects give four titles.
    const std::vector<Project> projects{project(1, "A", noon(2020, 1, 1)), project(2, "A", noon(2024, 3, 4)),
                                        project(3, "B", noon(2024, 3, 5)), project(4, "a", noon(2024, 3, 6)),
                                        project(1, "Again", noon(2024, 3, 7))};
    // The first from its shoot, the second from its creation.
    const auto titles = projectDetailText(projects, {{ProjectID{1}, noon(2024, 3, 3)}});
    // The shoot date given for project 1 wins over its creation in 2020.
    EXPECT_EQ(titles.at(ProjectID{1}), "A (Mar 3, 2024)");
    EXPECT_EQ(titles.at(ProjectID{2}), "A (Mar 4, 2024)");
    EXPECT_EQ(titles.at(ProjectID{3}), "B");
    // Names that differ in case are different names.
    EXPECT_EQ(titles.at(ProjectID{4}), "a");
    EXPECT_EQ(titles.size(), 4U);
}

TEST(ProjectTitles, TheScopeTitleNamesWhatASearchCovers) {
    const Project wedding = project(1, "Wedding", noon(2024, 3, 3));
    struct Case {
        SearchFocus focus;
        std::optional<Project> current;
        int picked;
        QString title;
    };
    // A project focus without a current project falls back to "Everything". For picked projects
    // the count alone matters, with the singular at 1, and the last case shows that an everything
    // focus ignores both other values.
    const Case cases[] = {
        {SearchFocus::project, wedding, 0, "Wedding"},        {SearchFocus::project, std::nullopt, 0, "Everything"},
        {SearchFocus::picked, wedding, 3, "3 projects"},      {SearchFocus::picked, wedding, 1, "1 project"},
        {SearchFocus::picked, std::nullopt, 0, "0 projects"}, {SearchFocus::everything, wedding, 5, "Everything"},
    };
    for (const Case& c : cases) EXPECT_EQ(scopeTitle(c.focus, c.current, c.picked), c.title) << c.title.toStdString();
}

} // namespace
} // namespace tarnix
