#include "app/Startup.h"

#include "base/Failure.h"
#include "base/Logging.h"
#include "base/Settings.h"
#include "cloud/CloudProject.h"
#include "messages/Messages.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QMediaPlayer>
#include <QQmlEngine>
#include <QTimer>

namespace {

// The least check that the media backend can play: a player can be made and has a backend.
void initialiseVideoPlayer() {
    QMediaPlayer probe;
    if (!probe.isAvailable())
        throw Failure(
            QCoreApplication::translate("Startup", "The video player has no usable media backend"));
}

} // namespace

QCoro::Task<> startServices() {
    initialiseVideoPlayer();
    try {
        co_await CloudProject::start(Settings::cloudOptions());
    } catch (...) {
        // Without a cloud project the app runs with the remote switch on.
        qCInfo(lcCloud) << "no cloud project:" << errorText(std::current_exception());
    }
}

Startup::Startup(QObject *parent)
    : QObject(parent) {}

Startup *Startup::instance() {
    static Startup *startup = new Startup;
    return startup;
}

Startup *Startup::create(QQmlEngine *, QJSEngine *) {
    Startup *startup = instance();
    QQmlEngine::setObjectOwnership(startup, QQmlEngine::CppOwnership);
    return startup;
}

void Startup::beginAfterFirstFrame(QQuickWindow *window) {
    // The media backend's first load scans its plugins (seconds in a new home) on this thread:
    // after the first frame, the splash is on screen while it does.
    constexpr int kLongestWaitMs = 1000;
    if (window)
        connect(window, &QQuickWindow::frameSwapped, this, &Startup::begin,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(kLongestWaitMs, this, &Startup::begin);
}

void Startup::begin() {
    if (m_begun)
        return;
    m_begun = true;
    follow();
}

QCoro::Task<> Startup::follow() {
    std::exception_ptr error;
    try {
        co_await startServices();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        m_errorText = cleanStartupError(::errorText(error));
        m_phase = Failed;
    } else {
        m_phase = Completed;
    }
    emit phaseChanged();
}
