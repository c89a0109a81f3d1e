/*
 * Connects the coverage sheet to the studio and to the window around it. A refresh goes through
 * load(), which reads the sheet in one studio job, hands it to the view, lets refreshAsk() settle
 * the stacks question and ends in finishLoad(). The wire functions fill the view's actions: an
 * edit becomes a studio command for the project current at that moment, and its outcome goes to
 * the host as a status sentence, a search or a stack to show. coverageLoading and coverageAgain
 * keep loads from overlapping, so each way out of a load has to reach finishLoad().
 */
#include "app/coverage/coverage_flow.h"

#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <memory>

#include "app/coverage/coverage_host.h"
#include "app/coverage/coverage_view.h"
#include "app/coverage/moment_cell.h"
#include "app/coverage/shot_list_editor.h"
#include "app/keys/key_chord.h"
#include "app/link/studio_link.h"
#include "app/pieces/empty_state_view.h"
#include "app/pieces/thumbnail_cache.h"
#include "core/coverage/briefs.h"
#include "core/coverage/coverage_sheet.h"
#include "core/coverage/moment_rows.h"
#include "core/coverage/several_moments.h"
#include "core/coverage/shot_list_commands.h"
#include "core/indexing/progress.h"
#include "core/search/reject_candidates.h"
#include "core/search/reject_commands.h"
#include "core/stacks/make_stacks.h"
#include "core/stacks/preparation.h"
#include "core/stacks/set_range.h"
#include "core/studio/index_invalidation.h"
#include "core/studio/studio.h"

