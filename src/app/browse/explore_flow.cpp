/*
 * Switches a window between its browse modes and fills the view each one shows. setBrowse tells
 * the host the new mode, applyBrowse puts the matching body and header in the box, and
 * reloadExplore posts one load, which exploreLoad routes by mode. A loader copies the commands it
 * needs into a studio call, and its answer fills the views and ends in finishExploreLoad. What the
 * loads bring back is kept in explore, along with the current load's token, whose cancelled flag
 * and generation keep outdated answers from replacing newer ones.
 */
#include "app/browse/explore_flow.h"

#include <QComboBox>
#include <QMimeData>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/browse/browse_box.h"
#include "app/browse/browse_host.h"
#include "app/browse/explore_strips.h"
#include "app/browse/groups_view.h"
#include "app/browse/words_view.h"
#include "app/kit/picture_image.h"
#include "app/link/studio_link.h"
#include "app/pieces/nle_drag.h"
#include "core/footage/existing_footage.h"
#include "core/people/face_work.h"
#include "core/people/people_commands.h"
#include "core/search/query_parser.h"
#include "core/search/reject_commands.h"
#include "core/search/search_command.h"
#include "core/selects/best_of_day.h"
#include "core/selects/day_view.h"
#include "core/selects/look_alikes.h"
#include "core/selects/shots_between.h"
#include "core/selects/spoken_passages.h"
#include "domain/editorial/transcript_selection.h"
#include "domain/search/attribute.h"

namespace tarnix {

namespace {

using Load = std::shared_ptr<ExploreViews::Load>;

// Each command is a plain wrapper that fixes the arguments the flow doesn't vary, such as the
// missing last argument of shotsBetween. Loaders copy a command into their studio call, so
// replacing a member of commands affects later calls, not one already sent.
ExploreFlow::Commands studioCommands() {
    ExploreFlow::Commands made;
    made.day = [](Studio& studio, ProjectID project, std::optional<Date> asked) { return day(studio, project, asked); };
    made.clips = [](Studio& studio, ProjectID project) { return clipsIn(studio, project); };
    made.shotsBetween = [](Studio& studio, ProjectID project, Date from, Date to) {
        return shotsBetween(studio, project, from, to, std::nullopt);
    };
    made.lookAlikes = [](Studio& studio, ProjectID project) { return lookAlikes(studio, project); };
    made.people = [](Studio& studio, ProjectID project) {
        // Counts start empty and are filled from the person facets of a search limited to the
        // project, with no query text. A person without a facet has no entry at all, which
        // peopleRows treats like a count of zero.
        PeopleFacts facts{people(studio), coverFaces(studio), {}};
        const SearchResponse answer = search(studio, {.scope = SearchScope{SearchScope::Project{project}}}).response;
        for (const Facet& facet : answer.facets)
            if (facet.attribute == Attribute::person) facts.counts[facet.value] = facet.count;
        return facts;
    };
    made.facesEnabled = [](Studio& studio) { return facesEnabled(studio); };
    made.spoken = [](Studio& studio, ProjectID project) { return spoken(studio, project); };
    made.bestOfDay = [](Studio& studio, ProjectID project, std::int64_t count) {
        return bestOfDay(studio, project, count, BestOfDay::Weights{1.0, 0.5, 0.4, 0.4, 0});
    };
    made.shotResult = [](Studio& studio, ShotID shot) { return shotResult(studio, shot); };
    made.rejectShots = [](Studio& studio, const std::vector<ShotID>& shots) { rejectShots(studio, shots, true); };
    made.turnOnFaces = [](Studio& studio) { setFacesEnabled(studio, true, false); };
    return made;
}

EmptyStateView::State message(const QString& text) { return EmptyStateView::Message{text}; }

// Only blanks and tabs: a line end is part of what was typed.
QString trimBlanks(QString text) {
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t')) text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t')) text.chop(1);
    // Both loops stop at the first other character, so blanks inside the text stay. A space
    // followed by a line end comes out as the line end alone, and text of nothing but blanks comes
    // out empty.
    return text;
}

} // namespace

