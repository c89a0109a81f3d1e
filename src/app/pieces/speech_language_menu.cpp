/*
 * Fills a menu from the language setting last read and turns a click on an item into a chain of
 * studio calls. `choose` counts the clips the change would affect, `confirm` asks about them if
 * there are any, `apply` stores the language, and then the setting is read again and the host is
 * told. The work that needs the studio goes through `studio_.call`; its results land in `setting_`
 * and `studioEffective_`, which `rebuild` draws from. Until a first read succeeds the menu stays
 * empty.
 */
#include "app/pieces/speech_language_menu.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <utility>

#include "app/kit/library_readings.h"
#include "app/kit/theme.h"
#include "app/pieces/speech_language_host.h"
#include "domain/base/log.h"
#include "media/speech_language.h"

namespace tarnix {

namespace {

constexpr std::string_view automatic = SpeechLanguage::autoLanguage;

QString languageName(const std::string& language) {
    return language == automatic ? "Automatic" : QString::fromStdString(SpeechLanguage::displayName(language));
}

void logLanguageFailure(const QString& sentence) {
    Logger("speech", "com.tarnix.Tarnix").error("setting the speech language: " + sentence.toStdString());
}

// An item with a dimmed second line under its title. Menus hand a click on
// such an item to its widget, which chooses the item as a plain one does.
class SubtitledItem final : public QWidget {
public:
    // Text, check mark and enabled state are copied from the item here and not followed later, so
    // the item must be complete before this widget is made.
    SubtitledItem(QWidgetAction& item, const QString& subtitle) : item_(item) {
        auto* check = new QLabel(item.isChecked() ? "✓" : "", this);
        check->setFixedWidth(16);
        auto* title = new QLabel(item.text(), this);
        auto* second = new QLabel(subtitle, this);
        // A step below the menu's own text, whatever size that is.
        QFont smaller = second->font();
        smaller.setPointSizeF(smaller.pointSizeF() * 0.85);
        second->setFont(smaller);
        QPalette dimmed = second->palette();
        dimmed.setColor(QPalette::WindowText, Theme::secondary().resolve());
        second->setPalette(dimmed);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(0);
        lines->addWidget(title);
        lines->addWidget(second);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(6, 3, 12, 3);
        row->addWidget(check);
        row->addLayout(lines);
        setEnabled(item.isEnabled());
    }

protected:
    // A release on a disabled item, or after the pointer was dragged off it, chooses nothing.
    // Otherwise the walk up the parents closes the menu and any menus it hangs from before the
    // item triggers.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!isEnabled() || !rect().contains(event->position().toPoint())) return;
        for (QWidget* menu = parentWidget(); menu != nullptr; menu = menu->parentWidget())
            if (qobject_cast<QMenu*>(menu) != nullptr) menu->close();
        item_.trigger();
    }

private:
    // The item owns this widget as its default widget, so the reference holds for as long as the
    // widget does.
    QWidgetAction& item_;
};

} // namespace

SpeechLanguageMenu::SpeechLanguageMenu(StudioLink& studio, std::optional<ProjectID> project, SpeechLanguageHost& host,
                                       AlertHook alert)
    : studio_(studio), project_(project), host_(host), alert_(std::move(alert)) {
    loadSetting();
}

// The menu shows what is already known without waiting, then is filled again when the read started
// here arrives. The connection ends with the menu or with this object, whichever goes first.
void SpeechLanguageMenu::attach(QMenu& menu) {
    QObject::connect(&menu, &QMenu::aboutToShow, this, [this, &menu] {
        // Becomes null when the menu is deleted, so a read that arrives later finds nothing to
        // rebuild. Hiding the menu does not clear it.
        shown_ = &menu;
        rebuild(menu);
        loadSetting();
    });
}

void SpeechLanguageMenu::loadSetting() {
    struct Read {
        SpeechLanguageSetting level;
        std::optional<std::string> studioEffective;
    };
    // Copied so that the work captures the value and need not reach into this object.
    const std::optional<ProjectID> project = project_;
    studio_.call(
        *this,
        [project](Studio& studio) {
            Read read{speechLanguage(studio, project), std::nullopt};
            // At the studio's level the answer just read is already the studio's language, so no
            // second read is needed.
            if (!project) {
                read.studioEffective = read.level.effective;
                return read;
            }
            // Unread, the project's own answer still stands; its first item
            // then names automatic recognition.
            read.studioEffective =
                emptyOnFailure([&] { return std::optional(speechLanguage(studio, std::nullopt).effective); });
            return read;
        },
        [this](Read read) {
            setting_ = std::move(read.level);
            studioEffective_ = std::move(read.studioEffective);
            if (shown_) rebuild(*shown_);
        },
        // A failed read keeps what was read before.
        [](const QString&) {});
}

