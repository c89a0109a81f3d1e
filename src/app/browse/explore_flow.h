#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/browse/browse_mode.h"
#include "app/browse/day_lanes_view.h"
#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/coverage/best_of_day.h"
#include "domain/coverage/day_sheet.h"
#include "domain/coverage/moment.h"
#include "domain/footage/clip.h"
#include "domain/footage/spoken.h"
#include "domain/people/person.h"
#include "domain/search/shot_result.h"

class QMimeData;

namespace tarnix {

class BestBar;
class BrowseBox;
class BrowseHost;
class CullPassBar;
class DayBar;
class GroupHeader;
class GroupsView;
class PeopleStrip;
class Studio;
class StudioLink;
class WordsView;

// The views of the explore modes and what their loads produced.
struct ExploreViews {
    // One run of the load cycle; a newer reload cancels it.
    struct Load {
        int generation = 0;
        ProjectID project;
        bool cancelled = false;
    };

    DayLanesView* lanes = nullptr;
    DayBar* dayBar = nullptr;
    // The day bar over the lanes, made the first time the day mode shows.
    QWidget* dayStrip = nullptr;
    std::optional<Date> askedDay;
    PeopleStrip* people = nullptr;
    GroupsView* groups = nullptr;
    GroupHeader* groupHeader = nullptr;
    WordsView* words = nullptr;
    BestBar* best = nullptr;
    CullPassBar* passBar = nullptr;
    std::optional<DaySheet> day;
    std::optional<Stretch> stretch;
    std::vector<LookAlikeGroup> lookAlikes;
    std::optional<LookAlikeGroup> openGroup;
    std::vector<BestPart> bestParts;
    std::int64_t bestCount = 0;
    std::optional<ProjectID> project;
    std::shared_ptr<Load> loading;
    bool again = false;
    int generation = 0;
};

// What the people strip needs of the studio in one go.
struct PeopleFacts {
    std::vector<Person> people;
    std::unordered_map<PersonID, FaceID> covers;
    // Shots of the project by person key.
    std::map<std::string, std::int64_t> counts;
};

// A key action of the day mode and the View menu item it does.
struct DayKey {
    std::string_view action;
    std::string_view selector;
};
inline constexpr std::array<DayKey, 6> dayKeys{{{"day.previousDay", "previousDay"},
                                                {"day.nextDay", "nextDay"},
                                                {"day.zoomIn", "zoomDayIn"},
                                                {"day.zoomOut", "zoomDayOut"},
                                                {"day.previousPart", "previousPart"},
                                                {"day.nextPart", "nextPart"}}};

// The browse modes of a window: switching them, loading what the explore
// modes show without piling loads up, and answering their views, whose
// strips it puts in the box. Lives as long as the host; used on the GUI
// thread.
class ExploreFlow {
public:
    ExploreFlow(BrowseHost& host, StudioLink& studio, BrowseBox& box);
    ExploreFlow(const ExploreFlow&) = delete;
    ExploreFlow& operator=(const ExploreFlow&) = delete;
    ~ExploreFlow();

    // The studio commands the loads run, on the studio thread; tests put
    // their own in place.
    struct Commands {
        std::function<std::optional<DaySheet>(Studio&, ProjectID, std::optional<Date>)> day;
        std::function<std::vector<Clip>(Studio&, ProjectID)> clips;
        std::function<std::vector<ShotResult>(Studio&, ProjectID, Date, Date)> shotsBetween;
        std::function<std::vector<LookAlikeGroup>(Studio&, ProjectID)> lookAlikes;
        std::function<PeopleFacts(Studio&, ProjectID)> people;
        std::function<bool(Studio&)> facesEnabled;
        std::function<std::vector<SpokenPassage>(Studio&, ProjectID)> spoken;
        std::function<std::vector<BestPart>(Studio&, ProjectID, std::int64_t)> bestOfDay;
        std::function<std::optional<ShotResult>(Studio&, ShotID)> shotResult;
        std::function<void(Studio&, const std::vector<ShotID>&)> rejectShots;
        std::function<void(Studio&)> turnOnFaces;
    };
    Commands commands;
    ExploreViews explore;
    BrowseBox& box;

    void setBrowse(Browse browse);
    void applyBrowse();
    void reloadExplore(bool coalesce);
    // Typing in the query field while words show narrows the words.
    void typedInWords();

    // Day.
    void loadDayShots(ProjectID project, std::function<void()> then = {});
    void chooseDay(Date day);
    void moveDayPlayhead(const Clip& clip, double seconds);
    // Groups.
    void openGroup(const LookAlikeGroup& group);
    void closeGroup();
    // "general.back": closes the open group of the groups mode; false when
    // none is open there.
    bool closeOpenGroup();
    void rejectRepeats(const LookAlikeGroup& group);
    std::unique_ptr<QMimeData> dragOut(const LookAlikeGroup& group);
    // People, words, best.
    void pickPerson(const Person& person);
    // People were named, renamed or forgotten, a step was undone or redone,
    // or the window shows another project: the people strip, when it shows,
    // reads them again; a search run then fills only the grid under it.
    void peopleChanged();
    void turnOnFaces();
    void selectWords(const std::vector<SpokenLine>& lines);
    void showBestPicks();
    std::optional<std::vector<ShotResult>> bestPicks(std::int64_t index) const;
    void bestChanged(std::optional<std::int64_t> part, std::int64_t count);

    // The View menu's day items, which the day keys do too; answers is
    // false for other items, and perform does nothing outside the day mode.
    bool answers(std::string_view selector) const;
    void perform(std::string_view selector);

    // The query text that finds a person's shots, oldest first.
    static QString personQuery(const Person& person);
    // The people strip's rows: people with shots here, most first.
    static std::vector<std::pair<Person, std::int64_t>> peopleRows(const PeopleFacts& facts);

private:
    void wireExplore();
    QWidget& dayStrip();
    void exploreLoad(std::shared_ptr<ExploreViews::Load> load);
    void finishExploreLoad(const std::shared_ptr<ExploreViews::Load>& load);
    void loadDay(std::shared_ptr<ExploreViews::Load> load);
    void loadGroups(std::shared_ptr<ExploreViews::Load> load);
    void loadPeople(std::shared_ptr<ExploreViews::Load> load);
    void loadWords(std::shared_ptr<ExploreViews::Load> load);
    void loadBest(ProjectID project, std::function<void()> then, std::shared_ptr<ExploreViews::Load> load);
    void failed(const QString& sentence);

    BrowseHost& host_;
    StudioLink& studio_;
    // Answers of the studio reach the flow only while it lives.
    QObject receiver_;
};

// Day, groups, words and best: the grid, where shown, is filled here.
bool isExploreMode(Browse browse);

} // namespace tarnix
