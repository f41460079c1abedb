/*
 * Keeps the screen awake while the player is playing and pauses playback when the application
 * stops being active. The pause changes the playback state, and onPlaybackState then releases the
 * hold. When the player is destroyed, the pointer is cleared and the hold released, so later
 * events do nothing.
 */
#include "media_card/ForegroundPlayback.h"

#include "media_card/ScreenAwake.h"

#include <QGuiApplication>
#include <QMediaPlayer>

ForegroundPlayback::ForegroundPlayback(QMediaPlayer *player, QObject *parent)
    : QObject(parent)
    , m_player(player)
    , m_awake(new ScreenAwake(tr("Playing a video preview"), this)) {
    connect(player, &QMediaPlayer::playbackStateChanged, this,
            &ForegroundPlayback::onPlaybackState);
    connect(player, &QObject::destroyed, this, [this] {
        m_player = nullptr;
        m_awake->setHeld(false);
    });
    // Without a GUI application there is no background to go to.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this,
                &ForegroundPlayback::onApplicationState);
}

void ForegroundPlayback::onPlaybackState() {
    m_awake->setHeld(m_player && m_player->playbackState() == QMediaPlayer::PlayingState);
}

void ForegroundPlayback::onApplicationState(Qt::ApplicationState state) {
    // Any state other than active pauses playback, including an inactive window that is still
    // visible.
    if (state != Qt::ApplicationActive && m_player &&
        m_player->playbackState() == QMediaPlayer::PlayingState)
        m_player->pause();
}
