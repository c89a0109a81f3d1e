/*
 * Builds the labels page once, then turns the vocabulary, counts and clusters handed to it into a
 * tree of nodes that the outline paints through groupRow, labelRow and gapRow. The tree is
 * replaced in update alone; showGaps stores its clusters and goes through update again. User
 * actions travel the other way: menu, outline, pack boxes and composer end in a hook, and what
 * changed comes back with a later update. Model indexes carry raw pointers into nodes, so no index
 * or label pointer may be kept across an update.
 */
#include "app/labels/labels_controller.h"

#include <QComboBox>
#include <QEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/kit/style_colours.h"
#include "app/kit/theme.h"
#include "app/kit/wrapping_label.h"
#include "app/labels/banner.h"
#include "app/labels/label_composer.h"
#include "app/labels/labels_outline.h"
#include "domain/base/text.h"
#include "domain/labels/label_pack.h"

namespace tarnix {

namespace {

// Shared by groupNode, which replaces a blank prompt by the shipped one, and by the summary's
// count of own words, so both agree on what counts as a written prompt.
bool blank(const std::string& text) { return trimmedSpacesAndTabs(text).empty(); }

} // namespace

// The separator keeps pairs apart that plain joining would merge: "ab" with "c" and "a" with "bc"
// give two keys. Counts are looked up by this key, so whoever fills the map has to build it here
// too.
std::string labelKey(const std::string& attribute, const std::string& value) { return attribute + '\x01' + value; }

// 1234 reads "1,234" in a US English locale; plain digits stand in should the locale give no text.
QString LabelsController::countText(std::int64_t count) {
    const QString text = QLocale().toString(qlonglong(count));
    return text.isEmpty() ? QString::number(count) : text;
}

// Fields are initialised in the order the header declares them: outline comes before menu, which
// takes it as parent. The outline and the model receive the controller while later fields, hooks
// among them, do not exist yet.
LabelsController::LabelsController()
    : outline(new LabelsOutline(*this)), model(new LabelsOutlineModel(*this)), packs(new PackRow),
      composer(new LabelComposer), scope(new QComboBox), summary(new QLabel), banner(new Banner),
      picturesUnworded(new WrappingLabel({}, 640)), menu(new QMenu(outline)) {
    // Owned by the controller and not by the page, so the model is still there when the destructor
    // deletes the page with the outline in it.
    model->setParent(this);
    outline->setModel(model);

    summary->setFont(Theme::smallDigitsFont());
    colourLabel(*summary, Theme::secondary());

    // The page, once: every field above finds its place in it.
    auto* page = new QWidget;
    view_ = page;
    page->installEventFilter(this);

    scope->setFont(Theme::bodyFont());
    scope->setToolTip("Whether changes here apply to every project or only this one.");
    // The activated signal comes from a choice by the user, not from code. setProject can
    // therefore refill the box during a reload without reporting a new scope, which would start
    // the next reload.
    connect(scope, &QComboBox::activated, this, [this] { scopeChanged(); });
    wirePacksAndComposer();
    layOutPage(*page);
}

// The lambdas look up hooks when they run, since the owner can fill them only after the
// constructor has returned. The guarded pointer makes a call that comes after the controller is
// gone do nothing.
void LabelsController::wirePacksAndComposer() {
    const QPointer<LabelsController> self(this);
    packs->onChange = [self](const std::set<std::string>& chosen) {
        if (self && self->hooks.onPacks) self->hooks.onPacks(chosen);
    };
    composer->hooks.onPreview = [self](const LabelDefinition& label) {
        if (self && self->hooks.onPreview) self->hooks.onPreview(label);
    };
    composer->hooks.onSave = [self](const LabelDefinition& label) {
        if (self && self->hooks.onSave) self->hooks.onSave(label);
    };
    composer->hooks.onSetCut = [self](const LabelDefinition& label, float cut) {
        if (self && self->hooks.onSetCut) self->hooks.onSetCut(label, cut);
    };
}

QWidget* LabelsController::buildTitleRow() {
    auto* title = new QLabel("Labels");
    title->setFont(Theme::largeTitleFont());
    colourLabel(*title, Theme::text());
    return makeRow({title, scope, nullptr}, 12, Qt::AlignBottom);
}

QWidget* LabelsController::buildBannerSlot() {
    // The banner's space after it goes and comes with it.
    auto* bannerSlot = new QWidget;
    auto* bannerLine = new QVBoxLayout(bannerSlot);
    bannerLine->setContentsMargins(0, 0, 0, 20);
    bannerLine->addWidget(banner);
    // Inside a hidden slot the banner gets no Show event, because Qt sends that only when the
    // ancestors are visible. ShowToParent arrives even so, which is why eventFilter waits for it
    // to open the slot.
    bannerSlot->hide();
    banner->installEventFilter(this);
    // Carries the slot to eventFilter, which must read it back as the same type, QObject*.
    banner->setProperty("slot", QVariant::fromValue<QObject*>(bannerSlot));
    return bannerSlot;
}

void LabelsController::layOutPage(QWidget& page) {
    auto* intro = new WrappingLabel("The words Tarnix puts on your shots. Search and filter by any of them.", 640);
    intro->setFont(Theme::bodyFont());
    colourLabel(*intro, Theme::secondary());
    picturesUnworded->setFont(Theme::bodyFont());
    colourLabel(*picturesUnworded, Theme::red());
    picturesUnworded->setTextInteractionFlags(Qt::TextSelectableByMouse);
    picturesUnworded->hide();
    auto* introBlock = new QWidget;
    auto* introColumn = new QVBoxLayout(introBlock);
    introColumn->setContentsMargins(0, 0, 0, 0);
    introColumn->setSpacing(8);
    introColumn->addWidget(intro);
    introColumn->addWidget(picturesUnworded);
    outline->setMinimumHeight(320);
    QVBoxLayout* stack = makePageStack(page,
                                       {buildTitleRow(), introBlock, buildBannerSlot(), packs, new Hairline, outline,
                                        new Hairline, composer, makeRow({summary, nullptr}, 12)},
                                       640);
    // The outline takes the height the page has to spare.
    delete stack->takeAt(stack->count() - 1);
    stack->setStretchFactor(outline, 1);
    // 12 apart, but 4 under the title row and 20 under the introduction,
    // the banner, the packs and the composer.
    stack->setSpacing(0);
    // Each entry is the space after the block of the same position, eight gaps for nine blocks.
    // The banner's is 0 because its slot brings its own margin of 20. Adding or moving a block
    // means changing this list and the loop's start.
    const int gaps[] = {4, 20, 0, 20, 12, 12, 12, 20};
    // From the last gap to the first, so that the blocks still to be handled keep their index: the
    // gap after block 7 goes in at 8 and moves only the summary. Going forward, each space would
    // push the following blocks one place on.
    for (int after = 7; after >= 0; --after) stack->insertSpacing(after + 1, gaps[after]);
}

// The host may have deleted the page already; the guarded pointer is then null and the delete does
// nothing.
LabelsController::~LabelsController() { delete view_.data(); }

QWidget& LabelsController::view() { return *view_; }

bool LabelsController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::Show) viewDidAppear();
    if (watched == banner && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        if (auto* slot = qobject_cast<QWidget*>(banner->property("slot").value<QObject*>()))
            slot->setVisible(event->type() == QEvent::ShowToParent);
    return QObject::eventFilter(watched, event);
}

