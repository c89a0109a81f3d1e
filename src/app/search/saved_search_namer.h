#pragma once

#include <QFrame>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace tarnix {

// Asks for the name of a saved search: a heading, one name field and a
// line for the studio's refusal. Return commits (once, however often it is
// pressed while the commit runs); a refusal shows under the field and the
// name stays editable; success and Escape end it.
class SavedSearchNamer final : public QWidget {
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
    void keyPressEvent(QKeyEvent* event) override;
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
