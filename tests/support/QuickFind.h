#pragma once

#include <QList>
#include <QObject>
#include <QQuickItem>
#include <QSet>

// The object of that name under root: items through the visual tree (views that a Repeater
// builds are not QObject children of the window), everything else through its owner's children.
template <typename T = QQuickItem> T *findNamed(QQuickItem *root, const char *name) {
    QList<QObject *> pending{root};
    QSet<QObject *> seen;
    while (!pending.isEmpty()) {
        QObject *next = pending.takeFirst();
        if (seen.contains(next))
            continue;
        seen.insert(next);
        if (next->objectName() == QLatin1String(name)) {
            if (T *found = qobject_cast<T *>(next))
                return found;
        }
        pending << next->children();
        if (auto *visual = qobject_cast<QQuickItem *>(next)) {
            for (QQuickItem *child : visual->childItems())
                pending << child;
        }
    }
    return nullptr;
}
