#pragma once

#include <QObject>
#include <QString>

// Keeps the display from dimming and locking while held: through the desktop's screen-saver
// inhibit interface on the session bus on Linux, through a power assertion on macOS. Best
// effort: where neither is available, holding it does nothing and says nothing.
class ScreenAwake : public QObject {
    Q_OBJECT
public:
    explicit ScreenAwake(QString reason, QObject *parent = nullptr);
    ~ScreenAwake() override;

    bool held() const { return m_held; }
    void setHeld(bool held);

private:
    void acquire();
    void release();

    QString m_reason;
    bool m_held = false;
#if defined(Q_OS_MACOS)
    quint32 m_assertion = 0;
#elif defined(Q_OS_LINUX)
    quint32 m_cookie = 0;
    bool m_requesting = false;
#endif
};
