/*
 * Builds the settings window, a toolbar that switches between two panes, and keeps its controls in
 * step with what is stored. The constructor lays everything out; refresh() then fills in the
 * values, one studio call after another. A voice input or prep notice change is written through
 * the studio and read back, so the control ends on the stored value, while telemetry changes go to
 * the owner through `onTelemetry`. Shortcut editing, search and the view of what is sent are also
 * handed to the owner by callbacks.
 */
#include "app/settings/settings_window_controller.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "app/keys/keymap_center.h"
#include "app/kit/control_keys.h"
#include "app/kit/system_symbols.h"
#include "app/kit/theme.h"
#include "app/kit/user_defaults.h"
#include "core/stacks/preparation.h"
#include "core/stacks/voice_notes.h"
#include "domain/base/dropped_failure.h"

namespace tarnix {

namespace {

// Stores the pane's index, not its title, so changing the order of the addPane() calls changes
// which pane a saved setting opens.
constexpr char paneKey[] = "SettingsPane";

// "/" alone: no Shift, Ctrl, Alt, Super, keypad or other modifier with it.
bool isSearchKey(const QKeyEvent& event) { return event.text() == "/" && event.modifiers() == Qt::NoModifier; }

// Filters the keys of the window's controls, which would otherwise take "/"
// as the start of a search among their own items.
class SearchKeyFilter final : public QObject {
public:
    // The window is the filter's parent, so the filter goes when the window does and the reference
    // stays valid for its lifetime.
    explicit SearchKeyFilter(SettingsWindow& window) : QObject(&window), window_(window) {}

protected:
    // The type is checked before the cast, as this sees every kind of event sent to a control.
    // Returning true keeps the "/" from the control, even when no search handler is set.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && isSearchKey(*static_cast<QKeyEvent*>(event))) {
            if (window_.onSearch) window_.onSearch();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    SettingsWindow& window_;
};

QLabel* rowLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

SettingsWindow::SettingsWindow() : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {}

// answerControlKey() gets each event first; QWidget handles it only when that returns false.
bool SettingsWindow::event(QEvent* event) { return answerControlKey(*event) || QWidget::event(event); }

void SettingsWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    // The key filter is installed on the window's children, not on the window, so a "/" sent to
    // the window itself is answered here.
    if (isSearchKey(*event)) {
        if (onSearch) onSearch();
        return;
    }
    QWidget::keyPressEvent(event);
}

SettingsPanes::SettingsPanes(QWidget* parent)
    : QWidget(parent), toolbar(new QToolBar), stack(new QStackedWidget), group_(new QActionGroup(this)) {
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->setMovable(false);
    toolbar->setIconSize(QSize(24, 24));
    group_->setExclusive(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(stack, 1);
}

// Adds the pane to the stack and its action to the group in the same order, so one index serves
// both. select() and restoreSelection() rely on this.
void SettingsPanes::addPane(const QString& title, const char* symbol, QWidget& pane) {
    // Only the pane on show decides the window's size.
    pane.setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    const int index = stack->addWidget(&pane);
    QAction* item = toolbar->addAction(QIcon(systemSymbol(symbol, 24, Theme::text().resolve())), title);
    item->setCheckable(true);
    item->setToolTip(title);
    item->setData(index);
    // A toolbar's buttons are left out of Tab by Qt; without them the
    // keyboard could never reach the other pane. They follow one another,
    // and Space chooses the one with the focus.
    QWidget* button = toolbar->widgetForAction(item);
    button->setFocusPolicy(Qt::TabFocus);
    // Read before this action joins the group, so the last action is still the previous pane's and
    // the new button follows it in Tab order.
    if (!group_->actions().isEmpty()) QWidget::setTabOrder(toolbar->widgetForAction(group_->actions().back()), button);
    group_->addAction(item);
    // A stack makes its first widget current by itself, so the first pane added gets its button
    // checked here.
    if (index == stack->currentIndex()) item->setChecked(true);
    // `triggered` comes from the user's choice and not from setChecked(), so select() can check
    // the action without calling itself again.
    connect(item, &QAction::triggered, this, [this, index] { select(index); });
}

int SettingsPanes::count() const { return stack->count(); }

int SettingsPanes::selected() const { return stack->currentIndex(); }

void SettingsPanes::select(int index) {
    // An index outside the panes changes nothing and is not saved.
    if (index < 0 || index >= count()) return;
    stack->setCurrentIndex(index);
    const QList<QAction*> items = group_->actions();
    items[index]->setChecked(true);
    userDefaults()->setValue(paneKey, index);
    // window() returns this widget itself when it has no parent, and then there is no window to
    // name.
    if (QWidget* host = window(); host != this) host->setWindowTitle(items[index]->text());
    fitWindow();
}

// Call this after the panes are added, since it needs a current one. A stored index that no longer
// fits, say 5 with two panes, leaves the first pane on show. Unlike select(), it neither saves the
// index nor fits the window.
void SettingsPanes::restoreSelection() {
    const int index = userDefaults()->value(paneKey, 0).toInt();
    if (index >= 0 && index < count()) stack->setCurrentIndex(index);
    group_->actions()[stack->currentIndex()]->setChecked(true);
    if (QWidget* host = window(); host != this) host->setWindowTitle(group_->actions()[stack->currentIndex()]->text());
}

// Sizes the window to the grid that makePane() puts directly inside the pane, since the pane's own
// size policy is ignored. The 40 is makePane()'s margin of 20 on both sides: a grid of 300 by 120
// gives a width of max(340, 360) = 360 and a height of 160 plus the toolbar. The size is fixed, so
// the user cannot drag it.
void SettingsPanes::fitWindow() {
    QWidget* pane = stack->currentWidget();
    QWidget* host = window();
    if (pane == nullptr || host == this) return;
    auto* grid = pane->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (grid == nullptr) return;
    grid->adjustSize();
    const QSize fitting = grid->sizeHint();
    const int width = std::max(fitting.width() + 40, 360);
    const int height = fitting.height() + 40;
    const QSize target(width, toolbar->sizeHint().height() + height);
    if (host->size() != target) host->setFixedSize(target);
}

SettingsWindowController::SettingsWindowController(StudioLink& studio)
    : studio(studio), voiceInput(new QComboBox), usage(new QCheckBox("Share usage statistics")),
      crashes(new QCheckBox("Send crash reports")), prepNotice(new QCheckBox("When prep is ready")),
      keymapName(new QLabel), window_(std::make_unique<SettingsWindow>()) {
    // Starting values only: restoreSelection() and fitWindow(), both run by buildPanes(), replace
    // the title and the size.
    window_->setWindowTitle("General");
    window_->resize(460, 260);
    // The guarded pointer turns the key into a no-op once the controller is gone.
    window_->onSearch = [controller = QPointer<SettingsWindowController>(this)] {
        if (controller && controller->onSearch) controller->onSearch();
    };
    buildPanes();
    ResponderChain::setWindowResponder(*window_, *this);
}

SettingsWindowController::~SettingsWindowController() = default;

bool SettingsWindowController::answers(std::string_view selector) const {
    return selector == "editShortcuts" || selector == "focusSearch";
}

// Everything but "editShortcuts" is taken as a search, so a selector added to answers() needs its
// own case here.
void SettingsWindowController::perform(std::string_view selector, QAction&) {
    const std::function<void()>& wanted = selector == "editShortcuts" ? onEditShortcuts : onSearch;
    if (wanted) wanted();
}

void SettingsWindowController::buildPanes() {
    voiceInput->setMinimumWidth(240);
    // `activated` and `clicked` fire on the user's action, not on setCurrentIndex() or
    // setChecked(). The code that shows stored values can therefore set these controls without
    // starting another write.
    connect(voiceInput, &QComboBox::activated, this, [this] { chooseVoiceInput(); });
    connect(usage, &QCheckBox::clicked, this, [this] { telemetryChanged(); });
    connect(crashes, &QCheckBox::clicked, this, [this] { telemetryChanged(); });
    connect(prepNotice, &QCheckBox::clicked, this, [this] { prepNoticeChanged(); });
    auto* shortcutsButton = new QPushButton("Keyboard Shortcuts…");
    connect(shortcutsButton, &QPushButton::clicked, this, [this] {
        if (onEditShortcuts) onEditShortcuts();
    });
    auto* whatsSentButton = new QPushButton("Show What's Sent");
    connect(whatsSentButton, &QPushButton::clicked, this, [this] {
        if (onShowWhatsSent) onShowWhatsSent();
    });
    QPalette palette = keymapName->palette();
    palette.setColor(QPalette::WindowText, Theme::secondary().resolve());
    keymapName->setPalette(palette);

    auto* keyboard = new QWidget;
    auto* keyboardRow = new QHBoxLayout(keyboard);
    keyboardRow->setContentsMargins(0, 0, 0, 0);
    keyboardRow->setSpacing(8);
    keyboardRow->addWidget(shortcutsButton);
    keyboardRow->addWidget(keymapName);

    // The empty rows stand at indexes 1 and 3, which must match the spacer list passed after them.
    QWidget* general = makePane({{rowLabel("Voice notes:"), voiceInput},
                                 {},
                                 {rowLabel("Notify me:"), prepNotice},
                                 {},
                                 {rowLabel("Keyboard:"), keyboard}},
                                {1, 3});
    QWidget* privacy = makePane({{usage}, {crashes}, {whatsSentButton}}, {});

    panes = new SettingsPanes(window_.get());
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panes);
    panes->addPane("General", "gearshape", *general);
    panes->addPane("Privacy", "hand.raised", *privacy);
    // Both panes must be in place by now, or a stored index of 1 would be refused.
    panes->restoreSelection();

    KeymapCenter::shared().didChange.listen(*this, [this] { showKeymapName(); });

    auto* filter = new SearchKeyFilter(*window_);
    // Covers the controls that exist at this moment, toolbar buttons included; one added to the
    // window later would need the filter installed on it too.
    for (QWidget* control : window_->findChildren<QWidget*>()) control->installEventFilter(filter);
    // restoreSelection() does not size the window, so the first fit is made here.
    panes->fitWindow();
}

QWidget* SettingsWindowController::makePane(const std::vector<std::vector<QWidget*>>& rows,
                                            const std::vector<int>& spacerRows) {
    auto* pane = new QWidget;
    auto* grid = new QWidget(pane);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(8);
    std::size_t columns = 0;
    // The widest row decides whether there is a label column.
    for (const auto& row : rows) columns = std::max(columns, row.size());
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const int at = int(index);
        if (std::find(spacerRows.begin(), spacerRows.end(), at) != spacerRows.end()) {
            layout->setRowMinimumHeight(at, 4);
            continue;
        }
        const auto& row = rows[index];
        for (std::size_t column = 0; column < row.size(); ++column) {
            // The first column is right-aligned only beside a second one. The Privacy rows hold
            // one widget each, so they stay on the left.
            const Qt::Alignment along =
                columns > 1 && column == 0 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter;
            layout->addWidget(row[column], at, int(column), along);
        }
    }
    // The spacer rows keep their 4 pixels without the spacing around them.
    auto* place = new QVBoxLayout(pane);
    place->setContentsMargins(20, 20, 20, 20);
    place->addWidget(grid, 0, Qt::AlignLeft | Qt::AlignTop);
    // Takes up spare height, keeping the grid at the top.
    place->addStretch(1);
    return pane;
}

