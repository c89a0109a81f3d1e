#include "app/coverage/coverage_flow.h"

#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <memory>

#include "app/areas_view_controller.h"
#include "app/coverage/coverage_view.h"
#include "app/coverage/moment_cell.h"
#include "app/coverage/shot_list_editor.h"
#include "app/drawer/drawer_controller.h"
#include "app/main_window/main_view_controller.h"
#include "app/search/empty_state_view.h"
#include "app/search/query_field.h"
#include "app/search/thumbnail_cache.h"
#include "app/viewer/viewer_controller.h"
#include "core/coverage/briefs.h"
#include "core/coverage/coverage_sheet.h"
#include "core/coverage/moment_rows.h"
#include "core/coverage/several_moments.h"
#include "core/coverage/shot_list_commands.h"
#include "core/search/reject_candidates.h"
#include "core/search/reject_commands.h"
#include "core/search/search_state.h"
#include "core/stacks/make_stacks.h"
#include "core/stacks/preparation.h"
#include "core/stacks/set_range.h"

namespace tarnix {

namespace {

QString counted(std::size_t count, const char* word) {
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(word) + (count == 1 ? "" : "s");
}

// "Moments 2 added, 1 removed", "Moments reordered", or nothing.
QString planSummary(const ShotList::Plan& plan) {
    QStringList parts;
    if (!plan.adds.empty()) parts << QString::number(plan.adds.size()) + QStringLiteral(" added");
    if (!plan.edits.empty()) parts << QString::number(plan.edits.size()) + QStringLiteral(" changed");
    if (!plan.removes.empty()) parts << QString::number(plan.removes.size()) + QStringLiteral(" removed");
    if (parts.isEmpty() && plan.reordered) parts << QStringLiteral("reordered");
    return parts.isEmpty() ? QString() : QStringLiteral("Moments ") + parts.join(QStringLiteral(", "));
}

struct SheetRead {
    std::int64_t generation = 0;
    Coverage sheet;
    std::vector<Suggestion> suggestions;
};

} // namespace

CoverageFlow::CoverageFlow(MainViewController& main) : main(main), coverage(new CoverageView) {
    coverageAlive_ = coverage;
    main.setStoryContent(*coverage);
    const QPointer<CoverageFlow> self(this);
    main.refreshCoverage = [self] {
        if (self) self->refreshCoverage();
    };
}

// The window's own members may be gone already: only the sheet is freed.
CoverageFlow::~CoverageFlow() { delete coverageAlive_.data(); }

std::optional<ProjectID> CoverageFlow::project() const {
    if (!main.currentProject) return std::nullopt;
    return main.currentProject->id;
}

void CoverageFlow::showSpinner(bool shown) {
    if (shown) main.ensureStorySlot();
    if (!main.storySpinner) return;
    main.storySpinner->setVisible(shown);
    if (shown) main.storySpinner->raise();
}

void CoverageFlow::refreshCoverage() {
    const std::optional<ProjectID> current = project();
    if (!current) {
        main.setStoryEmptyState(EmptyStateView::State(EmptyStateView::FirstRun{}));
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
    if (!main.coverageRead || main.coverageRead->first != loading) showSpinner(true);
    const auto failed = [this](const QString& sentence) {
        showSpinner(false);
        main.showStatus(sentence);
        finishLoad();
    };
    main.studio.call(
        *this,
        [loading](Studio& studio) {
            SheetRead read;
            read.generation = studio.search.indexGeneration;
            read.sheet = tarnix::coverage(studio, loading);
            read.suggestions = suggestedRejects(studio, loading);
            return read;
        },
        [this, loading, failed](SheetRead read) {
            if (project() != loading) {
                showSpinner(false);
                finishLoad();
                return;
            }
            main.coverageRead = std::pair(loading, read.generation);
            const bool nothing = read.sheet.chapters.empty() && read.suggestions.empty() &&
                                 std::all_of(read.sheet.rows.begin(), read.sheet.rows.end(),
                                             [](const MomentCoverage& row) { return row.shots == 0; });
            main.setStoryEmptyState(nothing ? std::optional<EmptyStateView::State>(EmptyStateView::NothingIndexed{})
                                            : std::nullopt);
            coverage->setSheet(read.sheet, read.suggestions);
            main.studio.call(
                *this, [](Studio& studio) { return stacksOnIndex(studio); },
                [this](std::optional<bool> asked) {
                    coverage->ask->setVisible(!asked.has_value());
                    showSpinner(false);
                    finishLoad();
                },
                failed);
        },
        failed);
}

void CoverageFlow::finishLoad() {
    coverageLoading = false;
    if (!coverageAgain) return;
    coverageAgain = false;
    refreshCoverage();
}

void CoverageFlow::openCoverage(ProjectID wanted) {
    // The window's own opening reads the projects, makes this one current
    // and searches it; an id it does not know changes nothing.
    const QPointer<CoverageFlow> self(this);
    main.openProject(wanted, [self] {
        if (self && self->main.onWantsArea) self->main.onWantsArea(Area::story);
    });
}

void CoverageFlow::wireCoverage(ThumbnailCache& thumbnails) {
    const QPointer<CoverageFlow> self(this);
    if (main.drawer)
        main.drawer->onOpenCoverage = [self] {
            if (self && self->main.onWantsArea) self->main.onWantsArea(Area::story);
        };
    coverage->picture = [cache = QPointer<ThumbnailCache>(&thumbnails)](
                            const MomentPick& pick, std::function<void(std::optional<QImage>)> answer) {
        if (!cache) {
            answer(std::nullopt);
            return;
        }
        // The waiter keeps the load wanted until it answers, then goes.
        auto waiter = std::make_shared<std::unique_ptr<ThumbnailCache::Waiter>>();
        auto answered = std::make_shared<bool>(false);
        *waiter = cache->thumbnail(pick.shot, pick.clip, [waiter, answered, answer](const QImage& image) {
            *answered = true;
            answer(image.isNull() ? std::nullopt : std::optional<QImage>(image));
            QTimer::singleShot(0, [waiter] { waiter->reset(); });
        });
        if (*answered) waiter->reset();
    };
    wireSearches();
    wireEdits();
    // The work area's keys on the grid while the story area is up: the
    // sheet's own, unless its list is being edited as text.
    main.storyKeys = [self](const KeyChord& chord) {
        if (!self || !self->coverage->editor->isHidden()) return false;
        const std::string name = chord.key == "enter"           ? std::string("return")
                                 : chord.key == "forwarddelete" ? std::string("delete")
                                                                : chord.key;
        return self->coverage->sheetKey(name);
    };
    main.setActionHandler("alternates.swap", [self](const KeyChord&, const QKeyEvent&) {
        if (self) self->swapAlternate();
        return static_cast<bool>(self);
    });
}

void CoverageFlow::search(const QString& text) {
    if (main.queryField) main.queryField->setText(text);
    const QPointer<CoverageFlow> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->main.runSearch(true);
    });
}

