/*
 * Keeps one text and its kind, plus a hold flag. show() sets the flag, the notice calls give way
 * to it, and release() clears it. The coroutine runners await a view's work and then report
 * through show() or showError(), but only while both the line and the owner still exist.
 */
#include "page_services/StatusLine.h"

#include "base/Failure.h"
#include "messages/Messages.h"

#include <QPointer>

StatusLine::StatusLine(QString initial, QObject *parent)
    : QObject(parent)
    , m_text(std::move(initial)) {}

bool StatusLine::set(const QString &text, Kind kind) {
    // Returning early means textChanged does not fire when the same text and kind are set again.
    if (m_text == text && m_kind == kind)
        return false;
    m_text = text;
    m_kind = kind;
    emit textChanged();
    return true;
}

void StatusLine::show(const QString &text, Kind kind) {
    m_held = true;
    set(text, kind);
}

void StatusLine::showNotice(const QString &text) {
    // This check is separate from set()'s check. An unchanged text that is already shown with
    // another kind, such as Problem, keeps that kind instead of becoming a notice.
    if (m_held || m_text == text)
        return;
    set(text, Kind::Notice);
}

void StatusLine::showProblemNotice(const QString &text) {
    if (m_held)
        return;
    show(text, Kind::Problem);
}

void StatusLine::showError(const QString &errorText) {
    show(friendlyMessage(errorText), Kind::Error);
}

QCoro::Task<> StatusLine::runAction(QObject *owner, QCoro::Task<> flow, QString doneText,
                                    std::function<void()> finish) {
    // These guards are taken before the await, because either object may be destroyed while the
    // flow runs.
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
    // A plain failure's text is shown as it is; any other failure first goes through
    // friendlyMessage.
    if (error && isPlainFailure(error))
        show(errorText(error), Kind::Error);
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
    show(problem.isEmpty() ? doneText : problem, problem.isEmpty() ? Kind::Done : Kind::Problem);
}