// Telemetry shows at once; the voice inputs and then the prep notice follow, each started when the
// one before has answered. Failures also continue the chain, so `then` runs after the last answer
// either way.
void SettingsWindowController::refresh(const std::optional<TelemetrySettings>& telemetry, std::function<void()> then) {
    showTelemetry(telemetry);
    reloadVoiceInputs([this, then] {
        // The free function is named with its namespace because the check box member `prepNotice`
        // hides it here.
        studio.call(
            *this, [](Studio& studio) { return tarnix::prepNotice(studio); },
            [this, then](bool on) {
                prepNotice->setChecked(on);
                showKeymapName();
                if (then) then();
            },
            [this, then](const QString&) {
                // The flag is on unless it was turned off.
                prepNotice->setChecked(true);
                showKeymapName();
                if (then) then();
            });
    });
}

void SettingsWindowController::showTelemetry(const std::optional<TelemetrySettings>& telemetry) {
    // Without settings both boxes are cleared and disabled, so they cannot be clicked into
    // reporting a choice.
    usage->setChecked(telemetry && telemetry->usage);
    crashes->setChecked(telemetry && telemetry->crashes);
    usage->setEnabled(telemetry.has_value());
    crashes->setEnabled(telemetry.has_value());
}

// Rebuilds the list from the stored choice. With two inputs, "System Default" is 0, the separator
// 1, the inputs 2 and 3, and a missing device is added as 4. If the call fails, the list stays as
// it was and `then` still runs.
void SettingsWindowController::reloadVoiceInputs(std::function<void()> then) {
    studio.call(
        *this, [](Studio& studio) { return audioInputs(studio); },
        [this, then](const AudioInputChoice& choice) {
            voiceInput->clear();
            voiceInput->addItem("System Default");
            if (!choice.inputs.empty()) voiceInput->insertSeparator(voiceInput->count());
            for (const AudioInput& input : choice.inputs)
                voiceInput->addItem(QString::fromStdString(input.name), QString::fromStdString(input.id));
            if (choice.missing) {
                voiceInput->addItem(notConnected);
                const int last = voiceInput->count() - 1;
                // The entry can be shown as current but not picked by the user, as it carries no
                // id to store.
                if (auto* items = qobject_cast<QStandardItemModel*>(voiceInput->model()))
                    items->item(last)->setEnabled(false);
                voiceInput->setCurrentIndex(last);
            } else if (choice.chosen) {
                // findData() gives -1 for an id that is not listed, which max() turns into 0,
                // "System Default".
                voiceInput->setCurrentIndex(std::max(0, voiceInput->findData(QString::fromStdString(*choice.chosen))));
            } else {
                voiceInput->setCurrentIndex(0);
            }
            if (then) then();
        },
        [then](const QString&) {
            if (then) then();
        });
}

