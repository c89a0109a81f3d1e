#pragma once

#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/kit/responder_chain.h"
#include "app/link/studio_link.h"
#include "domain/reports/telemetry_settings.h"

class QActionGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QStackedWidget;
class QToolBar;

namespace tarnix {

// The settings window itself: Escape closes it, "/" typed without a
// modifier asks for the main window's search, and Space and Return are for
// the control that has the keyboard (answerControlKey).
class SettingsWindow final : public QWidget {
public:
    SettingsWindow();

    std::function<void()> onSearch;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The panes of the settings window: a toolbar of one checkable action per
// pane over the panes themselves. Choosing a pane names the window after it,
// remembers it under "SettingsPane" and fits the window to it.
class SettingsPanes final : public QWidget {
public:
    explicit SettingsPanes(QWidget* parent = nullptr);

    QToolBar* const toolbar;
    QStackedWidget* const stack;

    void addPane(const QString& title, const char* symbol, QWidget& pane);
    int count() const;
    int selected() const;
    void select(int index);
    // The pane remembered, when there is such a pane.
    void restoreSelection();
    // The window as large as the pane's grid needs, 20 around it, and at
    // least 360 wide.
    void fitWindow();

private:
    QActionGroup* group_;
};

// The few choices not made in the main window: the voice notes'
// microphone, the prep-ready notice, the keyboard preset (with the way into
// the shortcuts editor) and what may be sent. Every control writes at once
// and then shows what was stored; nothing here shows a failure.
class SettingsWindowController final : public QObject, public Responder {
public:
    explicit SettingsWindowController(StudioLink& studio);
    ~SettingsWindowController() override;

    StudioLink& studio;
    QComboBox* const voiceInput;
    QCheckBox* const usage;
    QCheckBox* const crashes;
    QCheckBox* const prepNotice;
    QLabel* const keymapName;
    SettingsPanes* panes = nullptr;

    std::function<void(bool usage, bool crashes)> onTelemetry;
    std::function<void()> onShowWhatsSent;
    std::function<void()> onEditShortcuts;
    std::function<void()> onSearch;

    SettingsWindow& window() const { return *window_; }

    // The telemetry choices, the microphones, the prep flag and the
    // keymap's name read afresh; `then` runs once all are shown.
    void refresh(const std::optional<TelemetrySettings>& telemetry, std::function<void()> then = {});
    // Unknown choices show both boxes off and disabled.
    void showTelemetry(const std::optional<TelemetrySettings>& telemetry);
    // `then` runs once the list is read, or its read failed and the list
    // was left as it was.
    void reloadVoiceInputs(std::function<void()> then = {});
    void showKeymapName();

    void chooseVoiceInput();
    void prepNoticeChanged();
    void telemetryChanged();

    // The text the chosen-but-absent microphone shows.
    static constexpr char notConnected[] = "Chosen Microphone Not Connected";

    // The pane of rows: a grid, 8 apart, labels at the trailing edge of the
    // first column, spacer rows 4 high.
    static QWidget* makePane(const std::vector<std::vector<QWidget*>>& rows, const std::vector<int>& spacerRows);

    // While the window is in front it answers the shortcuts editor's and
    // Find's items, which go to the main window.
    bool answers(std::string_view selector) const override;
    void perform(std::string_view selector, QAction& item) override;

private:
    void buildPanes();

    std::unique_ptr<SettingsWindow> window_;
};

} // namespace tarnix