void SpeechLanguageMenu::rebuild(QMenu& menu) {
    // Items are children of the menu, so clearing it deletes those of the previous build as well
    // as removing them.
    menu.clear();
    if (!setting_) return;
    const std::optional<std::string>& own = setting_->own;
    // Each item is finished before the menu takes it: a visible menu lays
    // out what it is given at once.
    const auto add = [&](const QString& title, const std::optional<std::string>& language, bool checked,
                         const QString& subtitle = {}, bool enabled = true) {
        // Only an item with a subtitle needs a widget of its own; the others stay plain actions
        // drawn by the menu.
        QAction* item = subtitle.isEmpty() ? new QAction(title, &menu) : new QWidgetAction(&menu);
        item->setText(title);
        item->setCheckable(true);
        item->setChecked(checked);
        item->setEnabled(enabled);
        if (language) item->setData(QString::fromStdString(*language));
        if (auto* subtitled = qobject_cast<QWidgetAction*>(item))
            subtitled->setDefaultWidget(new SubtitledItem(*subtitled, subtitle));
        if (enabled) QObject::connect(item, &QAction::triggered, this, [this, language] { choose(language); });
        menu.addAction(item);
    };

    if (project_)
        add("Studio Default (" + languageName(studioEffective_.value_or(std::string(automatic))) + ")", std::nullopt,
            !own);
    // Without a language of its own, a project has "Studio Default" checked, while the studio's
    // menu, which lacks that item, has "Automatic" checked.
    add("Automatic", std::string(automatic), own == automatic || (!project_ && !own));
    menu.addSeparator();
    for (const SpeechLanguageOption& option : setting_->options) {
        QString subtitle;
        if (option.status == SpeechLanguageOption::Status::download) subtitle = "Downloads when chosen";
        if (option.status == SpeechLanguageOption::Status::unsupported) subtitle = "Not available on this computer";
        add(QString::fromStdString(option.name), option.id, own == option.id, subtitle,
            option.status != SpeechLanguageOption::Status::unsupported);
    }
}

// Nothing is stored until the count is back and any question is answered. If counting fails, the
// failure is logged and the setting stays as it was.
void SpeechLanguageMenu::choose(const std::optional<std::string>& language) {
    const std::optional<ProjectID> project = project_;
    studio_.call(
        *this, [project, language](Studio& studio) { return clipsTranscribedDifferently(studio, project, language); },
        [this, language](std::int64_t clips) {
            // With no clips affected there is nothing to ask, and the language is applied without
            // transcribing again.
            const Answer answer = clips > 0 ? confirm(clips, language) : Answer::newFootageOnly;
            if (answer != Answer::cancel) apply(language, answer == Answer::transcribeAgain);
        },
        logLanguageFailure);
}

// The host hears only of a change that succeeded. `transcribeAgain` also decides whether it is
// given the clips queued or none.
void SpeechLanguageMenu::apply(const std::optional<std::string>& language, bool transcribeAgain) {
    const std::optional<ProjectID> project = project_;
    studio_.call(
        *this,
        [project, language, transcribeAgain](Studio& studio) {
            return setSpeechLanguage(studio, project, language, transcribeAgain);
        },
        [this, transcribeAgain](Reindexed reindexed) {
            // Read again rather than patched from the choice: with none chosen, the language in
            // force comes from the studio.
            loadSetting();
            // Last: the host may drop this menu.
            host_.speechLanguageChanged(project_, transcribeAgain ? std::optional(reindexed) : std::nullopt);
        },
        logLanguageFailure);
}

SpeechLanguageMenu::Answer SpeechLanguageMenu::confirm(std::int64_t clips,
                                                       const std::optional<std::string>& language) const {
    QWidget* window = host_.questionWindow();
    if (window == nullptr) return Answer::newFootageOnly;
    // The language the clips would be transcribed in after the change. Choosing none in a project
    // whose studio uses "de" describes "de"; if the studio's language was not read, or the menu is
    // the studio's own, it describes automatic recognition.
    const std::string described =
        language.value_or(project_ ? studioEffective_.value_or(std::string(automatic)) : std::string(automatic));
    Alert alert;
    alert.message = clips == 1 ? "Transcribe 1 clip again?" : "Transcribe " + QString::number(clips) + " clips again?";
    alert.informative =
        described == automatic
            ? "Transcribes the audio already indexed, each clip in the language it is spoken in. "
              "Selects and notes stay."
            : "Transcribes the audio already indexed in " + languageName(described) + ". Selects and notes stay.";
    alert.buttons = {"Transcribe Again", "New Footage Only", "Cancel"};
    alert.window = window;
    // The cases are positions in `alert.buttons`, so reordering the buttons means changing them
    // too. Any other answer counts as cancel and leaves the setting alone.
    switch (alert_(alert)) {
    case 0:
        return Answer::transcribeAgain;
    case 1:
        return Answer::newFootageOnly;
    default:
        return Answer::cancel;
    }
}

} // namespace tarnix
