#pragma once

#include <QFrame>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/keys/overlay_root_view.h"

class QLabel;
class QLineEdit;

namespace tarnix {

// Asks for the name of a saved search: a heading, one name field and a
// line for the studio's refusal. Return commits (once, however often it is
// pressed while the commit runs); a refusal shows under the field and the
// name stays editable; success, Escape and the search chord end it. The
// heading and the refusal show whole: the pop-over grows to hold them.
class SavedSearchNamer final : public OverlayRootView {
public:
    // Hands the name over; answer gets the refusal's sentence, or nothing
    // once the name is stored. It may answer later, on the GUI thread.
    using Commit = std::function<void(const QString& name, std::function<void(std::optional<QString> error)> answer)>;

    SavedSearchNamer(QString headingText, QString initial, QWidget* parent = nullptr);

    const QString headingText;
    const QString initial;
    QLabel* const heading;
    QLineEdit* const field;
    QLabel* const message;
    bool committing = false;
    Commit onCommit;
    // Finished: the caller closes what holds the namer.
    std::function<void()> onDone;

    // What Return in the field does.
    void commit();
    // What Escape in the field, and the search-focus chord, do.
    void close();

protected:
    void showEvent(QShowEvent* event) override;
};

// The namer's pop-over under the query field: a frameless pop-up in the
// dark palette that a click outside it closes. It tells onClosed however
// it closes.
class NamerPopover final : public QFrame {
public:
    NamerPopover(SavedSearchNamer* namer, QWidget* parent);

    SavedSearchNamer* const namer;
    std::function<void()> onClosed;

    // Shows the pop-over with its top-left corner under the anchor's
    // bottom-left one.
    void showUnder(const QWidget& anchor);

protected:
    void hideEvent(QHideEvent* event) override;
};

} // namespace tarnix
