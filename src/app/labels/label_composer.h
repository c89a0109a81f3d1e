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
    // What the composer asks of its owner.
    struct Hooks {
        std::function<void(const LabelDefinition&)> onPreview;
        std::function<void(const LabelDefinition&)> onSave;
        std::function<void(const LabelDefinition&, float)> onSetCut;
        // What a refused commit sounds; tests listen in.
        std::function<void()> beep;
    };
    Hooks hooks;

    float threshold() const;
    void setThreshold(float value);

    std::optional<LabelDefinition> currentLabel() const;

    void setVocabulary(const LabelVocabulary& vocabulary);
    void edit(const LabelDefinition& definition, bool shipped);
    void startNaming(std::int64_t count, const LabelCategory& category);
    void showPreview(const LabelDefinition& definition, std::int64_t matching, std::int64_t total);
    void showSuggestion(const LabelDefinition& definition, const std::optional<CutSuggestion>& suggestion);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const LabelCategory& selectedCategory() const;
    void edited();
    void commit();
    void reset();
    void takeSuggestion();
    void setReadout(const QString& text, const ThemeColor& colour);
    void selectCategory(const QString& name);
    std::optional<float> suggested_;
    bool shipped_ = false;
    std::optional<LabelDefinition> editing_;
    LabelVocabulary vocabulary_;
    // Restarted by every edit; its firing asks for the preview.
    QTimer previewTask_;
    // The definition the pending preview is for.
    std::optional<LabelDefinition> pending_;
};

} // namespace tarnix
