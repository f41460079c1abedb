#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QMediaPlayer;
Q_MOC_INCLUDE(<QMediaPlayer>)

// "m:ss", or "h:mm:ss" from one hour on, of a playback time in milliseconds.
QString playbackTime(qint64 ms);

// The control bar of a player: play and pause, volume and mute, the position with its elapsed
// and total time, full screen, the keyboard, and hiding the bar while the video plays and the
// pointer rests.
class PlaybackControls : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QMediaPlayer *player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY positionChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY durationChanged)
    Q_PROPERTY(float volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(bool muted READ muted NOTIFY mutedChanged)
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(bool barVisible READ barVisible NOTIFY barVisibleChanged)
    Q_PROPERTY(int hideDelay READ hideDelay WRITE setHideDelay NOTIFY hideDelayChanged)
public:
    explicit PlaybackControls(QObject *parent = nullptr);

    QMediaPlayer *player() const;
    void setPlayer(QMediaPlayer *player);
    bool playing() const;
    qint64 position() const;
    qint64 duration() const;
    QString elapsedText() const { return playbackTime(position()); }
    QString totalText() const { return playbackTime(duration()); }
    float volume() const;
    void setVolume(float volume);
    bool muted() const;
    bool fullScreen() const { return m_fullScreen; }
    bool barVisible() const { return m_barVisible; }
    // How long the pointer may rest before the bar hides while playing, in milliseconds.
    int hideDelay() const { return m_hideTimer.interval(); }
    void setHideDelay(int ms);

    Q_INVOKABLE void togglePlay();
    // Moves the position by ms (negative: back), kept within the media.
    Q_INVOKABLE void seekBy(qint64 ms);
    Q_INVOKABLE void seekTo(qint64 ms);
    // Back to the start of the stream.
    Q_INVOKABLE void restart();
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void toggleFullScreen();
    Q_INVOKABLE void leaveFullScreen();
    // The pointer moved over the video: the bar shows, and hides again after a rest.
    Q_INVOKABLE void pointerMoved();
    // Space plays or pauses, Left and Right seek 5 s, M mutes, F toggles full screen and Escape
    // leaves it. Returns whether the key was used.
    Q_INVOKABLE bool handleKey(int key);

signals:
    void playerChanged();
    void playingChanged();
    void positionChanged();
    void durationChanged();
    void volumeChanged();
    void mutedChanged();
    void fullScreenChanged();
    void barVisibleChanged();
    void hideDelayChanged();

private:
    void setFullScreen(bool on);
    void setBarVisible(bool on);
    void onPlayingChanged();

    QPointer<QMediaPlayer> m_player;
    QList<QMetaObject::Connection> m_connections;
    QTimer m_hideTimer;
    bool m_fullScreen = false;
    bool m_barVisible = true;
};
