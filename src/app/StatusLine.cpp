/*
 * Keeps one status text and emits textChanged only when a new text differs from it; error texts go
 * through friendlyMessage first.
 */
#include "StatusLine.h"

#include "app/Messages.h"

StatusLine::StatusLine(QString initial, QObject *parent)
    : QObject(parent)
    , m_text(std::move(initial)) {}

void StatusLine::show(const QString &text) {
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
}

void StatusLine::showError(const QString &errorText) {
    show(friendlyMessage(errorText));
}
