// The labels of the shown result as quiet chips, and why the studio gave
// them, asked for once the pointer first comes over them.

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <cstdio>

#include "app/kit/chip.h"
#include "app/kit/theme.h"
#include "app/link/studio_link.h"
#include "app/viewer/viewer_controls.h"
#include "app/viewer/viewer_labels.h"
#include "app/viewer/viewer_state.h"
#include "app/viewer/viewer_views.h"
#include "core/labels/label_scores.h"

namespace tarnix {

namespace {

QString percentLine(const char* format, double first, double second) {
    char line[96];
    std::snprintf(line, sizeof line, format, first, second);
    return QString::fromUtf8(line);
}

// What the tooltip of a label chip says: its category and prompt, how sure
// the model was against the label's threshold, and the runner-up.
QString explanationOf(const std::string& label, const std::map<std::string, std::vector<LabelScore>>& answer) {
    // Categories are tried in the map's key order, and the first one holding the label explains
    // it.
    for (const auto& [category, rows] : answer) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const LabelScore& r) { return r.value == label; });
        if (row == rows.end()) continue;
        QStringList lines;
        lines << QString::fromStdString(category + ": " + label);
        lines << "Matched “" + QString::fromStdString(row->prompt) + "”";
        // Shares become whole percents: a probability of 0.734 against a threshold of 0.5 reads
        // "73% sure, needs 50%".
        lines << percentLine("%.0f%% sure, needs %.0f%%", row->probability * 100.0, row->threshold * 100.0);
        // Takes the first row with another value without comparing probabilities, so the rows are
        // expected best first. A category with no other value gets no runner-up line.
        const auto other =
            std::find_if(rows.begin(), rows.end(), [&](const LabelScore& r) { return r.value != label; });
        if (other != rows.end()) {
            char line[64];
            std::snprintf(line, sizeof line, " %.0f%%", other->probability * 100.0);
            lines << "Next closest: " + QString::fromStdString(other->value) + QString::fromUtf8(line);
        }
        return lines.join("\n");
    }
    // Reached when no category of the answer scored the label.
    return QString::fromStdString(label) + ": set by a rule";
}

} // namespace

ViewerLabels::ViewerLabels(StudioLink& studio, QObject& receiver, ViewerState& state, const ViewerViews& views)
    : studio_(studio), receiver_(receiver), state_(state), views_(views) {}

void ViewerLabels::show(const std::vector<std::string>& labels) {
    // takeAt hands over the layout item, but deleting that does not delete the chip it holds, so
    // both are deleted, the chip first.
    while (QLayoutItem* item = views_.labelChips->stack->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (std::size_t index = 0; index < labels.size() && index < 4; ++index) {
        const QString label = QString::fromStdString(labels[index]);
        auto* chip = new Chip(label, std::nullopt, false, Theme::accent(), true, Theme::bodyFont(), views_.labelChips);
        chip->text->setMaximumWidth(140);
        chip->setAccessibleName(label);
        // Kept on the chip so that applyExplanation can find its scores later without the list of
        // labels.
        chip->setProperty("label", label);
        views_.labelChips->stack->addWidget(chip);
    }
    // The new chips have no tooltips yet, so the next explain must be free to ask again.
    state_.forgetExplanation();
}

void ViewerLabels::explain() {
    if (!state_.current()) return;
    // One question per shot: nothing is asked when the answer is already in or a request is still
    // out. A task number of 0 means that none is out.
    if (state_.loads().explainedShot == state_.current()->shot.id || state_.loads().explainTask != 0) return;
    // Counted up before use, so the first task is 1 and never the 0 that stands for no request.
    // Being static, the count is shared by all viewers, which keeps the numbers distinct.
    static std::uint64_t serial = 0;
    const std::uint64_t task = ++serial;
    state_.startExplaining(task);
    const ShotID shot = state_.current()->shot.id;
    studio_.call(
        receiver_, [shot](Studio& service) { return explainShot(service, shot); },
        [this, task, shot](std::map<std::string, std::vector<LabelScore>> answer) {
            // Both checks are needed. The shot's id drops an answer for a shot no longer on
            // screen; the task number drops an old answer when the same shot was left, shown again
            // and asked about anew.
            if (state_.loads().explainTask != task || !state_.current() || state_.current()->shot.id != shot) return;
            state_.explained(shot);
            applyExplanation(answer);
        },
        [this, task, shot](const QString&) {
            // Said to no one: the next time the pointer comes, it asks again.
            if (state_.loads().explainTask == task && state_.current() && state_.current()->shot.id == shot)
                state_.explainFailed();
        });
}

// Works on whatever chips are in the row now, matching each by its stored label, so the order of
// the answer does not matter.
void ViewerLabels::applyExplanation(const std::map<std::string, std::vector<LabelScore>>& answer) {
    for (int index = 0; index < views_.labelChips->stack->count(); ++index) {
        QWidget* chip = views_.labelChips->stack->itemAt(index)->widget();
        if (chip == nullptr) continue;
        chip->setToolTip(explanationOf(chip->property("label").toString().toStdString(), answer));
    }
}

} // namespace tarnix
