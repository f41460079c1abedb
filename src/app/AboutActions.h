#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class StatusLine;

// The About page: what it tells about the app, and its two outside links.
class AboutActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by HomePage")
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString developerName READ developerName CONSTANT)
public:
    explicit AboutActions(StatusLine *status, QObject *parent = nullptr);

    QString version() const;
    QString developerName() const;
    // The messenger share link to the developer, with its query in a fixed order.
    QString contactUrl() const;

    // Entry points for the views; a link that does not open is reported in the status line.
    Q_INVOKABLE void openPrivacyPolicy();
    Q_INVOKABLE void contactDeveloper();

private:
    StatusLine *m_status;
};
