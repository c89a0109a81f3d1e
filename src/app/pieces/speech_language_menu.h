#pragma once

#include <QObject>
#include <QPointer>
#include <optional>
#include <string>

#include "app/kit/alert.h"
#include "app/link/studio_link.h"
#include "core/indexing/speech_language_setting.h"
#include "domain/base/id.h"

class QMenu;

namespace tarnix {

class SpeechLanguageHost;

// Fills and answers a "Speech Language" menu: the language speech is
// transcribed in, for the whole studio or for one project. It offers the
// studio's default (in a project's menu), automatic recognition and every
// language this computer offers, checks the one in force, and asks first
// when the change would transcribe indexed clips again. Its host keeps one
// per project and hands it the menu; on the GUI thread.
class SpeechLanguageMenu final : public QObject {
public:
    // Starts reading the setting at once, so that it is there before the
    // menu first opens.
    SpeechLanguageMenu(StudioLink& studio, std::optional<ProjectID> project, SpeechLanguageHost& host,
                       AlertHook alert = runModalAlert);

    // The setting last read for this menu's level; none before the first.
    const std::optional<SpeechLanguageSetting>& setting() const { return setting_; }

    // Rebuilds the menu from what is known each time it opens, and again
    // when a fresh read arrives while it is the one shown.
    void attach(QMenu& menu);
    // For owners that open the menu themselves.
    void rebuild(QMenu& menu);
    // Applies the language; none follows the studio again.
    void choose(const std::optional<std::string>& language);
    void loadSetting();

private:
    enum class Answer { transcribeAgain, newFootageOnly, cancel };
    Answer confirm(std::int64_t clips, const std::optional<std::string>& language) const;
    void apply(const std::optional<std::string>& language, bool transcribeAgain);

    StudioLink& studio_;
    std::optional<ProjectID> project_;
    SpeechLanguageHost& host_;
    AlertHook alert_;
    std::optional<SpeechLanguageSetting> setting_;
    // The studio's language in force, shown in a project's first item.
    std::optional<std::string> studioEffective_;
    QPointer<QMenu> shown_;
};

} // namespace tarnix