// People is left out although it has a strip here, because its grid is filled by the host's
// search. setBrowse relies on that to know when the search must run again.
bool isExploreMode(Browse browse) {
    return browse == Browse::day || browse == Browse::groups || browse == Browse::words || browse == Browse::best;
}

ExploreFlow::ExploreFlow(BrowseHost& host, StudioLink& studio, BrowseBox& box)
    : commands(studioCommands()), box(box), host_(host), studio_(studio) {
    explore.lanes = new DayLanesView(&box);
    explore.dayBar = new DayBar(&box);
    explore.people = new PeopleStrip(&box);
    explore.groupHeader = new GroupHeader(&box);
    explore.best = new BestBar(&box);
    // Hidden explicitly, since Qt would otherwise show these children together with their parent
    // box. applyBrowse later brings up the one that belongs to the mode.
    for (QWidget* header : std::initializer_list<QWidget*>{explore.lanes, explore.dayBar, explore.people,
                                                           explore.groupHeader, explore.best})
        header->hide();
    explore.groups = new GroupsView;
    box.addBody(*explore.groups);
    explore.words = new WordsView;
    box.addBody(*explore.words);
    explore.passBar = new CullPassBar(&box);
    host.placePassBar(*explore.passBar);
    // Comes last because it dereferences the views created above, whose pointers are null until
    // then.
    wireExplore();
}

ExploreFlow::~ExploreFlow() = default;

// Built on first use and reused afterwards. The bar and the lanes already exist as children of the
// box and are moved into the strip, so the pointers and callbacks set in the constructor stay
// valid.
QWidget& ExploreFlow::dayStrip() {
    if (explore.dayStrip == nullptr) {
        explore.dayStrip = new QWidget(&box);
        auto* stack = new QVBoxLayout(explore.dayStrip);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        explore.dayBar->setParent(explore.dayStrip);
        explore.lanes->setParent(explore.dayStrip);
        stack->addWidget(explore.dayBar);
        stack->addWidget(explore.lanes);
        // Both were hidden in the constructor, and setParent hides a widget as well. Without these
        // calls the strip would appear with nothing in it.
        explore.dayBar->show();
        explore.lanes->show();
    }
    return *explore.dayStrip;
}

// Connects the views' callbacks to the flow. Work that starts a load or changes shots is posted
// with a zero timer, so the view's own handler returns first; receiver_ as its context drops the
// work if the flow is gone by then.
void ExploreFlow::wireExplore() {
    explore.passBar->hide();
    explore.lanes->onStretch = [this](const std::optional<Stretch>& stretch) {
        const std::optional<ProjectID> project = host_.currentProject();
        if (!project) return;
        // The flow keeps its own copy of the stretch because loadDay hands it back to the lanes
        // after a reload. Only the shots are read again here; the day sheet is the same for any
        // stretch.
        explore.stretch = stretch;
        QTimer::singleShot(0, &receiver_, [this, project = *project] { loadDayShots(project); });
    };
    explore.people->onPick = [this](const Person& person) { pickPerson(person); };
    explore.people->onThumbnail = [this](FaceID face, std::function<void(const std::optional<QImage>&)> done) {
        // A missing picture and a failed call both reach done as nullopt, so the strip gets an
        // answer in either case and no status message appears for a face.
        studio_.call(
            receiver_, [face](Studio& studio) { return faceImage(studio, face); },
            [done](const std::optional<Picture>& picture) {
                done(picture ? std::optional<QImage>(imageOf(*picture)) : std::nullopt);
            },
            [done](const QString&) { done(std::nullopt); });
    };
    explore.people->onTurnOnFaces = [this] { turnOnFaces(); };
    explore.dayBar->onDay = [this](Date day) { chooseDay(day); };
    explore.dayBar->onZoom = [this](bool in) {
        if (in)
            explore.lanes->zoomIn();
        else
            explore.lanes->zoom(std::nullopt, 2);
    };
    explore.groups->onOpen = [this](const LookAlikeGroup& group) { openGroup(group); };
    explore.groups->dragOut = [this](const LookAlikeGroup& group) { return dragOut(group); };
    explore.groupHeader->onBack = [this] { closeGroup(); };
    explore.groupHeader->onRejectRepeats = [this] {
        if (!explore.openGroup || explore.openGroup->repeats.empty()) return;
        // Captures a copy of the group, since explore.openGroup may be reset or replaced before
        // the timer fires.
        QTimer::singleShot(0, &receiver_, [this, group = *explore.openGroup] { rejectRepeats(group); });
    };
    explore.words->onSelect = [this](const std::vector<SpokenLine>& lines) { selectWords(lines); };
    explore.best->onChange = [this](std::optional<std::int64_t> part, std::int64_t count) { bestChanged(part, count); };
}

