#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQuickWindow>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// Starts the services the home page needs: the video player component (its failure fails
// start-up) and the cloud project (its failure is swallowed). Completes when the cloud start
// has finished.
QCoro::Task<> startServices();

// Observes the start-up future for the views: running, completed or failed with an error.
class Startup : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY phaseChanged)
public:
    enum Phase { Running, Completed, Failed };
    Q_ENUM(Phase)

    static Startup *instance();
    static Startup *create(QQmlEngine *, QJSEngine *);

    // Starts startServices() once and follows it.
    void begin();
    // Begins once the window has put its first frame on screen (the splash needs none of the
    // services), or after a short wait when it draws none, for example while hidden.
    Q_INVOKABLE void beginAfterFirstFrame(QQuickWindow *window);
    // Whether startServices() has been started.
    bool hasBegun() const { return m_begun; }
    Phase phase() const { return m_phase; }
    // The cleaned error text shown under the splash.
    QString errorText() const { return m_errorText; }

signals:
    void phaseChanged();

private:
    explicit Startup(QObject *parent = nullptr);
    QCoro::Task<> follow();
    Phase m_phase = Running;
    QString m_errorText;
    bool m_begun = false;
};
