#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The one line of status text under the New Download card, and the way every action a view
// fires reports to it. It holds a single text: the latest message or action result wins, except
// that a notice from work nobody is waiting for (a background engine update) does not replace
// the result of an action. Each text comes with its kind, which the line draws.
class StatusLine : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by HomePage")
public:
    // What a text tells: something done, work under way or a passing notice, a problem the user
    // can do something about, or an error.
    enum class Kind { Done, Notice, Problem, Error };
    Q_ENUM(Kind)

    explicit StatusLine(QString initial, QObject *parent = nullptr);

    QString text() const { return m_text; }
    Kind kind() const { return m_kind; }
    // Shows the text; it holds the line against later notices until release().
    void show(const QString &text, Kind kind = Kind::Done);
    // Shows the text, as a notice, unless the line holds an action's result.
    void showNotice(const QString &text);
    // As showNotice(), but the text then holds against later notices: a problem of background
    // work is not wiped out by another one's success, only by an action's result.
    void showProblemNotice(const QString &text);
    // Lets later notices replace the current text (start-up reports are progress, not results).
    void release() { m_held = false; }
    // Shows a raw error or engine text in the user's words.
    void showError(const QString &errorText);

    // Runs an action a view fired to its end: awaits its flow, then shows doneText (when given)
    // or the flow's failure in the user's words, and then calls finish (which clears the
    // action's busy flag) whatever happened. Once owner, the object whose state the action
    // changes, is gone, it touches nothing.
    QCoro::Task<> runAction(QObject *owner, QCoro::Task<> flow, QString doneText = {},
                            std::function<void()> finish = {});
    // Runs a request to the desktop (opening a file, for one) as an action: shows the problem
    // it ended with, or doneText when it has none.
    QCoro::Task<> runRequest(QObject *owner, QCoro::Task<QString> request, QString doneText);

signals:
    void textChanged();

private:
    QCoro::Task<> showOutcome(QObject *owner, QCoro::Task<QString> request, QString doneText);

    // Sets the text and its kind; false when both were already shown.
    bool set(const QString &text, Kind kind);

    QString m_text;
    Kind m_kind = Kind::Notice;
    bool m_held = false;
};