namespace tarnix {

namespace {

QString counted(std::size_t count, const char* word) {
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(word) + (count == 1 ? "" : "s");
}

// "Moments 2 added, 1 removed", "Moments reordered", or nothing.
QString planSummary(const ShotList::Plan& plan) {
    // A reorder is named only when nothing was added, changed or removed. A plan without changes
    // gives an empty string.
    QStringList parts;
    if (!plan.adds.empty()) parts << QString::number(plan.adds.size()) + QStringLiteral(" added");
    if (!plan.edits.empty()) parts << QString::number(plan.edits.size()) + QStringLiteral(" changed");
    if (!plan.removes.empty()) parts << QString::number(plan.removes.size()) + QStringLiteral(" removed");
    if (parts.isEmpty() && plan.reordered) parts << QStringLiteral("reordered");
    return parts.isEmpty() ? QString() : QStringLiteral("Moments ") + parts.join(QStringLiteral(", "));
}

// Runs one command for the project current when it is asked; its failure
// is the one sentence of the status line.
auto projectChange(CoverageFlow* flow) {
    // The project is looked up when the returned function is called, not when the action is wired,
    // so one wiring serves every project opened later. Without a project the call does nothing.
    // done receives the flow and then whatever the command returned, so a command returning void
    // needs a done that takes the flow alone.
    return [self = QPointer<CoverageFlow>(flow)](auto command, auto done) {
        if (!self) return;
        const std::optional<ProjectID> current = self->host.currentProject();
        if (!current) return;
        self->studio.call(
            *self, [command, project = *current](Studio& studio) { return command(studio, project); },
            [self, done](auto&&... result) {
                if (self) done(*self, result...);
            },
            [self](const QString& sentence) {
                if (self) self->host.showStatus(sentence);
            });
    };
}

struct SheetRead {
    std::int64_t generation = 0;
    Coverage sheet;
    std::vector<Suggestion> suggestions;
    // Whether any shot of the project is indexed: footage that yields no
    // part of the day, row or suggestion is still indexed, and the sheet
    // is where a first moment is added to it.
    bool indexed = false;
};

} // namespace

CoverageFlow::CoverageFlow(CoverageHost& host, StudioLink& studio)
    : host(host), studio(studio), coverage(new CoverageView) {
    // The destructor frees the sheet through this pointer and not through coverage, since the
    // sheet may already be gone by then.
    coverageAlive_ = coverage;
    // The sheet lives in the story slot, where the selected moment unfolds
    // to its picks and a pick plays in the viewer.
    coverage->unfoldsSelection = true;
    coverage->actions.onSelectPick = [self = QPointer<CoverageFlow>(this)](const MomentPick& pick) {
        if (self) self->host.showPick(pick);
    };
    host.showSheet(*coverage);
}

// The window's own members may be gone already: only the sheet is freed.
CoverageFlow::~CoverageFlow() { delete coverageAlive_.data(); }

std::optional<ProjectID> CoverageFlow::project() const { return host.currentProject(); }

// Runs one load at a time. Requests made during a load only set coverageAgain, so three of them
// lead to one further load, not three. Without a project the first-run state is shown and no load
// starts.
void CoverageFlow::refreshCoverage() {
    const std::optional<ProjectID> current = project();
    if (!current) {
        host.showEmptyState(EmptyStateView::State(EmptyStateView::FirstRun{}));
        return;
    }
    if (coverageLoading) {
        coverageAgain = true;
        return;
    }
    coverageLoading = true;
    load(*current);
}

void CoverageFlow::load(ProjectID loading) {
    ++loadsStarted;
    // Reloading the sheet in view keeps it in view, without the spinner.
    if (const auto read = host.sheetRead(); !read || read->first != loading) host.showSpinner(true);
    // A failed read has to reach finishLoad() too: with coverageLoading left true, every later
    // refresh of a project would only set coverageAgain and none would load.
    const auto failed = [this](const QString& sentence) {
        host.showSpinner(false);
        host.showStatus(sentence);
        finishLoad();
    };
    studio.read(
        *this,
        [loading](Studio& studio) {
            SheetRead read;
            read.generation = indexGeneration(studio);
            read.sheet = tarnix::coverage(studio, loading);
            read.suggestions = suggestedRejects(studio, loading);
            read.indexed = hasIndexedShots(studio, loading);
            return read;
        },
        [this, loading](SheetRead read) {
            // The project changed while this one was being read, so the result is dropped before
            // it touches the host or the view. finishLoad() then starts any refresh that was asked
            // for meanwhile.
            if (project() != loading) {
                host.showSpinner(false);
                finishLoad();
                return;
            }
            host.setSheetRead(loading, read.generation);
            // Rows without shots do not count as content: three planned moments and no indexed
            // footage still give the nothing-indexed state. An indexed shot, a chapter or a
            // suggestion is enough to prevent it.
            const bool nothing = !read.indexed && read.sheet.chapters.empty() && read.suggestions.empty() &&
                                 std::all_of(read.sheet.rows.begin(), read.sheet.rows.end(),
                                             [](const MomentCoverage& row) { return row.shots == 0; });
            host.showEmptyState(nothing ? std::optional<EmptyStateView::State>(EmptyStateView::NothingIndexed{})
                                        : std::nullopt);
            coverage->setSheet(read.sheet, read.suggestions);
            // The load counts as finished only after the question is settled. refreshAsk() calls
            // its argument on failure as well, so the spinner goes either way.
            refreshAsk([this] {
                host.showSpinner(false);
                finishLoad();
            });
        },
        failed);
}

// The question is visible only while the indexer is busy and no answer to it is stored. If that
// cannot be read, its visibility stays as it was and the sentence goes to the status line; then
// runs in both cases.
void CoverageFlow::refreshAsk(std::function<void()> then) {
    const auto failed = [this, then](const QString& sentence) {
        host.showStatus(sentence);
        then();
    };
    // After indexing the question would ask about what already happened.
    studio.call(
        *this, [](Studio& studio) { return !stacksOnIndex(studio).has_value() && !isIdle(studio.indexer); },
        [this, then](bool asking) {
            coverage->ask->setVisible(asking);
            then();
        },
        failed);
}

// Only the question depends on the indexer's state here, so the sheet is not read again.
void CoverageFlow::indexingChanged() {
    refreshAsk([] {});
}

// Both flags are cleared before the refresh. With coverageLoading still true, refreshCoverage()
// would only mark another request and return.
void CoverageFlow::finishLoad() {
    coverageLoading = false;
    if (!coverageAgain) return;
    coverageAgain = false;
    refreshCoverage();
}

void CoverageFlow::openCoverage(ProjectID wanted) {
    // The window's own opening reads the projects, makes this one current
    // and searches it; an id it does not know changes nothing.
    host.openInStory(wanted);
}

void CoverageFlow::wireCoverage(ThumbnailCache& thumbnails) {
    coverage->actions.picture = [cache = QPointer<ThumbnailCache>(&thumbnails)](
                                    const MomentPick& pick, std::function<void(std::optional<QImage>)> answer) {
        if (!cache) {
            answer(std::nullopt);
            return;
        }
        // The waiter keeps the load wanted until it answers, then goes.
        auto waiter = std::make_shared<std::unique_ptr<ThumbnailCache::Waiter>>();
        // The cache may answer before thumbnail() returns, while *waiter is still empty. The flag
        // records that, so the check after the call can release the waiter just assigned.
        auto answered = std::make_shared<bool>(false);
        *waiter = cache->thumbnail(pick.shot, pick.clip, [waiter, answered, answer](const QImage& image) {
            *answered = true;
            answer(image.isNull() ? std::nullopt : std::optional<QImage>(image));
            // Put off to the event loop so that the waiter is not destroyed from inside its own
            // callback.
            QTimer::singleShot(0, [waiter] { waiter->reset(); });
        });
        if (*answered) waiter->reset();
    };
    wireSearches();
    wireEdits();
}

bool CoverageFlow::storyKey(const KeyChord& chord) {
    // The sheet's own, unless its list is being edited as text.
    if (!coverage->editor->isHidden()) return false;
    // Both Enter keys and both delete keys are folded into one name each, so sheetKey() sees just
    // "return" and "delete".
    const std::string name = chord.key == "enter"           ? std::string("return")
                             : chord.key == "forwarddelete" ? std::string("delete")
                                                            : chord.key;
    return coverage->sheetKey(name);
}

void CoverageFlow::search(const QString& text) { host.search(text); }

void CoverageFlow::showInCull() { host.showCull(); }

void CoverageFlow::wireSearches() {
    const QPointer<CoverageFlow> self(this);
    const auto searchMoment = [self](const Moment& moment) {
        if (!self) return;
        const std::optional<ProjectID> current = self->project();
        if (!current) return;
        self->studio.call(
            *self, [moment, current](Studio& studio) { return momentQueryText(studio, moment, *current); },
            [self](std::string text) {
                if (self) self->search(QString::fromStdString(text));
            },
            [self](const QString& sentence) {
                if (self) self->host.showStatus(sentence);
            });
    };
    const auto reasonQuery = [](RejectReason reason) {
        return QStringLiteral("suggested:") + MomentCell::reasonWord(reason);
    };
    coverage->actions.onSelectMoment = searchMoment;
    coverage->actions.onSelectSuggested = [self, reasonQuery](RejectReason reason) {
        if (self) self->search(reasonQuery(reason));
    };
    coverage->actions.onOpenSuggested = [self, reasonQuery](RejectReason reason) {
        if (!self) return;
        self->search(reasonQuery(reason));
        self->showInCull();
    };
    // showInCull() follows at once and does not wait for the query text, which searchMoment first
    // has to get from the studio.
    coverage->actions.onShowInCull = [self, searchMoment](const Moment& moment) {
        if (!self) return;
        searchMoment(moment);
        self->showInCull();
    };
}

void CoverageFlow::wireEdits() {
    wireMomentEdits();
    wireStackEdits();
    wireListEdits();
}

void CoverageFlow::wireMomentEdits() {
    // One copy of this function goes into each action below. None of their done steps calls
    // refreshCoverage(), unlike the rejecting of suggestions in wireStackEdits().
    const auto change = projectChange(this);
    coverage->actions.onAddMoment = [change](const QString& name) {
        change(
            [name = name.toStdString()](Studio& studio, ProjectID project) {
                addMoment(studio, project, name, std::nullopt, std::nullopt, MomentPolicy{});
            },
            [](CoverageFlow&) {});
    };
    coverage->actions.onAddBrief = [change](const QString& text) {
        change([text = text.toStdString()](Studio& studio,
                                           ProjectID project) { return addBrief(studio, project, text).size(); },
               [](CoverageFlow& flow, std::size_t added) {
                   flow.host.showStatus(counted(added, "moment") + QStringLiteral(" from the list"));
               });
    };
    coverage->actions.onRemoveMoment = [change](const Moment& moment) {
        change([key = moment.key](Studio& studio, ProjectID project) { removeMoment(studio, project, key); },
               [](CoverageFlow&) {});
    };
    coverage->actions.onRemoveMoments = [change](const std::vector<Moment>& moments) {
        std::vector<std::string> keys;
        for (const Moment& moment : moments) keys.push_back(moment.key);
        change([keys](Studio& studio, ProjectID project) { removeMoments(studio, project, keys); },
               [](CoverageFlow&) {});
    };
    coverage->actions.onSetMoments = [change](const std::vector<Moment>& moments) {
        change([moments](Studio& studio, ProjectID project) { setMoments(studio, project, moments); },
               [](CoverageFlow&) {});
    };
}

void CoverageFlow::wireStackEdits() {
    const QPointer<CoverageFlow> self(this);
    // The summary is shown even when no stack was made; a stack is opened only if there is one,
    // and then the first of the report.
    coverage->actions.onMakeStacks = [change = projectChange(this)](const std::vector<std::string>& keys) {
        change([keys](Studio& studio, ProjectID project) { return makeStacks(studio, project, keys); },
               [](CoverageFlow& flow, const MakeStacksReport& report) {
                   flow.host.showStatus(
                       QString::fromStdString(MakeStacksReport::summary(report.stacks, report.added, report.kept)));
                   if (!report.stacks.empty()) flow.host.showStack(report.stacks.front().id);
               });
    };
    coverage->actions.onMakeStacksPossible = [self](bool possible) {
        if (self) self->host.makeStacksPossible(possible);
    };
    coverage->actions.onRejectSuggested = [self](const std::vector<Suggestion>& suggestions) {
        if (!self || suggestions.empty()) return;
        std::vector<ShotID> shots;
        for (const Suggestion& suggestion : suggestions) shots.push_back(suggestion.shot.id);
        // shots is copied into the job and not moved, because count is read from it in the same
        // argument list, where the order of evaluation is not fixed.
        self->studio.call(
            *self, [shots](Studio& studio) { rejectShots(studio, shots, true); },
            [self, count = shots.size()] {
                if (!self) return;
                self->host.showStatus(QStringLiteral("rejected ") + counted(count, "shot"));
                self->refreshCoverage();
            },
            [self](const QString& sentence) {
                if (self) self->host.showStatus(sentence);
            });
    };
    coverage->actions.onAnswerAsk = [self](bool answer) {
        if (!self) return;
        // The question goes whether or not the answer could be stored.
        const auto hide = [self](auto&&...) {
            if (self) self->coverage->ask->hide();
        };
        // hide is passed for both success and failure. Its open parameter list takes nothing from
        // the one and the sentence from the other, which is not shown.
        self->studio.call(
            *self, [answer](Studio& studio) { setStacksOnIndex(studio, answer); }, hide, hide);
    };
}

void CoverageFlow::wireListEdits() {
    const QPointer<CoverageFlow> self(this);
    coverage->actions.onEditList = [self] {
        if (self) self->editShotList();
    };
    // The editor closes only after the list has been stored. On failure it stays open with the
    // typed text, and the status line gives the reason.
    coverage->actions.onListDone = [change = projectChange(this)](const QString& text) {
        change([text = text.toStdString()](Studio& studio,
                                           ProjectID project) { return setShotList(studio, project, text); },
               [](CoverageFlow& flow, const ShotList::Plan& plan) {
                   flow.coverage->closeEditor();
                   flow.host.showStatus(planSummary(plan));
               });
    };
}

void CoverageFlow::editShotList() {
    const std::optional<ProjectID> current = project();
    // With the editor already open nothing happens, so text being typed is not replaced by the
    // stored list.
    if (!current || !coverage->editor->isHidden()) return;
    host.showStory();
    const QPointer<CoverageFlow> self(this);
    studio.call(
        *this, [project = *current](Studio& studio) { return shotList(studio, project); },
        [self](std::string text) {
            if (self) self->coverage->showEditor(QString::fromStdString(text));
        },
        [self](const QString& sentence) {
            if (self) self->host.showStatus(sentence);
        });
}

void CoverageFlow::swapAlternate() {
    const std::optional<std::pair<RangeID, Alternate>> chosen = host.chosenAlternate();
    if (!chosen || chosen->second.isCurrent) return;
    // This refers into the local chosen, which ends with this function. The job below captures the
    // alternate by value, so it can run later than that.
    const Alternate& alternate = chosen->second;
    const QPointer<CoverageFlow> self(this);
    studio.call(
        *this,
        [range = chosen->first, alternate](Studio& studio) {
            setRange(studio, range, alternate.shot.id, alternate.range.start, alternate.range.end);
        },
        [self, name = QString::fromStdString(alternate.clip.filename)] {
            if (self) self->host.showStatus(QStringLiteral("swapped in ") + name);
        },
        [self](const QString& sentence) {
            if (self) self->host.showStatus(sentence);
        });
}

} // namespace tarnix
