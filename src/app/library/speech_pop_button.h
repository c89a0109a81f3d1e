#pragma once

#include <QPointer>
#include <QPushButton>
#include <memory>

class QMenu;

namespace tarnix {

class SpeechLanguageMenu;

// The button that shows the speech language of a studio or project, with
// up and down chevrons after the title, and opens the "Speech Language"
// menu just below itself, a new menu at every press.
class SpeechPopButton final : public QPushButton {
public:
    SpeechPopButton(const QString& title, std::shared_ptr<SpeechLanguageMenu> languages, QWidget* parent = nullptr);

    const std::shared_ptr<SpeechLanguageMenu> languages;
    // The menu open now, if any.
    QPointer<QMenu> shown;

    void pop();
};

} // namespace tarnix
