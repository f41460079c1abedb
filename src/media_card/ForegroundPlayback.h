#pragma once

#include <QObject>

class QMediaPlayer;
class ScreenAwake;

// A player's manners on the desktop: the display stays awake while it plays, and playback
// pauses when the application goes to the background. It does not resume by itself.
class ForegroundPlayback : public QObject {
    Q_OBJECT
public:
    explicit ForegroundPlayback(QMediaPlayer *player, QObject *parent = nullptr);

private:
    void onPlaybackState();
    void onApplicationState(Qt::ApplicationState state);

    QMediaPlayer *m_player;
    ScreenAwake *m_awake;
};