// Takes the focus at each appearance but leaves an existing selection alone. With the groups
// expanded, the row below the first group is its first label; without such a row nothing gets
// selected.
void LabelsController::viewDidAppear() {
    outline->setFocus(Qt::OtherFocusReason);
    if (outline->selectionModel()->hasSelection()) return;
    const QModelIndex second = outline->indexBelow(model->index(0, 0));
    if (second.isValid() && nodeAt(second) != nullptr && nodeAt(second)->isLabel())
        outline->selectionModel()->select(second, QItemSelectionModel::ClearAndSelect);
}

// The model is checked before the cast, as only this model's indexes are known to hold a Node. An
// index from before a reset passes the check as well, though its node is gone, so callers must not
// keep one.
LabelsController::Node* LabelsController::nodeAt(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != model) return nullptr;
    return static_cast<Node*>(index.internalPointer());
}

// Index 1 is the "Only" entry, which setProject adds just when there is a project; index 0 stands
// for all projects.
std::optional<ProjectID> LabelsController::projectScope() const {
    if (scope->currentIndex() != 1 || !project_) return std::nullopt;
    return project_->id;
}

// Returns null for a category with no label in force, and its clusters are then not shown either.
// Labels come first and gaps after them.
std::unique_ptr<LabelsController::Node> LabelsController::groupNode(const LabelCategory& category,
                                                                    const std::vector<LabelDefinition>& inForce,
                                                                    const std::vector<LabelDefinition>& shipped) const {
    std::vector<LabelDefinition> labels;
    for (const LabelDefinition& label : inForce)
        if (label.attribute == category.attribute) labels.push_back(label);
    if (labels.empty()) return nullptr;
    // The user's own first; each run keeps the order in force.
    std::stable_partition(labels.begin(), labels.end(), [](const LabelDefinition& label) { return !label.pack; });

    auto group = std::make_unique<Node>();
    group->category = category;
    for (LabelDefinition& label : labels) {
        auto node = std::make_unique<Node>();
        node->category = category;
        const auto counted = counts_.find(labelKey(label.attribute, label.value));
        node->count = counted == counts_.end() ? 0 : counted->second;
        // The node's prompt is what the row shows; the definition keeps its own, blank or not. A
        // label the user changed without writing a prompt thus still shows the shipped words.
        if (!blank(label.prompt)) {
            node->prompt = label.prompt;
        } else {
            const auto original = std::find_if(shipped.begin(), shipped.end(), [&](const LabelDefinition& row) {
                return row.attribute == label.attribute && row.value == label.value;
            });
            if (original != shipped.end()) node->prompt = original->prompt;
        }
        // Moved last, because the lookups of count and prompt above still read the label. It comes
        // from the local copy, so the caller's list stays whole.
        node->definition = std::move(label);
        // The parent pointer stays good when the group is handed on, since moving a unique_ptr
        // does not move the node it owns.
        node->parent = group.get();
        group->children.push_back(std::move(node));
    }
    if (const auto found = gaps_.find(category.attribute); found != gaps_.end()) {
        for (const UnnamedGroup& cluster : found->second) {
            auto node = std::make_unique<Node>();
            node->category = category;
            node->unnamed = cluster;
            node->parent = group.get();
            group->children.push_back(std::move(node));
        }
    }
    return group;
}