void ExploreFlow::failed(const QString& sentence) { host_.showStatus(sentence); }

// Moves to another mode. The old mode is read before the host learns of the new one, because the
// steps below depend on which mode is being left.
void ExploreFlow::setBrowse(Browse browse) {
    const Browse old = host_.browse();
    host_.endCullPass();
    host_.showCull();
    // In words mode the query field holds a filter for the transcript, not a search. It is emptied
    // on leaving, or the filter text would be taken as a search query in the next mode.
    if (old == Browse::words && browse != Browse::words && !host_.queryText().isEmpty()) {
        host_.setQueryText({});
        explore.words->finding.clear();
        explore.words->reload();
    }
    // Leaving groups forgets the open group, so coming back shows the list. Choosing groups while
    // already there keeps the group open.
    if (browse != Browse::groups) explore.openGroup.reset();
    // Must precede applyBrowse and the posted load, which both ask the host for the current mode.
    host_.browseChosen(browse);
    applyBrowse();
    // The explore modes put their own shots in the grid, so a mode that shows search results has
    // to search again after one of them. Day to people runs the search; results to people does
    // not, as the grid still holds its results.
    if ((browse == Browse::results || browse == Browse::people) && isExploreMode(old))
        QTimer::singleShot(0, &receiver_, [this] { host_.runSearch(); });
    reloadExplore(false);
    if (browse == Browse::words) {
        explore.words->focus();
    } else if (browse == Browse::groups && !explore.openGroup) {
        explore.groups->collection->setFocus(Qt::OtherFocusReason);
    } else {
        host_.keysToGrid();
    }
}

// Brings the box in line with the host's mode and the open group without asking the studio for
// anything. openGroup and closeGroup call it too, since they change what groups mode shows without
// changing the mode.
void ExploreFlow::applyBrowse() {
    const Browse browse = host_.browse();
    host_.showReasons(browse == Browse::best);
    host_.setQueryPlaceholder(browse == Browse::words ? "Find in what was said" : "Search");
    if (browse == Browse::words) {
        explore.words->finding = trimBlanks(host_.queryText());
        explore.words->reload();
    }
    QWidget* const gridBody = &host_.resultsView();
    switch (browse) {
    case Browse::results:
        box.show(gridBody, nullptr);
        break;
    case Browse::day:
        box.show(gridBody, &dayStrip());
        break;
    case Browse::groups:
        // An open group replaces the list with the ordinary grid under a header naming that group;
        // openGroup then fills the grid.
        if (explore.openGroup) {
            explore.groupHeader->show(*explore.openGroup);
            box.show(gridBody, explore.groupHeader);
        } else {
            box.show(explore.groups, nullptr);
        }
        break;
    case Browse::people:
        box.show(gridBody, explore.people);
        break;
    case Browse::words:
        box.show(explore.words, nullptr);
        break;
    case Browse::best:
        box.show(gridBody, explore.best);
        break;
    }
}

