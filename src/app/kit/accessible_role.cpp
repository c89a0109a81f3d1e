#include "app/kit/accessible_role.h"
#include "app/kit/typed_children.h"

#include <QAccessibleWidget>
#include <QObject>
#include <QVariant>
#include <QWidget>
#include <utility>

namespace tarnix {

namespace {

constexpr char roleProperty[] = "tarnixAccessibleRole";
constexpr char pressName[] = "tarnixAccessiblePress";

// Carries the press of a widget as one of its children, so it goes with it.
class Press final : public QObject {
public:
    Press(QWidget& widget, std::function<void()> run) : QObject(&widget), run(std::move(run)) {
        setObjectName(pressName);
    }
    std::function<void()> run;
};

class RoledWidget final : public QAccessibleWidget {
public:
    RoledWidget(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (press() != nullptr && !names.contains(pressAction())) names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& name) override {
        if (name == pressAction()) {
            if (Press* found = press(); found != nullptr && found->run) found->run();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    Press* press() const { return childOfType<Press>(*widget(), pressName, Qt::FindDirectChildrenOnly); }
};

// Qt asks every factory about every object, QtWebEngine's own among them,
// whose classes are built without type information: only widgets are
// looked at, and the sanitizer's check of the object's type is left out
// here, where it cannot read it.
__attribute__((no_sanitize("vptr"))) QAccessibleInterface* roledInterface(const QString&, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    const QVariant role = widget->property(roleProperty);
    if (!role.isValid()) return nullptr;
    return new RoledWidget(widget, QAccessible::Role(role.toInt()));
}

} // namespace

void setAccessibleRole(QWidget& widget, QAccessible::Role role, std::function<void()> press) {
    static const bool installed = [] {
        QAccessible::installFactory(roledInterface);
        return true;
    }();
    (void)installed;
    // An interface made earlier, for an accessible name set first, would
    // keep the old role.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    widget.setProperty(roleProperty, int(role));
    delete childOfType<Press>(widget, pressName, Qt::FindDirectChildrenOnly);
    if (press) new Press(widget, std::move(press));
}

} // namespace tarnix