void CoverageFlow::showInCull() {
    if (main.storyMode() && main.onWantsArea) main.onWantsArea(Area::cull);
    main.setFocus(MainViewController::Focus::grid);
}

void CoverageFlow::wireSearches() {
    const QPointer<CoverageFlow> self(this);
    const auto searchMoment = [self](const Moment& moment) {
        if (!self) return;
        const std::optional<ProjectID> current = self->project();
        if (!current) return;
        self->main.studio.call(
            *self, [moment, current](Studio& studio) { return momentQueryText(studio, moment, *current); },
            [self](std::string text) {
                if (self) self->search(QString::fromStdString(text));
            },
            [self](const QString& sentence) {
                if (self) self->main.showStatus(sentence);
            });
    };
    const auto reasonQuery = [](RejectReason reason) {
        return QStringLiteral("suggested:") + MomentCell::reasonWord(reason);
    };
    coverage->onSelectMoment = searchMoment;
    coverage->onSelectSuggested = [self, reasonQuery](RejectReason reason) {
        if (self) self->search(reasonQuery(reason));
    };
    coverage->onOpenSuggested = [self, reasonQuery](RejectReason reason) {
        if (!self) return;
        self->search(reasonQuery(reason));
        self->showInCull();
    };
    coverage->onShowInCull = [self, searchMoment](const Moment& moment) {
        if (!self) return;
        searchMoment(moment);
        self->showInCull();
    };
}