// Filters the passages that loadWords already delivered, so typing starts no studio call.
void ExploreFlow::typedInWords() {
    explore.words->finding = trimBlanks(host_.queryText());
    explore.words->reload();
}

// Starts a load for the current mode. With coalesce set and a load for the same project under way,
// it only notes that another is wanted: five such calls during one load lead to a single further
// load when it finishes. Without coalesce the running load is cancelled and a new one starts. Does
// nothing when no project is open.
void ExploreFlow::reloadExplore(bool coalesce) {
    const std::optional<ProjectID> current = host_.currentProject();
    if (!current) return;
    const ProjectID project = *current;
    if (coalesce && explore.loading && explore.project == project) {
        explore.again = true;
        return;
    }
    // Days, stretches, groups and picks belong to one project, so they are dropped before the new
    // project loads. The lanes hold a separate copy of the stretch, which has to be cleared as
    // well.
    if (explore.project != project) {
        explore.project = project;
        explore.day.reset();
        explore.stretch.reset();
        explore.askedDay.reset();
        explore.openGroup.reset();
        explore.lookAlikes.clear();
        explore.bestParts.clear();
        explore.lanes->stretch.reset();
        explore.lanes->update();
    }
    // The call itself isn't stopped. Its answer still arrives, and the loader's callback sees the
    // flag and leaves the views alone.
    if (explore.loading) explore.loading->cancelled = true;
    explore.again = false;
    ++explore.generation;
    // The token is shared by the pending callbacks and explore.loading, so setting cancelled in
    // one place reaches them all.
    auto load = std::make_shared<ExploreViews::Load>(ExploreViews::Load{explore.generation, project, false});
    explore.loading = load;
    QTimer::singleShot(0, &receiver_, [this, load] { exploreLoad(load); });
}

// Picks the loader by the mode at the time the timer fires. Each path has to end in
// finishExploreLoad: otherwise loading would stay set and later coalesced reloads would only set
// again, with nothing left to act on it.
void ExploreFlow::exploreLoad(Load load) {
    switch (host_.browse()) {
    case Browse::day:
        return loadDay(load);
    case Browse::groups:
        return loadGroups(load);
    case Browse::people:
        return loadPeople(load);
    case Browse::words:
        return loadWords(load);
    case Browse::best:
        return loadBest(
            load->project, [this, load] { finishExploreLoad(load); }, load);
    case Browse::results:
        break;
    }
    // Results mode has nothing to load here, so its load ends at once.
    finishExploreLoad(load);
}

void ExploreFlow::finishExploreLoad(const Load& load) {
    // An outdated load must not clear loading, which by now belongs to a newer one, nor use up the
    // again flag meant for it.
    if (load->cancelled || load->generation != explore.generation) return;
    explore.loading.reset();
    if (explore.again) reloadExplore(false);
}

// Day mode.

void ExploreFlow::loadDay(Load load) {
    // The day asked for wins, then the day already shown, so a refresh stays where the user is.
    // With neither, the day command gets nullopt and makes the choice.
    std::optional<Date> asked = explore.askedDay;
    if (!asked && explore.day) asked = explore.day->day;
    struct Answer {
        std::optional<DaySheet> sheet;
        std::vector<Clip> clips;
    };
    studio_.call(
        receiver_,
        [day = commands.day, clips = commands.clips, project = load->project, asked](Studio& studio) {
            Answer answer{day(studio, project, asked), {}};
            answer.clips = clips(studio, project);
            return answer;
        },
        [this, load](Answer answer) {
            if (load->cancelled) return finishExploreLoad(load);
            DayLanesView& lanes = *explore.lanes;
            lanes.thumbnails = &host_.thumbnails();
            lanes.clips.clear();
            // Indexed by id for the lanes. If an id came twice, emplace would keep the first clip.
            for (Clip& clip : answer.clips) lanes.clips.emplace(clip.id, std::move(clip));
            explore.day = answer.sheet;
            lanes.setSheet(answer.sheet);
            if (answer.sheet) explore.dayBar->show(answer.sheet->days, *answer.sheet);
            lanes.stretch = explore.stretch;
            lanes.update();
            // The load counts as finished only once the shots are in too, so a coalesced reload
            // arriving in between waits for both steps.
            loadDayShots(load->project, [this, load] { finishExploreLoad(load); });
        },
        [this, load](const QString& sentence) {
            failed(sentence);
            finishExploreLoad(load);
        });
}

