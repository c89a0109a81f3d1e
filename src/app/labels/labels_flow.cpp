/*
 * Connects the labels page to the studio: reads and edits are sent through the studio link, and
 * their answers come back as values for the controller. A reload runs in two steps, first the
 * vocabulary with its counts, then the gaps. Edits go through runLabelChange, which reloads the
 * page whether the command succeeded or failed. Scopes are read from the page before a command is
 * sent, so that the studio thread never touches a widget.
 */
#include "app/labels/labels_flow.h"

#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/kit/library_readings.h"
#include "app/kit/theme.h"
#include "app/labels/banner.h"
#include "app/labels/label_composer.h"
#include "app/labels/labels_controller.h"
#include "app/labels/labels_host.h"
#include "app/link/studio_link.h"
#include "core/labels/label_commands.h"
#include "core/labels/label_scores.h"
#include "core/labels/label_suggestions.h"
#include "core/search/projects_in_scope.h"
#include "core/search/search_command.h"
#include "core/studio/studio.h"
#include "domain/labels/label_category.h"
#include "media/embed/embedder.h"
#include "media/embed/resource_bundle.h"

namespace tarnix {

namespace {

// The result of one load, passed by value between the threads. Where own is missing, reloadLabels
// gives the page empty sets of own packs and rows.
struct PageData {
    LabelVocabulary inForce;
    std::optional<LabelVocabulary> own;
    std::map<std::string, std::int64_t> counts;
    std::int64_t total = 0;
    bool wordless = false;
};

// What the page shows, read on the studio thread: called only from the
// link's commands.
PageData loadPage(Studio& studio, std::optional<ProjectID> scope, const SearchScope& searchScope) {
    // Each read is wrapped by itself, so that one failing does not cost the page the others.
    PageData data;
    data.inForce = emptyOnFailure([&] { return activeVocabulary(studio, scope); });
    data.own = emptyOnFailure([&] { return std::optional<LabelVocabulary>(vocabulary(studio, scope)); });
    // One result is enough: only the facets count.
    data.counts = emptyOnFailure([&] {
        std::map<std::string, std::int64_t> counts;
        const SearchResponse response = search(studio, {.scope = searchScope, .limit = 1}).response;
        // Keeps only facets of label categories, under the key groupNode looks up. A label without
        // a facet is absent from the map and shows a count of 0.
        for (const Facet& facet : response.facets)
            if (LabelCategory::named(facet.attribute)) counts[labelKey(facet.attribute, facet.value)] = facet.count;
        return counts;
    });
    data.total = emptyOnFailure([&] { return shotCountInScope(studio, searchScope); });
    data.wordless = !studio.adapters.embedder->knowsWords();
    return data;
}

// Each category is clustered under its own guard, so a failure in one leaves the gaps of the rest.
std::map<std::string, std::vector<UnnamedGroup>> loadGaps(Studio& studio, std::optional<ProjectID> scope) {
    std::map<std::string, std::vector<UnnamedGroup>> gaps;
    for (const LabelCategory& category : LabelCategory::all())
        gaps[category.attribute] =
            emptyOnFailure([&] { return unnamedClusters(studio, category.attribute, 4, scope, 0.82f); });
    return gaps;
}

QString onOrOff(const LabelDefinition& label, bool on) {
    return QString::fromStdString(label.value) + (on ? " on" : " off");
}

} // namespace

LabelsFlow::LabelsFlow(LabelsHost& host, StudioLink& studio) : host_(host), studio_(studio) {}

LabelsFlow::~LabelsFlow() = default;

void LabelsFlow::openLabels() { host_.showLabelsInLibrary(); }

// The controller is tested only after openLabels, since opening the library's page may be what
// creates it. Showing the banner also opens the slot around it.
void LabelsFlow::chooseLabels() {
    openLabels();
    if (labelsController) labelsController->banner->show("Choose what you shoot", "");
}

// The controller is made and wired at the first call and kept; later calls only reload it. Wiring
// comes before the reload so that the hooks are in place when data arrives.
LabelsController& LabelsFlow::showLabelsPage() {
    if (!labelsController) {
        labelsController = std::make_unique<LabelsController>();
        wire(*labelsController);
    }
    reloadLabels();
    // Both answers are ignored: nothing on the page waits for this mark, and a failure is not
    // reported.
    studio_.call(
        receiver_, [](Studio& studio) { markAskedPacks(studio); }, [] {}, [](const QString&) {});
    return *labelsController;
}

std::optional<ProjectID> LabelsFlow::pageScope() const {
    return labelsController ? labelsController->projectScope() : std::nullopt;
}

void LabelsFlow::reloadLabels() {
    if (!labelsController) return;
    LabelsController* page = labelsController.get();
    const std::optional<Project>& current = host_.currentProject();
    std::optional<LabelsController::ProjectRef> shown;
    if (current) shown = LabelsController::ProjectRef{current->id, QString::fromStdString(current->name)};
    // Must come before pageScope, which reads the scope box that this call refills. If the
    // remembered project is no longer offered, the box falls back to all projects, and the load
    // has to follow that.
    page->setProject(shown);
    const std::optional<ProjectID> scope = pageScope();
    // Copied here, so the command on the studio thread needs neither the host nor the page.
    const SearchScope searchScope = host_.searchScope();
    studio_.call(
        receiver_, [scope, searchScope](Studio& studio) { return loadPage(studio, scope, searchScope); },
        [this, page, scope](PageData data) {
            LabelsController::Own own;
            if (data.own) {
                own.packs = data.own->packs;
                for (const LabelDefinition& row : data.own->rows) own.values.insert(labelKey(row.attribute, row.value));
            }
            const QString resources = QString::fromStdString(resourceBundle().string());
            // Set before update rebuilds the rows, because labelRow leaves out the note of a label
            // with no shots while this sentence is shown.
            page->showPicturesUnworded(
                data.wordless
                    ? "Labels can't be seen in pictures without the image and text models: put "
                      "ViT-B-16-SigLIP-256-image.tsmodel and ViT-B-16-SigLIP-256-text.tsmodel in " +
                          resources + "/models and siglip_vocab.txt in " + resources + ", then open Tarnix again."
                    : QString());
            page->update(std::move(data.inForce), std::move(data.counts), data.total, std::move(own));
            // Asked for only once the labels are on the page, so they do not wait for the
            // clustering. It uses the scope of the first step, and showGaps adds its result to the
            // data update has just stored.
            studio_.call(
                receiver_, [scope](Studio& studio) { return loadGaps(studio, scope); },
                [page](std::map<std::string, std::vector<UnnamedGroup>> gaps) { page->showGaps(std::move(gaps)); });
        });
}

void LabelsFlow::status(const QString& text) { host_.showStatus(text); }

// Runs one change on the studio thread. The text is for success only; a failure shows the error
// sentence in its place.
void LabelsFlow::runLabelChange(const QString& text, std::function<void(Studio&)> command) {
    if (labelsController) {
        QLabel& summary = *labelsController->summary;
        // Stays until the reload after the command, when update writes the word counts again and
        // restores the colour.
        summary.setText(QString::fromUtf8("Relabeling…"));
        QPalette palette = summary.palette();
        palette.setColor(QPalette::WindowText, Theme::red().resolve());
        summary.setPalette(palette);
    }
    status(QString::fromUtf8("relabeling…"));
    studio_.call(
        receiver_, std::move(command),
        [this, text] {
            reloadLabels();
            // What the change did is said once the results show it, however
            // long the search takes: its answer clears the line.
            host_.searchAgain([this, alive = QPointer<QObject>(&receiver_), text] {
                if (alive) host_.holdStatus(text);
            });
        },
        [this](const QString& sentence) {
            // Needed after a failure too: it replaces the "Relabeling…" line and puts switches
            // back to what the studio holds.
            reloadLabels();
            status(sentence);
        });
}

void LabelsFlow::wire(LabelsController& page) {
    // The page lives as long as this flow, and every answer comes back to
    // the main view, which owns the flow: `this` outlives what calls it.
    page.hooks.onScope = [this](std::optional<ProjectID>) { reloadLabels(); };
    page.hooks.onPacks = [this](const std::set<std::string>& packs) {
        QStringList names;
        // A set runs in sorted order, so the status names the packs alphabetically and not in the
        // order they were ticked.
        for (const std::string& pack : packs) names << QString::fromStdString(pack);
        runLabelChange("packs: " + names.join(", "),
                       [packs, scope = pageScope()](Studio& studio) { setLabelPacks(studio, packs, scope); });
    };
    // A shipped label has no row to rewrite: the scope's vocabulary records the switch for its
    // attribute and value, with no cut given. The scope in the capture is read when the hook runs,
    // not when the studio gets to the command.
    page.hooks.onToggleShipped = [this](const LabelDefinition& label, bool on) {
        runLabelChange(onOrOff(label, on), [label, on, scope = pageScope()](Studio& studio) {
            setVocabulary(studio, label.attribute, label.value, on, std::nullopt, scope);
        });
    };
    // An own label is saved whole, so the switch is changed on a copy that keeps its prompt and
    // threshold.
    page.hooks.onToggleCustom = [this](const LabelDefinition& label, bool on) {
        LabelDefinition changed = label;
        changed.enabled = on;
        runLabelChange(onOrOff(label, on),
                       [changed, scope = pageScope()](Studio& studio) { editLabel(studio, changed, scope); });
    };
    page.hooks.onSave = [this](const LabelDefinition& label) {
        runLabelChange(QString::fromStdString(label.attribute + ":" + label.value),
                       [label, scope = pageScope()](Studio& studio) {
                           // An id marks a label that is already stored; without one the label is
                           // added as new.
                           if (label.id)
                               editLabel(studio, label, scope);
                           else
                               addLabel(studio, label.attribute, label.value, label.prompt, label.threshold, scope);
                       });
    };
    page.hooks.onDelete = [this](const LabelDefinition& label) {
        runLabelChange("removed " + QString::fromStdString(label.value),
                       [label, scope = pageScope()](Studio& studio) { deleteLabel(studio, label, scope); });
    };
    page.hooks.onShow = [this](ShotID shot) { host_.showShotsLike(shot); };
    page.hooks.onSetCut = [this](const LabelDefinition& label, float cut) {
        // Whole percent, cut toward zero: 0.355 is 35%.
        const QString text =
            QString::fromStdString(label.value) + " at " + QString::number(qint64(double(cut) * 100.0)) + "%";
        runLabelChange(text, [label, cut, scope = pageScope()](Studio& studio) {
            // For a shipped label the cut is sent together with "on", so setting a cut also turns
            // on a label that was off. An own label keeps its switch as it is.
            if (label.pack) {
                setVocabulary(studio, label.attribute, label.value, true, cut, scope);
            } else {
                LabelDefinition changed = label;
                changed.threshold = cut;
                editLabel(studio, changed, scope);
            }
        });
    };
    // Only reads, so it goes past runLabelChange and causes no reload. A failure is passed on as
    // no suggestion, so the composer gets an answer either way.
    page.hooks.onSuggest = [this](const LabelDefinition& label) {
        LabelsController* shown = labelsController.get();
        studio_.call(
            receiver_,
            [label, scope = pageScope()](Studio& studio) {
                return cutSuggestion(studio, label.attribute, label.value, scope);
            },
            [shown, label](std::optional<CutSuggestion> suggestion) {
                shown->composer->showSuggestion(label, suggestion);
            },
            [shown, label](const QString&) { shown->composer->showSuggestion(label, std::nullopt); });
    };
    // The label goes back with the numbers, so the composer receives them along with the label
    // they were counted for. A failed preview reports nothing and leaves the composer as it was.
    page.hooks.onPreview = [this](const LabelDefinition& label) {
        LabelsController* shown = labelsController.get();
        studio_.call(
            receiver_,
            [label, scope = pageScope()](Studio& studio) {
                return previewLabel(studio, label.attribute, label.value, label.prompt, label.threshold, scope);
            },
            [shown, label](LabelPreview preview) {
                shown->composer->showPreview(label, preview.matching, preview.total);
            },
            [](const QString&) {});
    };
}

} // namespace tarnix
