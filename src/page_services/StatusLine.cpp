#include "page_services/StatusLine.h"

#include "base/Failure.h"
#include "messages/Messages.h"

#include <QPointer>

StatusLine::StatusLine(QString initial, QObject *parent)
    : QObject(parent)
    , m_text(std::move(initial)) {}

void StatusLine::show(const QString &text) {
    m_held = true;
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
}

void StatusLine::showNotice(const QString &text) {
    if (m_held || m_text == text)
        return;
    m_text = text;
    emit textChanged();
}

void StatusLine::showProblemNotice(const QString &text) {
    if (m_held)
        return;
    show(text);
}

void StatusLine::showError(const QString &errorText) {
    show(friendlyMessage(errorText));
}

QCoro::Task<> StatusLine::runAction(QObject *owner, QCoro::Task<> flow, QString doneText,
                                    std::function<void()> finish) {
    QPointer<StatusLine> self(this);
    QPointer<QObject> ownerAlive(owner);
    std::exception_ptr error;
    try {
        co_await std::move(flow);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || !ownerAlive)
        co_return;
    if (error && isPlainFailure(error))
        show(errorText(error));
    else if (error)
        showError(errorText(error));
    else if (!doneText.isEmpty())
        show(doneText);
    if (finish)
        finish();
}

QCoro::Task<> StatusLine::runRequest(QObject *owner, QCoro::Task<QString> request,
                                     QString doneText) {
    return runAction(owner, showOutcome(owner, std::move(request), std::move(doneText)));
}

QCoro::Task<> StatusLine::showOutcome(QObject *owner, QCoro::Task<QString> request,
                                      QString doneText) {
    QPointer<StatusLine> self(this);
    QPointer<QObject> ownerAlive(owner);
    const QString problem = co_await std::move(request);
    if (!self || !ownerAlive)
        co_return;
    show(problem.isEmpty() ? doneText : problem);
}
