#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/search/reject_commands.h"
#include "core/stacks/annotation_commands.h"
#include "core/stacks/cull.h"
#include "core/stacks/make_stacks.h"
#include "core/stacks/range_arrangement.h"
#include "core/stacks/range_commands.h"
#include "core/stacks/set_range.h"
#include "core/stacks/stack_commands.h"
#include "core/studio/undo.h"
#include "store/annotations.h"
#include "store/claims.h"
#include "store/feedback.h"
#include "store/outcomes.h"
#include "support/stacks_fixture.h"

namespace tarnix {
namespace {

StudioAdapters gullAdapters() {
    StudioAdapters adapters = testing::plainAdapters();
    adapters.embedder = std::make_shared<testing::WordEmbedder>(std::vector<std::string>{"gull"});
    return adapters;
}

// A project of its own with a clip of four shots, 0-2.5, 2.5-5, 5-7.5 and
// 7.5-10, and a stack: one case's work is made on the second shot. The clip
// is then read again and cut 0-2.5, 2.5-3.5, 3.5-5, 5-10: that shot in two,
// the last two merged, and every shot new, the first at the times it had.
struct Take {
    ProjectID project;
    std::vector<Shot> shots;
    StackID picks;
    Date began;

    ClipID clip() const { return shots.front().clipID; }
    const Shot& worked() const { return shots[1]; }
};

struct WorkStudio : testing::StacksStudio {
    WorkStudio() : StacksStudio(gullAdapters()) {}

    int takes = 0;

    Take take() {
        project = createProject(store, "Take " + std::to_string(++takes), {}, true).id;
        const Take made{project, clipOf("a.mov", MediaKind::video, 10, 4),
                        insertStack(store, project, "Picks", std::nullopt).id, Date::now()};
        // A shot written after the take's keeps a read of the take from
        // giving its new shots the old ones' ids, which would let a step
        // naming an old id pass by chance.
        clipOf("b.mov", MediaKind::video, 10, 1);
        return made;
    }

    static std::vector<NewShot> readAgain() {
        std::vector<float> vector(StudioStore::vectorValues, 0.0f);
        vector[0] = 1;
        std::vector<NewShot> shots;
        for (const TimeRange range : {TimeRange{0, 2.5}, TimeRange{2.5, 3.5}, TimeRange{3.5, 5}, TimeRange{5, 10}})
            shots.push_back({range, range.start, vector});
        return shots;
    }

    static std::string times(const TimeRange& range) {
        std::ostringstream text;
        text << range.start << "-" << range.end;
        return text.str();
    }

    // The take's shot as it is now, none for a shot of another clip.
    std::optional<Shot> shotOf(const Take& take, ShotID id) {
        std::optional<Shot> found = tarnix::shot(store, id);
        if (!found || found->clipID != take.clip()) return std::nullopt;
        return found;
    }

    // The take's work as one line: its project's stacks and selects, its
    // notes and feedback, the outcomes since it began, then its rejected and
    // seen shots. A shot is shown by where it lies now.
    std::string work(const Take& take) {
        std::vector<std::string> parts;
        for (const Stack& stack : stacks(store, take.project)) {
            std::string line = stack.name + ":";
            for (const Range& range : ranges(store, stack.id)) {
                const std::optional<Shot> on = shotOf(take, range.shotID);
                line += " " + times(range.range) + (range.moment ? "/" + *range.moment : "") + " on " +
                        (on ? times(on->range) : "another clip");
            }
            parts.push_back(line);
        }
        for (const Annotation& note : projectAnnotations(store, take.project))
            if (const std::optional<Shot> on = shotOf(take, note.shotID))
                parts.push_back("note '" + note.text + "' " + times(note.range) + " on " + times(on->range));
        for (const FeedbackRow& row : feedback(store, std::nullopt))
            if (const std::optional<Shot> on = shotOf(take, row.shot))
                parts.push_back(row.query + " on " + times(on->range));
        for (const PrepOutcomeEvent& event : outcomeEvents(store, take.began))
            parts.push_back(std::string("outcome ") + std::string(toText(event.outcome)));
        std::string rejected = "rejected", seen = "seen";
        for (const Shot& shot : shots(store, take.clip())) {
            if (shot.rejected) rejected += " " + times(shot.range);
            StudioStore::Guard conn = store.connection();
            if (conn->value<std::int64_t>("SELECT COUNT(*) FROM shot_seen WHERE shot_id = ?", {shot.id}) == 1)
                seen += " " + times(shot.range);
        }
        parts.push_back(rejected);
        parts.push_back(seen);
        std::string line;
        for (const std::string& part : parts) line += (line.empty() ? "" : " | ") + part;
        return line;
    }

