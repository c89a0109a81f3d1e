// The labels of the shown result as quiet chips, and why the studio gave
// them, asked for once the pointer first comes over them.

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <cstdio>

#include "app/kit/chip.h"
#include "app/kit/theme.h"
#include "app/link/studio_link.h"
#include "app/viewer/viewer_controller.h"
#include "app/viewer/viewer_controls.h"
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
    for (const auto& [category, rows] : answer) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const LabelScore& r) { return r.value == label; });
        if (row == rows.end()) continue;
        QStringList lines;
        lines << QString::fromStdString(category + ": " + label);
        lines << "Matched “" + QString::fromStdString(row->prompt) + "”";
        lines << percentLine("%.0f%% sure, needs %.0f%%", row->probability * 100.0, row->threshold * 100.0);
        const auto other =
            std::find_if(rows.begin(), rows.end(), [&](const LabelScore& r) { return r.value != label; });
        if (other != rows.end()) {
            char line[64];
            std::snprintf(line, sizeof line, " %.0f%%", other->probability * 100.0);
            lines << "Next closest: " + QString::fromStdString(other->value) + QString::fromUtf8(line);
        }
        return lines.join("\n");
    }
    return QString::fromStdString(label) + ": set by a rule";
}

} // namespace

void ViewerController::showLabels(const std::vector<std::string>& labels) {
    clearLabels();
    for (std::size_t index = 0; index < labels.size() && index < 4; ++index) {
        const QString label = QString::fromStdString(labels[index]);
        auto* chip = new Chip(label, std::nullopt, false, Theme::accent(), true, Theme::bodyFont(), views.labelChips);
        chip->text->setMaximumWidth(140);
        chip->text->setText(chip->text->fontMetrics().elidedText(label, Qt::ElideRight, 140));
        chip->setAccessibleName(label);
        chip->setProperty("label", label);
        views.labelChips->stack->addWidget(chip);
    }
    state.forgetExplanation();
}

void ViewerController::explainLabels() {
    if (!state.current()) return;
    if (state.loads().explainedShot == state.current()->shot.id || state.loads().explainTask != 0) return;
    static std::uint64_t serial = 0;
    const std::uint64_t task = ++serial;
    state.startExplaining(task);
    const ShotID shot = state.current()->shot.id;
    studio.call(
        *this, [shot](Studio& service) { return explainShot(service, shot); },
        [this, task, shot](std::map<std::string, std::vector<LabelScore>> answer) {
            if (state.loads().explainTask != task || !state.current() || state.current()->shot.id != shot) return;
            state.explained(shot);
            applyExplanation(answer);
        },
        [this, task, shot](const QString&) {
            // Said to no one: the next time the pointer comes, it asks again.
            if (state.loads().explainTask == task && state.current() && state.current()->shot.id == shot)
                state.explainFailed();
        });
}

void ViewerController::applyExplanation(const std::map<std::string, std::vector<LabelScore>>& answer) {
    for (int index = 0; index < views.labelChips->stack->count(); ++index) {
        QWidget* chip = views.labelChips->stack->itemAt(index)->widget();
        if (chip == nullptr) continue;
        chip->setToolTip(explanationOf(chip->property("label").toString().toStdString(), answer));
    }
}

} // namespace tarnix