// Fills the grid with the shots of the chosen stretch, or of the whole day if none is chosen. It
// serves both loadDay and a new stretch from the lanes; then may be empty, and when given it runs
// on success, on failure and when there is no day.
void ExploreFlow::loadDayShots(ProjectID project, std::function<void()> then) {
    const auto finish = [then] {
        if (then) then();
    };
    if (!explore.day) {
        host_.showResults({}, message("No clip in this project has a recording time."), true);
        return finish();
    }
    const Stretch shown = explore.stretch.value_or(Stretch{explore.day->start, explore.day->end});
    studio_.call(
        receiver_,
        [between = commands.shotsBetween, project, shown](Studio& studio) {
            return between(studio, project, shown.first, shown.second);
        },
        [this, finish](std::vector<ShotResult> shots) {
            // The mode may have changed while the studio was reading, and late shots would then
            // overwrite the grid of another mode.
            if (host_.browse() == Browse::day)
                host_.showResults(std::move(shots), message("Nothing was recorded then."), true);
            finish();
        },
        [this, finish](const QString& sentence) {
            failed(sentence);
            finish();
        });
}

// A stretch is a span of clock time on the old day, so both copies are cleared before the new day
// loads. The reload isn't coalesced: a load still running for the previous day is cancelled, not
// waited for.
void ExploreFlow::chooseDay(Date day) {
    explore.askedDay = day;
    explore.stretch.reset();
    explore.lanes->stretch.reset();
    explore.lanes->update();
    reloadExplore(false);
}

void ExploreFlow::moveDayPlayhead(const Clip& clip, double seconds) {
    if (host_.browse() != Browse::day || !explore.day || !clip.recordedAt) return;
    const double at = clip.recordedAt->secondsSince1970 + seconds;
    const bool inside = at >= explore.day->start.secondsSince1970 && at <= explore.day->end.secondsSince1970;
    explore.lanes->setPlayhead(inside ? std::optional<Date>(Date{at}) : std::nullopt);
}

// Groups mode.

namespace {

// Finds the group that continues the open one after the shots were grouped anew. A group with the
// same best shot wins over an earlier one that merely contains it, hence two passes; the second
// also looks among the takes. With nullopt, loadGroups closes the group.
std::optional<LookAlikeGroup> successor(const std::vector<LookAlikeGroup>& groups, ShotID best) {
    for (const LookAlikeGroup& group : groups)
        if (group.best == best) return group;
    for (const LookAlikeGroup& group : groups)
        for (const ShotResult& result : group.results) {
            if (result.shot.id == best) return group;
            for (const ShotResult& take : result.takes)
                if (take.shot.id == best) return group;
        }
    return std::nullopt;
}

} // namespace

void ExploreFlow::loadGroups(Load load) {
    GroupsView& view = *explore.groups;
    view.thumbnails = &host_.thumbnails();
    // The spinner shows only while there is no list yet; a refresh keeps the old groups in view
    // until the new ones arrive.
    if (view.groups().empty())
        view.startSpinner();
    else
        view.stopSpinner();
    studio_.call(
        receiver_,
        [looks = commands.lookAlikes, project = load->project](Studio& studio) { return looks(studio, project); },
        [this, load](std::vector<LookAlikeGroup> groups) {
            if (!load->cancelled) {
                // Copied before the view takes the vector by move, since successor searches this
                // copy just below.
                explore.lookAlikes = groups;
                explore.groups->show(std::move(groups), "Not enough indexed footage to group yet.");
                if (explore.openGroup) {
                    if (const std::optional<LookAlikeGroup> next =
                            successor(explore.lookAlikes, explore.openGroup->best))
                        openGroup(*next);
                    else
                        closeGroup();
                }
            }
            explore.groups->stopSpinner();
            finishExploreLoad(load);
        },
        [this, load](const QString& sentence) {
            failed(sentence);
            explore.groups->stopSpinner();
            finishExploreLoad(load);
        });
}

