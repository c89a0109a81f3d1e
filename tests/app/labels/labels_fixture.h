#pragma once

#include <QAbstractItemModel>
#include <QApplication>
#include <QTest>
#include <string>

#include "app/labels/labels_controller.h"
#include "app/labels/labels_outline.h"
#include "domain/labels/label_pack.h"

namespace tarnix::testing {

// The index of the label of that attribute and value in the page's
// outline; invalid when it shows none.
inline QModelIndex labelIndex(const LabelsController& page, const std::string& attribute, const std::string& value) {
    const QAbstractItemModel& model = *page.outline->model();
    for (int group = 0; group < model.rowCount(); ++group) {
        const QModelIndex parent = model.index(group, 0);
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            const LabelsController::Node* node = page.nodeAt(index);
            if (node->isLabel() && node->definition->attribute == attribute && node->definition->value == value)
                return index;
        }
    }
    return {};
}

inline QModelIndex groupIndex(const LabelsController& page, const std::string& attribute) {
    const QAbstractItemModel& model = *page.outline->model();
    for (int group = 0; group < model.rowCount(); ++group)
        if (page.nodeAt(model.index(group, 0))->category.attribute == attribute) return model.index(group, 0);
    return {};
}

// How many labels of the category the core pack holds.
inline int coreLabels(const std::string& attribute) {
    int count = 0;
    for (const LabelDefinition& label : LabelPack::core().labels) count += label.attribute == attribute;
    return count;
}

inline LabelDefinition ownLabel(std::int64_t id, std::string attribute, std::string value, std::string prompt,
                                bool enabled = true) {
    LabelDefinition label;
    label.id = LabelID{id};
    label.attribute = std::move(attribute);
    label.value = std::move(value);
    label.prompt = std::move(prompt);
    label.enabled = enabled;
    return label;
}

// A row that only switches a shipped label or sets its strictness.
inline LabelDefinition overrideRow(std::int64_t id, std::string attribute, std::string value, bool enabled,
                                   std::optional<float> threshold = std::nullopt) {
    LabelDefinition label = ownLabel(id, std::move(attribute), std::move(value), "", enabled);
    label.threshold = threshold;
    return label;
}

// Where a piece of a label row lies in the outline's viewport.
inline LabelRow::Layout rowLayout(const LabelsController& page, const QModelIndex& index) {
    const LabelRow row = page.labelRow(*page.nodeAt(index));
    return row.layout(page.outline->visualRect(index).adjusted(8, 0, -8, 0), page.outline->delegate->boxSide());
}

} // namespace tarnix::testing
