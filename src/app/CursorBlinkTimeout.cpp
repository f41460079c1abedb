#include "app/CursorBlinkTimeout.h"

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

CursorBlinkTimeout::CursorBlinkTimeout(std::chrono::milliseconds timeout, QObject *parent)
    : QObject(parent)
    , m_timeout(timeout)
    , m_flashTime(QGuiApplication::styleHints()->cursorFlashTime()) {
    m_sinceInput.start();
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, &CursorBlinkTimeout::checkIdle);
    m_idle.start(m_timeout);
    qApp->installEventFilter(this);
}

CursorBlinkTimeout::~CursorBlinkTimeout() {
    setBlinking(true);
}

bool CursorBlinkTimeout::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
    case QEvent::InputMethod:
        onInput();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void CursorBlinkTimeout::onInput() {
    // An event reaches the filter once for each object it passes through: the timer is only
    // restarted when the cursors come back, otherwise the time of the input is noted.
    m_sinceInput.restart();
    if (!m_blinking) {
        setBlinking(true);
        m_idle.start(m_timeout);
    }
}

void CursorBlinkTimeout::checkIdle() {
    const auto idleFor = std::chrono::milliseconds(m_sinceInput.elapsed());
    if (idleFor < m_timeout)
        m_idle.start(m_timeout - idleFor);
    else
        setBlinking(false);
}

void CursorBlinkTimeout::setBlinking(bool blinking) {
    if (m_blinking == blinking)
        return;
    m_blinking = blinking;
    // A flash time of 0 shows the cursor without blinking.
    QGuiApplication::styleHints()->setCursorFlashTime(blinking ? m_flashTime : 0);
}