void ExploreFlow::openGroup(const LookAlikeGroup& group) {
    // Compared before the open group is overwritten. A reload passes the same group again with
    // fresh results, and that must not move the keyboard focus to the grid.
    const bool same = explore.openGroup && explore.openGroup->best == group.best;
    explore.openGroup = group;
    applyBrowse();
    host_.showResults(group.results, message("Every shot in this group was rejected."), !same);
    if (!same) host_.keysToGrid();
}

void ExploreFlow::closeGroup() {
    explore.openGroup.reset();
    applyBrowse();
    // isVisible is false while a parent is hidden, so closing a group out of sight doesn't take
    // the focus from elsewhere.
    if (explore.groups->window() != nullptr && explore.groups->isVisible())
        explore.groups->collection->setFocus(Qt::OtherFocusReason);
}

bool ExploreFlow::closeOpenGroup() {
    if (host_.browse() != Browse::groups || !explore.openGroup) return false;
    closeGroup();
    return true;
}

// Rejects the group's repeats only. The reload that follows regroups the shots, and in groups mode
// loadGroups then refreshes the open group or closes it if its best shot is in none.
void ExploreFlow::rejectRepeats(const LookAlikeGroup& group) {
    studio_.call(
        receiver_, [reject = commands.rejectShots, shots = group.repeats](Studio& studio) { reject(studio, shots); },
        [this, count = group.repeats.size()] {
            host_.showStatus(QString::number(count) + (count == 1 ? " repeat" : " repeats") + " rejected");
            reloadExplore(false);
        },
        [this](const QString& sentence) { failed(sentence); });
}

std::unique_ptr<QMimeData> ExploreFlow::dragOut(const LookAlikeGroup& group) {
    std::vector<NLEDrag::Pick> picks;
    // One pick for each result: the part that matched if there is one, else the whole shot. Takes
    // listed under a result are not added.
    for (const ShotResult& result : group.results)
        picks.push_back({result.shot.id, result.hitRange.value_or(result.shot.range)});
    return NLEDrag::pasteboardItem(picks, studio_, receiver_);
}

// People mode.

std::vector<std::pair<Person, std::int64_t>> ExploreFlow::peopleRows(const PeopleFacts& facts) {
    std::vector<std::pair<Person, std::int64_t>> rows;
    for (const Person& person : facts.people) {
        const auto found = facts.counts.find(person.key());
        if (found != facts.counts.end() && found->second > 0) rows.emplace_back(person, found->second);
    }
    // Highest count first, equal counts by name: 3, 7, 7 becomes 7, 7, 3 with the two sevens in
    // name order. The stable sort keeps people alike in both in the order they were given.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        return a.first.name < b.first.name;
    });
    return rows;
}

void ExploreFlow::peopleChanged() {
    if (host_.browse() == Browse::people) reloadExplore(false);
}