    // An undo or redo taken, answered as taken, with no failure logged.
    void step(bool back) {
        const Date start = Date::now();
        const std::optional<UndoRun> run = back ? undoStep(studio) : redoStep(studio);
        ASSERT_TRUE(run) << (back ? "nothing to undo" : "nothing to redo");
        EXPECT_EQ(run->failure, nullptr) << run->name;
        for (const LogLine& line : recentLogLines())
            if (line.level >= LogLevel::error && line.time.secondsSince1970 >= start.secondsSince1970)
                ADD_FAILURE() << line.message;
    }
};

// An automatic read again of the clip that writes its new shots.
struct Read {
    const char* name;
    std::function<void(StudioStore&, ClipID)> write;
};

// One piece of the user's work: the command, and the take's work after it
// is undone and after it is made again, on the shots read since.
struct Work {
    const char* name;
    std::function<void(WorkStudio&, const Take&)> command;
    std::string undone, done;
};

TEST(WorkReadAgainTest, UndoAndRedoFindTheWorkOnTheShotsReadSince) {
    testing::quietLogs();
    const std::vector<Read> reads = {
        {"a file read while copied, read whole",
         [](StudioStore& store, ClipID clip) {
             writeReadShots(store, clip, WorkStudio::readAgain(), ReadFile{FileStamp{20, 2000}, "whole"});
         }},
        {"shots replaced", [](StudioStore& store, ClipID clip) { replaceShots(store, clip, WorkStudio::readAgain()); }},
        {"shots and frames replaced",
         [](StudioStore& store, ClipID clip) { replaceShotsAndFrames(store, clip, {}, WorkStudio::readAgain()); }},
    };
    const std::string none = "Picks: | rejected | seen";
    const std::string pick = "Picks: 3-4/arrival on 2.5-3.5";
    const std::string note = "note 'the gull' 3.6-4.5 on 3.5-5";
    const std::vector<Work> works = {
        {"a select, with its search's feedback",
         [](WorkStudio& s, const Take& t) { addRange(s.studio, t.picks, t.worked().id, 3, 4, "gull"); }, none,
         "Picks: 3-4 on 2.5-3.5 | gull on 3.5-5 | rejected | seen"},
        {"a note",
         [](WorkStudio& s, const Take& t) {
             addAnnotation(s.studio, t.worked().id, {3.6, 4.5}, "the gull");
         },
         none, "Picks: | " + note + " | rejected | seen"},
        {"a note deleted",
         [](WorkStudio& s, const Take& t) {
             removeAnnotation(s.studio, insertAnnotation(s.store, t.worked().id, {3.6, 4.5}, "the gull").id);
         },
         "Picks: | " + note + " | rejected | seen", none},
        {"a note edited",
         [](WorkStudio& s, const Take& t) {
             setAnnotation(s.studio, insertAnnotation(s.store, t.worked().id, {3.6, 4.5}, "the gull").id, "two gulls");
         },
         "Picks: | " + note + " | rejected | seen", "Picks: | note 'two gulls' 3.6-4.5 on 3.5-5 | rejected | seen"},
        {"a moment pick made by make-stacks",
         [](WorkStudio& s, const Take& t) {
             Coverage sheet;
             sheet.project = t.project;
             MomentCoverage row;
             row.moment.key = row.moment.name = "arrival";
             row.moment.pack = "pack";
             row.picks = {MomentPick{t.worked(), *clip(s.store, t.clip()), TimeRange{3, 4}, "picked"}};
             sheet.rows = {row};
             writeStacks(s.studio, sheet, std::nullopt);
         },
         none, "Picks: | Selects: 3-4/arrival on 2.5-3.5 | outcome made | rejected | seen"},
        {"a moment pick taken off its stack",
         [](WorkStudio& s, const Take& t) {
             removeRanges(s.studio,
                          {insertRange(s.store, t.picks, t.worked().id, {3, 4}, std::nullopt, "arrival", "picked").id});
         },
         pick + " | rejected | seen", "Picks: | outcome removed | rejected | seen"},
        {"a stack of picks deleted",
         [](WorkStudio& s, const Take& t) {
             insertRange(s.store, t.picks, t.worked().id, {3, 4}, std::nullopt, "arrival", "picked");
             deleteStack(s.studio, t.picks);
         },
         pick + " | rejected | seen", "outcome removed | rejected | seen"},
        {"a select swapped onto the shot",
         [](WorkStudio& s, const Take& t) {
             const Range select =
                 insertRange(s.store, t.picks, t.shots[0].id, {1, 2}, std::nullopt, std::nullopt, std::nullopt);
             setRange(s.studio, select.id, t.worked().id, 3, 4);
         },
         "Picks: 1-2 on 0-2.5 | rejected | seen", "Picks: 3-4 on 2.5-3.5 | rejected | seen"},
        {"a reject", [](WorkStudio& s, const Take& t) { rejectShots(s.studio, {t.worked().id}, true); }, none,
         "Picks: | rejected 2.5-3.5 3.5-5 | seen"},
        {"a seen mark", [](WorkStudio& s, const Take& t) { setSeen(s.studio, {t.worked().id}, true); }, none,
         "Picks: | rejected | seen 2.5-3.5 3.5-5"},
        {"a shot kept by the cull",
         [](WorkStudio& s, const Take& t) {
             cullShot(s.studio, t.worked().id, CullDecision::keep, t.picks, TimeRange{3, 4}, {});
         },
         none, "Picks: 3-4 on 2.5-3.5 | rejected | seen 2.5-3.5 3.5-5"},
    };
    // One studio for each kind of work, a take of its own for each case.
    for (const Work& work : works) {
        WorkStudio s;
        for (const Read& read : reads)
            for (const bool readBeforeUndo : {true, false}) {
                SCOPED_TRACE(std::string(work.name) + ", " + read.name +
                             (readBeforeUndo ? " before the undo" : " between the undo and the redo"));
                const Take take = s.take();
                const auto readAgain = [&] {
                    ASSERT_TRUE(resetForReindex(s.store, take.clip(), Date::now(), ReadAgain::grown));
                    read.write(s.store, take.clip());
                };
                work.command(s, take);
                if (readBeforeUndo) readAgain();
                s.step(true);
                if (!readBeforeUndo) readAgain();
                EXPECT_EQ(s.work(take), work.undone);
                s.step(false);
                EXPECT_EQ(s.work(take), work.done);
                // The steps go on alternating on the new shots.
                s.step(true);
                EXPECT_EQ(s.work(take), work.undone);
                s.step(false);
                EXPECT_EQ(s.work(take), work.done);
            }
    }
}

} // namespace
} // namespace tarnix