// The arguments are taken by value on purpose of the moves below: showGaps passes the controller's
// own fields, and the moves then empty copies instead of the fields being assigned.
void LabelsController::update(LabelVocabulary given, std::map<std::string, std::int64_t> counted, std::int64_t shots,
                              Own owned) {
    own_ = std::move(owned);
    vocabulary_ = std::move(given);
    counts_ = std::move(counted);
    total_ = shots;
    // Takes back the red that a running label change puts on the summary.
    colourLabel(*summary, Theme::secondary());

    // In a project only the packs it chose itself can be changed. With packs a and b in force and
    // only b chosen by the project, a is left out of the changeable ones.
    packs->update(vocabulary_.packs, projectScope() ? own_.packs : vocabulary_.packs);

    std::vector<LabelDefinition> shipped;
    for (const LabelPack& pack : LabelPack::all())
        shipped.insert(shipped.end(), pack.labels.begin(), pack.labels.end());
    const std::vector<LabelDefinition> inForce = vocabulary_.known();
    std::vector<std::unique_ptr<Node>> built;
    for (const LabelCategory& category : LabelCategory::all())
        if (std::unique_ptr<Node> group = groupNode(category, inForce, shipped)) built.push_back(std::move(group));

    // Cleared before the nodes go, since its internal pointer would otherwise outlive the node it
    // names.
    clickedRow = {};
    model->beginReset();
    // This assignment destroys the old nodes, so it must stay within the reset, when the views let
    // go of their indexes.
    nodes = std::move(built);
    model->endReset();
    // A reset makes the view forget which groups were open.
    outline->expandAll();

    const std::size_t words = vocabulary_.active().size();
    const auto mine = std::count_if(vocabulary_.rows.begin(), vocabulary_.rows.end(),
                                    [](const LabelDefinition& row) { return !blank(row.prompt); });
    summary->setText(mine == 0 ? QString("%1 words").arg(words)
                               : QString("%1 words, %2 of your own").arg(words).arg(mine));

    composer->setVocabulary(vocabulary_);
}

void LabelsController::showGaps(std::map<std::string, std::vector<UnnamedGroup>> clusters) {
    gaps_ = std::move(clusters);
    update(vocabulary_, counts_, total_, own_);
}

void LabelsController::setProject(const std::optional<ProjectRef>& given) {
    project_ = given;
    // Read before clear empties the box. The choice is found again by its text: "Harbour Only"
    // survives a reload of the same project, but another or renamed project falls back to "All
    // Projects".
    const QString remembered = scope->currentIndex() >= 0 ? scope->currentText() : QString();
    scope->clear();
    scope->addItem("All Projects");
    if (given) scope->addItem(given->name + " Only");
    const int again = remembered.isEmpty() ? -1 : scope->findText(remembered);
    scope->setCurrentIndex(again >= 0 ? again : 0);
    scope->setVisible(given.has_value());
}

void LabelsController::scopeChanged() {
    if (hooks.onScope) hooks.onScope(projectScope());
}