void SettingsWindowController::showKeymapName() {
    const KeymapCenter& keys = KeymapCenter::shared();
    keymapName->setText(QString::fromStdString(keys.presetName(keys.keymap().presetID)) + " preset");
}

// "System Default" was added without data, so it is stored as no input; a device is stored by its
// id, not its name.
void SettingsWindowController::chooseVoiceInput() {
    const QVariant data = voiceInput->currentData();
    const std::optional<std::string> input =
        data.isValid() && voiceInput->currentIndex() >= 0 ? std::optional(data.toString().toStdString()) : std::nullopt;
    // Whatever became of the write, the list shows what is stored.
    studio.call(
        *this, [input](Studio& studio) { setAudioInput(studio, input); }, [this] { reloadVoiceInputs(); },
        [this](const QString&) { reloadVoiceInputs(); });
}

void SettingsWindowController::prepNoticeChanged() {
    const bool enabled = prepNotice->isChecked();
    // Write and read back share one call. If the user ticks the box but the write fails with "off"
    // stored, the read returns false and the tick is removed. If the call itself fails, the box
    // shows on, as in refresh().
    studio.call(
        *this,
        [enabled](Studio& studio) {
            // The box shows what the store holds either way.
            dropFailure("store the preparation notice", [&] { setPrepNotice(studio, enabled); });
            return tarnix::prepNotice(studio);
        },
        [this](bool on) { prepNotice->setChecked(on); }, [this](const QString&) { prepNotice->setChecked(true); });
}

void SettingsWindowController::telemetryChanged() {
    // A click on either box reports both values, so the owner gets the full pair each time.
    if (onTelemetry) onTelemetry(usage->isChecked(), crashes->isChecked());
}

} // namespace tarnix