// Fills only the strip; the grid below it comes from the host's search. Names, counts and the
// faces setting are read in one studio call and arrive together.
void ExploreFlow::loadPeople(Load load) {
    struct Answer {
        PeopleFacts facts;
        bool facesOn = false;
    };
    studio_.call(
        receiver_,
        [read = commands.people, on = commands.facesEnabled, project = load->project](Studio& studio) {
            Answer answer{read(studio, project), false};
            answer.facesOn = on(studio);
            return answer;
        },
        [this, load](const Answer& answer) {
            if (!load->cancelled) {
                std::vector<PeopleStrip::Row> rows;
                for (auto& [person, count] : peopleRows(answer.facts)) {
                    // Covers are looked up by the person's id, while the counts in peopleRows go
                    // by key(). A person without a cover still gets a row.
                    const auto cover = answer.facts.covers.find(person.id);
                    rows.push_back(
                        {person, count,
                         cover != answer.facts.covers.end() ? std::optional<FaceID>(cover->second) : std::nullopt});
                }
                // The first reason that applies is given: faces off, then nobody named, then named
                // people with no shots in this project.
                const QString empty = !answer.facesOn               ? QString("Faces are off.")
                                      : answer.facts.people.empty() ? QString("Nobody has a name yet. Name people in "
                                                                              "Library › People.")
                                                                    : QString("Nobody named has been found in this "
                                                                              "project's footage yet.");
                explore.people->show(rows, empty, !answer.facesOn);
            }
            finishExploreLoad(load);
        },
        [this, load](const QString& sentence) {
            failed(sentence);
            finishExploreLoad(load);
        });
}

// The predicate is written out by QueryParser, so the text follows the query syntax and can stand
// in the query field like a typed search.
QString ExploreFlow::personQuery(const Person& person) {
    FilterPredicate predicate;
    predicate.attribute = std::string(Attribute::person);
    predicate.values = {person.key()};
    return QString::fromStdString(QueryParser::predicateText(predicate)) + " sort:oldest";
}

void ExploreFlow::pickPerson(const Person& person) {
    host_.setQueryText(personQuery(person));
    QTimer::singleShot(0, &receiver_, [this] { host_.runSearch(); });
}

void ExploreFlow::turnOnFaces() {
    studio_.call(
        receiver_, [on = commands.turnOnFaces](Studio& studio) { on(studio); },
        [this] {
            host_.showStatus("Finding faces in this footage…");
            // Reads the faces setting again, so that the strip stops saying faces are off.
            reloadExplore(false);
        },
        [this](const QString& sentence) { failed(sentence); });
}

// Words mode.

void ExploreFlow::loadWords(Load load) {
    studio_.call(
        receiver_, [said = commands.spoken, project = load->project](Studio& studio) { return said(studio, project); },
        [this, load](std::vector<SpokenPassage> passages) {
            if (!load->cancelled) {
                WordsView& words = *explore.words;
                words.passages = std::move(passages);
                words.emptyText = "Nothing has been transcribed in this project yet.";
                words.reload();
                // Focus is renewed only if the table already had it, so a load that ends while the
                // user types in the query field doesn't pull them out.
                if (words.table->hasFocus()) words.focus();
            }
            finishExploreLoad(load);
        },
        [this, load](const QString& sentence) {
            failed(sentence);
            finishExploreLoad(load);
        });
}

// Shows the spoken lines as one range in the viewer. The first line decides the clip and the shot,
// and lines from other clips are dropped, as a range lies within one clip. The lines aren't sorted
// here, so they must come in time order for the first and last to be the ends.
void ExploreFlow::selectWords(const std::vector<SpokenLine>& lines) {
    if (lines.empty() || !lines.front().shot) return;
    const ClipID clip = lines.front().clip;
    std::vector<SpokenLine> kept;
    for (const SpokenLine& line : lines)
        if (line.clip == clip) kept.push_back(line);
    std::vector<TranscriptWord> words;
    for (const SpokenLine& line : kept) words.insert(words.end(), line.words.begin(), line.words.end());
    TimeRange first = kept.front().range;
    TimeRange last = kept.back().range;
    // Word times are preferred to line times. For lines covering 10 to 20 s whose first word
    // starts at 10.4 and last ends at 19.2, the ends come from those two words. Line ranges serve
    // only when none of the lines has words.
    if (!words.empty()) {
        first = words.front().range;
        last = words.back().range;
    }
    studio_.call(
        receiver_,
        [lookup = commands.shotResult, shot = *lines.front().shot](Studio& studio) { return lookup(studio, shot); },
        [this, first, last](const std::optional<ShotResult>& hit) {
            if (!hit) return;
            // Length of one frame in seconds, 0.04 at 25 fps. A clip without a frame rate gives 0
            // instead of a division by zero.
            const double frame = hit->clip.fps > 0 ? 1 / hit->clip.fps : 0;
            host_.showInViewer(*hit, TranscriptSelection::range(first, last, frame, hit->clip.duration));
        },
        [](const QString&) {});
}