// Gaps are children too but are not counted. Five labels, three of them enabled, with a limit of 1
// give "3 of 5 on · one per shot".
GroupRow LabelsController::groupRow(const Node& group) const {
    GroupRow row;
    row.name.text = QString::fromStdString(group.category.name);
    row.key.text = QString::fromStdString(group.category.attribute) + ":";
    std::int64_t labels = 0;
    std::int64_t on = 0;
    for (const std::unique_ptr<Node>& child : group.children) {
        if (!child->isLabel()) continue;
        ++labels;
        if (child->definition->enabled) ++on;
    }
    const QString limit =
        group.category.limit == 1 ? QString("one per shot") : QString("up to %1 per shot").arg(group.category.limit);
    row.meta.text = QString::fromUtf8("%1 of %2 on · %3").arg(on).arg(labels).arg(limit);
    return row;
}

void LabelsController::showPicturesUnworded(const QString& sentence) {
    picturesUnworded->setText(sentence);
    picturesUnworded->setVisible(!sentence.isEmpty());
}

// The test uses isHidden, which tells whether the sentence itself was hidden. isVisible would also
// be false while the whole page is off screen.
LabelRow LabelsController::labelRow(const Node& label) const {
    LabelRow row;
    if (label.definition) row.fill(*label.definition, label.count, total_, QString::fromStdString(label.prompt), false);
    // Nothing can match it until the models come: the page says why, and
    // the row blames the label for nothing.
    if (label.count == 0 && !picturesUnworded->isHidden()) row.note.shown = false;
    return row;
}

GapRow LabelsController::gapRow(const Node& gap) const {
    GapRow row;
    if (gap.unnamed) row.fill(gap.unnamed->size, gap.unnamed->context, gap.unnamed->nearest, gap.category);
    return row;
}

// Points into the tree and holds only until the next update; callers that run a hook copy the
// label first.
const LabelDefinition* LabelsController::clickedLabel() const {
    const Node* node = nodeAt(clickedRow);
    return node != nullptr && node->isLabel() ? &*node->definition : nullptr;
}

// Rebuilt from nothing at each opening, and left empty for a group or a gap. Labels from a pack
// can only be switched; Edit and Delete are for the user's own. The actions look the row up again
// when triggered, so after an update has cleared it they do nothing.
void LabelsController::menuNeedsUpdate() {
    menu->clear();
    const LabelDefinition* label = clickedLabel();
    if (label == nullptr) return;
    const QString value = QString::fromStdString(label->value);
    const QString toggleTitle = (label->enabled ? QString::fromUtf8("Turn Off “") : QString::fromUtf8("Turn On “")) +
                                value + QString::fromUtf8("”");
    connect(menu->addAction(toggleTitle), &QAction::triggered, this, [this] { toggleClicked(); });
    if (!label->pack) {
        connect(menu->addAction(QString::fromUtf8("Edit…")), &QAction::triggered, this, [this] { editClicked(); });
        menu->addSeparator();
        connect(menu->addAction("Delete"), &QAction::triggered, this, [this] { deleteClicked(); });
    }
}

void LabelsController::toggle(const LabelDefinition& definition) {
    // Copied because a hook may lead to an update, which would free the node the reference points
    // into.
    const LabelDefinition label = definition;
    if (label.pack) {
        if (hooks.onToggleShipped) hooks.onToggleShipped(label, !label.enabled);
    } else if (hooks.onToggleCustom) {
        hooks.onToggleCustom(label, !label.enabled);
    }
}

void LabelsController::toggleClicked() {
    if (const LabelDefinition* label = clickedLabel()) toggle(*label);
}

void LabelsController::editClicked() {
    if (const LabelDefinition* label = clickedLabel()) composer->edit(LabelDefinition(*label), false);
}

void LabelsController::deleteClicked() {
    if (const LabelDefinition* label = clickedLabel()) {
        const LabelDefinition copy = *label;
        if (hooks.onDelete) hooks.onDelete(copy);
    }
}

void LabelsController::openClickedRow() {
    QModelIndex row = clickedRow;
    // Without a clicked row, the selected one is opened.
    if (!row.isValid()) {
        const QModelIndexList selected = outline->selectionModel()->selectedIndexes();
        if (!selected.isEmpty()) row = selected.front();
    }
    const Node* node = nodeAt(row);
    if (node == nullptr || !node->isLabel()) return;
    LabelDefinition label = *node->definition;
    // Offers the prompt the row shows when the label has none itself.
    if (label.prompt.empty()) label.prompt = node->prompt;
    composer->edit(label, label.pack.has_value());
    if (hooks.onSuggest) hooks.onSuggest(label);
}

void LabelsController::nameGap(const Node& gap) {
    if (gap.unnamed) composer->startNaming(gap.unnamed->size, gap.category);
}

// Hands over a single shot that stands for the whole cluster.
void LabelsController::showGap(const Node& gap) {
    if (gap.unnamed && hooks.onShow) hooks.onShow(gap.unnamed->representative);
}

} // namespace tarnix