void CoverageFlow::wireEdits() {
    const QPointer<CoverageFlow> self(this);
    // One command for the project current now; its failure is the one
    // sentence of the status line.
    const auto change = [self](auto command, auto done) {
        if (!self) return;
        const std::optional<ProjectID> current = self->project();
        if (!current) return;
        self->main.studio.call(
            *self, [command, project = *current](Studio& studio) { return command(studio, project); },
            [self, done](auto&&... result) {
                if (self) done(*self, result...);
            },
            [self](const QString& sentence) {
                if (self) self->main.showStatus(sentence);
            });
    };
    coverage->onAddMoment = [change](const QString& name) {
        change(
            [name = name.toStdString()](Studio& studio, ProjectID project) {
                addMoment(studio, project, name, std::nullopt, std::nullopt, MomentPolicy{});
            },
            [](CoverageFlow&) {});
    };
    coverage->onAddBrief = [change](const QString& text) {
        change([text = text.toStdString()](Studio& studio,
                                           ProjectID project) { return addBrief(studio, project, text).size(); },
               [](CoverageFlow& flow, std::size_t added) {
                   flow.main.showStatus(counted(added, "moment") + QStringLiteral(" from the list"));
               });
    };
    coverage->onRemoveMoment = [change](const Moment& moment) {
        change([key = moment.key](Studio& studio, ProjectID project) { removeMoment(studio, project, key); },
               [](CoverageFlow&) {});
    };
    coverage->onRemoveMoments = [change](const std::vector<Moment>& moments) {
        std::vector<std::string> keys;
        for (const Moment& moment : moments) keys.push_back(moment.key);
        change([keys](Studio& studio, ProjectID project) { removeMoments(studio, project, keys); },
               [](CoverageFlow&) {});
    };
    coverage->onSetMoments = [change](const std::vector<Moment>& moments) {
        change([moments](Studio& studio, ProjectID project) { setMoments(studio, project, moments); },
               [](CoverageFlow&) {});
    };
    coverage->onMakeStacks = [change](const std::vector<std::string>& keys) {
        change([keys](Studio& studio, ProjectID project) { return makeStacks(studio, project, keys); },
               [](CoverageFlow& flow, const MakeStacksReport& report) {
                   flow.main.showStatus(
                       QString::fromStdString(MakeStacksReport::summary(report.stacks, report.added, report.kept)));
                   if (!report.stacks.empty() && flow.main.drawer) flow.main.drawer->reload(report.stacks.front().id);
               });
    };
    coverage->onRejectSuggested = [self](const std::vector<Suggestion>& suggestions) {
        if (!self || suggestions.empty()) return;
        std::vector<ShotID> shots;
        for (const Suggestion& suggestion : suggestions) shots.push_back(suggestion.shot.id);
        self->main.studio.call(
            *self, [shots](Studio& studio) { rejectShots(studio, shots, true); },
            [self, count = shots.size()] {
                if (!self) return;
                self->main.showStatus(QStringLiteral("rejected ") + counted(count, "shot"));
                self->refreshCoverage();
            },
            [self](const QString& sentence) {
                if (self) self->main.showStatus(sentence);
            });
    };
    coverage->onAnswerAsk = [self](bool answer) {
        if (!self) return;
        // The question goes whether or not the answer could be stored.
        const auto hide = [self](auto&&...) {
            if (self) self->coverage->ask->hide();
        };
        self->main.studio.call(
            *self, [answer](Studio& studio) { setStacksOnIndex(studio, answer); }, hide, hide);
    };
    coverage->onEditList = [self] {
        if (self) self->editShotList();
    };
    coverage->onListDone = [change](const QString& text) {
        change([text = text.toStdString()](Studio& studio,
                                           ProjectID project) { return setShotList(studio, project, text); },
               [](CoverageFlow& flow, const ShotList::Plan& plan) {
                   flow.coverage->closeEditor();
                   flow.main.showStatus(planSummary(plan));
               });
    };
}

void CoverageFlow::editShotList() {
    const std::optional<ProjectID> current = project();
    if (!current || !coverage->editor->isHidden()) return;
    if (!main.storyMode() && main.onWantsArea) main.onWantsArea(Area::story);
    const QPointer<CoverageFlow> self(this);
    main.studio.call(
        *this, [project = *current](Studio& studio) { return shotList(studio, project); },
        [self](std::string text) {
            if (self) self->coverage->showEditor(QString::fromStdString(text));
        },
        [self](const QString& sentence) {
            if (self) self->main.showStatus(sentence);
        });
}

void CoverageFlow::swapAlternate() {
    ViewerController* viewer = main.viewer;
    if (!viewer || !viewer->swapTarget) return;
    const int at = viewer->alternateIndex;
    if (at < 0 || at >= static_cast<int>(viewer->alternates.size())) return;
    const Alternate alternate = viewer->alternates[static_cast<std::size_t>(at)];
    if (alternate.isCurrent) return;
    const QPointer<CoverageFlow> self(this);
    main.studio.call(
        *this,
        [range = *viewer->swapTarget, alternate](Studio& studio) {
            setRange(studio, range, alternate.shot.id, alternate.range.start, alternate.range.end);
        },
        [self, name = QString::fromStdString(alternate.clip.filename)] {
            if (self) self->main.showStatus(QStringLiteral("swapped in ") + name);
        },
        [self](const QString& sentence) {
            if (self) self->main.showStatus(sentence);
        });
}

} // namespace tarnix
