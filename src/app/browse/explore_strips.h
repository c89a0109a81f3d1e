#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "domain/base/date.h"
#include "domain/base/id.h"
#include "domain/coverage/best_of_day.h"
#include "domain/coverage/day_sheet.h"
#include "domain/coverage/moment.h"
#include "domain/people/person.h"

class QComboBox;
class QHBoxLayout;
class QImage;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace tarnix {

class SegmentedControl;

// The strip of the named people who appear in the project, each a button
// with a face, a name and a shot count.
class PeopleStrip final : public QWidget {
public:
    struct Row {
        Person person;
        std::int64_t count = 0;
        std::optional<FaceID> face;
    };

    explicit PeopleStrip(QWidget* parent = nullptr);

    std::function<void(const Person&)> onPick;
    // Asked once per button with a face; the completion may come later.
    std::function<void(FaceID, std::function<void(const std::optional<QImage>&)>)> onThumbnail;
    std::function<void()> onTurnOnFaces;

    QHBoxLayout* const row;
    QLabel* const empty;
    QPushButton* const turnOn;
    const std::vector<Person>& people() const { return people_; }
    const std::vector<QToolButton*>& buttons() const { return buttons_; }
    std::optional<PersonID> chosen;

    // Replaces the buttons; offerFaces says face finding is off.
    void show(const std::vector<Row>& rows, const QString& emptyText, bool offerFaces);
    using QWidget::show;
    void refreshChosen();
    void picked(int index);

private:
    QScrollArea* scroll_;
    std::vector<Person> people_;
    std::vector<QToolButton*> buttons_;
};

// Which part of the day the best mode shows and how many shots a part.
class BestBar final : public QWidget {
public:
    explicit BestBar(QWidget* parent = nullptr);

    // The part index (none for every part) and the count.
    std::function<void(std::optional<std::int64_t>, std::int64_t)> onChange;
    QComboBox* const parts;
    QSpinBox* const stepper;
    QLabel* const countLabel;
    std::int64_t count = 5;

    void setParts(const std::vector<std::string>& names);
    void changed();
};

// The title and facts of an opened look-alike group.
class GroupHeader final : public QWidget {
public:
    explicit GroupHeader(QWidget* parent = nullptr);

    std::function<void()> onBack;
    std::function<void()> onRejectRepeats;
    QPushButton* const back;
    QLabel* const title;
    QLabel* const facts;
    QPushButton* const reject;

    void show(const LookAlikeGroup& group);
    using QWidget::show;
};

// Progress and keys of a running cull pass; the pass writes its texts.
class CullPassBar final : public QWidget {
public:
    explicit CullPassBar(QWidget* parent = nullptr);

    std::function<void()> onDone;
    QLabel* const title;
    QLabel* const progress;
    QLabel* const keys;
    QPushButton* const done;
};

// The day chooser and the zoom of the day mode.
class DayBar final : public QWidget {
public:
    explicit DayBar(QWidget* parent = nullptr);

    std::function<void(Date)> onDay;
    std::function<void(bool zoomIn)> onZoom;
    QToolButton* const back;
    QToolButton* const forward;
    QComboBox* const days;
    SegmentedControl* const zoom;
    const std::vector<Date>& list() const { return list_; }

    void show(const std::vector<Date>& days, const DaySheet& sheet);
    using QWidget::show;
    // The bar keeps its own choice: the flow answers by showing the day.
    void step(int offset);

private:
    std::vector<Date> list_;
};

} // namespace tarnix