// Best mode.

void ExploreFlow::loadBest(ProjectID project, std::function<void()> then, Load load) {
    // Read before the call is sent, so the studio side works on a copied number and never touches
    // the widget.
    const std::int64_t count = explore.best->count;
    studio_.call(
        receiver_, [best = commands.bestOfDay, project, count](Studio& studio) { return best(studio, project, count); },
        [this, then, load](std::vector<BestPart> parts) {
            // bestChanged passes no load, as it runs outside the reload cycle; such an answer has
            // no flag to check and is always shown.
            if (!load || !load->cancelled) {
                explore.bestParts = std::move(parts);
                explore.bestCount = explore.best->count;
                std::vector<std::string> names;
                for (const BestPart& part : explore.bestParts) names.push_back(part.chapter.name);
                // The part names go in before the picks are shown, because showBestPicks reads the
                // selected part from that same list.
                explore.best->setParts(names);
                showBestPicks();
            }
            if (then) then();
        },
        [this, then](const QString& sentence) {
            failed(sentence);
            if (then) then();
        });
}

std::optional<std::vector<ShotResult>> ExploreFlow::bestPicks(std::int64_t index) const {
    // The index counts from zero in bestParts, one less than the row in the part list. Anything
    // out of range gives nullopt.
    if (index < 0 || index >= std::int64_t(explore.bestParts.size())) return std::nullopt;
    return explore.bestParts[std::size_t(index)].picks;
}

void ExploreFlow::showBestPicks() {
    // Row 0 stands for all parts, so row 3 means bestParts[2]. No selection, which Qt reports as
    // -1, and a row beyond the parts also show everything, joined in part order.
    const int chosen = explore.best->parts->currentIndex();
    std::vector<ShotResult> picks;
    if (const auto part = chosen > 0 ? bestPicks(chosen - 1) : std::nullopt) {
        picks = *part;
    } else {
        for (const BestPart& part : explore.bestParts) picks.insert(picks.end(), part.picks.begin(), part.picks.end());
    }
    host_.showResults(std::move(picks), message("Nothing indexed in this project yet."), true);
}

void ExploreFlow::bestChanged(std::optional<std::int64_t>, std::int64_t count) {
    const std::optional<ProjectID> project = host_.currentProject();
    if (!project) return;
    // A change of part needs no studio call, since the picks of all parts are already here. Only a
    // different count loads again. The part argument goes unused because showBestPicks asks the
    // list itself.
    if (count == explore.bestCount) return showBestPicks();
    QTimer::singleShot(0, &receiver_, [this, project = *project] { loadBest(project, {}, nullptr); });
}

// Menu items and keys.

bool ExploreFlow::answers(std::string_view selector) const {
    return std::any_of(dayKeys.begin(), dayKeys.end(),
                       [selector](const DayKey& key) { return key.selector == selector; });
}

// The names here have to match the selectors in dayKeys: one added only to that table would make
// answers return true while nothing happens here.
void ExploreFlow::perform(std::string_view selector) {
    if (host_.browse() != Browse::day) return;
    if (selector == "previousDay")
        explore.dayBar->step(-1);
    else if (selector == "nextDay")
        explore.dayBar->step(1);
    else if (selector == "zoomDayIn")
        explore.lanes->zoomIn();
    else if (selector == "zoomDayOut")
        explore.lanes->zoom(std::nullopt, 2);
    else if (selector == "previousPart")
        explore.lanes->stepPart(-1);
    else if (selector == "nextPart")
        explore.lanes->stepPart(1);
}

} // namespace tarnix
