#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

// Text cursors stop blinking a while after the user's last key press or click, and stay shown;
// the next one starts them again. Each blink redraws the whole window, which costs as much as
// any other frame, so a field left focused would otherwise keep the app drawing for as long as
// the window is open. (Desktops built on GTK do the same, after 10 seconds.)
class CursorBlinkTimeout : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{10'000};

    // Watches the application's input from now on; the timeout runs from now.
    explicit CursorBlinkTimeout(std::chrono::milliseconds timeout = kDefaultTimeout,
                                QObject *parent = nullptr);
    ~CursorBlinkTimeout() override;

    bool blinking() const { return m_blinking; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onInput();
    void checkIdle();
    void setBlinking(bool blinking);

    std::chrono::milliseconds m_timeout;
    // The platform's flash time, put back when the cursors blink again.
    int m_flashTime;
    bool m_blinking = true;
    QElapsedTimer m_sinceInput;
    // Runs only while the cursors blink: no timer is left once they have stopped.
    QTimer m_idle;
};
