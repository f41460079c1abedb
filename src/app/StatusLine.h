#pragma once

#include <QObject>
#include <QString>

// The one line of status text under the New Download card. It holds a single text: the latest
// message or action result wins.
class StatusLine : public QObject {
    Q_OBJECT
public:
    explicit StatusLine(QString initial, QObject *parent = nullptr);

    QString text() const { return m_text; }
    void show(const QString &text);
    // Shows a raw error or engine text in the user's words.
    void showError(const QString &errorText);

signals:
    void textChanged();

private:
    QString m_text;
};
