#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace tarnix {

// The children of one of our classes, told apart by dynamic_cast. Qt's
// findChild and findChildren go by the meta-object, which a class without
// Q_OBJECT shares with its Qt base: they would hand out any child of that
// base as one of ours.
template <class T>
QList<T*> childrenOfType(const QObject& parent, const QString& name = {},
                         Qt::FindChildOptions options = Qt::FindChildrenRecursively) {
    QList<T*> found;
    for (QObject* child : parent.findChildren<QObject*>(name, options))
        if (auto* typed = dynamic_cast<T*>(child)) found.push_back(typed);
    return found;
}

// The first of them, or nothing.
template <class T>
T* childOfType(const QObject& parent, const QString& name = {},
               Qt::FindChildOptions options = Qt::FindChildrenRecursively) {
    const QList<T*> found = childrenOfType<T>(parent, name, options);
    return found.isEmpty() ? nullptr : found.front();
}

} // namespace tarnix
