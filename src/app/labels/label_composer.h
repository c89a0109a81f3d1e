#pragma once

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/kit/elided_label.h"
#include "core/labels/label_suggestions.h"
#include "domain/labels/label_category.h"
#include "domain/labels/label_definition.h"
#include "domain/labels/label_vocabulary.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace tarnix {

class ThemeColor;

// The editor of one label under the labels outline: a new label of the
// user's own, one of theirs being edited, the strictness of a pack's label,
// or a new label for a gap. It refuses a word the category already has and,
// 350 ms after the last edit, asks its owner for a preview; it runs no
// command itself. Used on the GUI thread.
class LabelComposer final : public QWidget {
public:
    explicit LabelComposer(QWidget* parent = nullptr);

    ElidedLabel* const title;
    QComboBox* const category;
    QLineEdit* const name;
    QLineEdit* const prompt;
    // 0.05 to 0.6, in thousandths.
    QSlider* const strictness;
    QLabel* const readout;
    QPushButton* const save;
    QPushButton* const cancel;
    QPushButton* const suggestion;
    std::optional<float> suggested;
    bool shipped = false;
    std::optional<LabelDefinition> editing;
    LabelVocabulary vocabulary;
    // Restarted by every edit; its firing asks for the preview.
    QTimer previewTask;

    std::function<void(const LabelDefinition&)> onPreview;
    std::function<void(const LabelDefinition&)> onSave;
    // Held for the owner: nothing here fires them.
    std::function<void(const LabelDefinition&)> onDelete;
    std::function<void(const LabelDefinition&, float)> onSetCut;
    std::function<void(const LabelDefinition&)> onSuggest;
    // What a refused commit sounds; tests listen in.
    std::function<void()> beep;

    float threshold() const;
    void setThreshold(float value);

    const LabelCategory& selectedCategory() const;
    std::optional<LabelDefinition> currentLabel() const;

    void edited();
    void commit();
    void reset();
    void takeSuggestion();

    void setVocabulary(const LabelVocabulary& vocabulary);
    void edit(const LabelDefinition& definition, bool shipped);
    void startNaming(std::int64_t count, const LabelCategory& category);
    void showPreview(const LabelDefinition& definition, std::int64_t matching, std::int64_t total);
    void showSuggestion(const LabelDefinition& definition, const std::optional<CutSuggestion>& suggestion);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setReadout(const QString& text, const ThemeColor& colour);
    void selectCategory(const QString& name);
    // The definition the pending preview is for.
    std::optional<LabelDefinition> pending_;
};

} // namespace tarnix
