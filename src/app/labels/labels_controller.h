#pragma once

#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/labels/label_rows.h"
#include "core/labels/label_suggestions.h"
#include "domain/base/id.h"
#include "domain/labels/label_category.h"
#include "domain/labels/label_definition.h"
#include "domain/labels/label_vocabulary.h"

class QComboBox;
class QLabel;
class QMenu;
class QWidget;

namespace tarnix {

class Banner;
class LabelComposer;
class LabelsOutline;
class LabelsOutlineModel;

// The key of a label among the page's counts: its attribute word, U+0001,
// its value.
std::string labelKey(const std::string& attribute, const std::string& value);

// The labels page: the vocabulary in force for one scope as a tree of
// categories, their labels with the shots that carry them and their gaps,
// with the pack boxes, the composer and a summary. It runs no command: its
// owner hands it the data and turns the callbacks into commands. Owns its
// page, which the library hosts. Used on the GUI thread.
class LabelsController final : public QObject {
public:
    // An item of the outline: a category (group), a label in force, or a
    // cluster of shots no label of the category names (gap).
    struct Node {
        LabelCategory category;
        std::optional<LabelDefinition> definition;
        std::int64_t count = 0;
        std::string prompt;
        std::optional<UnnamedGroup> unnamed;
        std::vector<std::unique_ptr<Node>> children;
        Node* parent = nullptr;

        bool isGroup() const { return !definition && !unnamed; }
        bool isLabel() const { return definition.has_value(); }
        bool isGap() const { return unnamed.has_value(); }
    };

    // The packs the scope chose itself and the keys of its own rows.
    struct Own {
        std::set<std::string> packs;
        std::set<std::string> values;
    };

    struct ProjectRef {
        ProjectID id;
        QString name;
    };

    LabelsController();
    ~LabelsController() override;

    // The page, built on first use.
    QWidget& view();

    LabelsOutline* const outline;
    LabelsOutlineModel* const model;
    PackRow* const packs;
    LabelComposer* const composer;
    QComboBox* const scope;
    QLabel* const summary;
    Banner* const banner;
    // Where labels cannot be seen in pictures for want of the image and
    // text models: which files, and where they go. Hidden otherwise.
    QLabel* const picturesUnworded;
    // Shows that sentence, or hides it when empty; rows on no shot then
    // claim nothing matches them only while it is hidden.
    void showPicturesUnworded(const QString& sentence);
    // Filled each time it is about to open, for the row clicked.
    QMenu* const menu;

    std::vector<std::unique_ptr<Node>> nodes;

    // What the page asks of its owner, who turns each into a command.
    struct Hooks {
        std::function<void(const LabelDefinition&, bool)> onToggleShipped;
        std::function<void(const LabelDefinition&, bool)> onToggleCustom;
        std::function<void(const LabelDefinition&)> onSave;
        std::function<void(const LabelDefinition&)> onDelete;
        std::function<void(const std::set<std::string>&)> onPacks;
        std::function<void(const LabelDefinition&)> onPreview;
        std::function<void(const LabelDefinition&)> onSuggest;
        std::function<void(const LabelDefinition&, float)> onSetCut;
        std::function<void(ShotID)> onShow;
        std::function<void(std::optional<ProjectID>)> onScope;
    };
    Hooks hooks;

    void update(LabelVocabulary vocabulary, std::map<std::string, std::int64_t> counts, std::int64_t total, Own own);
    void showGaps(std::map<std::string, std::vector<UnnamedGroup>> gaps);
    void setProject(const std::optional<ProjectRef>& project);
    // The project the page's loads and changes are for: the project when the
    // scope pop-up chooses it alone, none for the whole studio.
    std::optional<ProjectID> projectScope() const;

    // The number of shots as the page writes it, grouped in the locale's way.
    static QString countText(std::int64_t count);

    // The node of an index of the outline's model; none for any other.
    Node* nodeAt(const QModelIndex& index) const;
    // The group row's texts for a group node, a label row filled for a
    // label node, a gap row for a gap node: what the outline paints.
    GroupRow groupRow(const Node& group) const;
    LabelRow labelRow(const Node& label) const;
    GapRow gapRow(const Node& gap) const;

    // The row right-clicked or double-clicked last.
    QModelIndex clickedRow;
    void menuNeedsUpdate();
    void openClickedRow();
    void toggleClicked();
    // A label's switch: reported through the callback of its kind.
    void toggle(const LabelDefinition& definition);
    // The buttons of a gap row.
    void nameGap(const Node& gap);
    void showGap(const Node& gap);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Node> groupNode(const LabelCategory& category, const std::vector<LabelDefinition>& inForce,
                                    const std::vector<LabelDefinition>& shipped) const;
    const LabelDefinition* clickedLabel() const;
    void editClicked();
    void deleteClicked();
    void scopeChanged();
    // The blocks of the page, each built once by the constructor.
    void wirePacksAndComposer();
    QWidget* buildTitleRow();
    QWidget* buildBannerSlot();
    void layOutPage(QWidget& page);
    void viewDidAppear();

    QPointer<QWidget> view_;
    LabelVocabulary vocabulary_;
    std::map<std::string, std::int64_t> counts_;
    std::int64_t total_ = 0;
    std::map<std::string, std::vector<UnnamedGroup>> gaps_;
    std::optional<ProjectRef> project_;
    Own own_;
};

} // namespace tarnix
