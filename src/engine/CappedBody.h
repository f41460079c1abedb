#pragma once

#include <QByteArray>
#include <QObject>

class QNetworkReply;

// Keeps the body of a reply in memory up to a cap, taking it as it comes: a reply that
// announces a larger body, or sends more, is aborted and counts as too large, so that more than
// the cap is never held. Made right after the request. Every outside answer that the app keeps
// whole is read through one: release lists, the remote switch's document, thumbnails.
class CappedBody {
public:
    CappedBody(QNetworkReply *reply, qint64 limit);
    CappedBody(const CappedBody &) = delete;
    CappedBody &operator=(const CappedBody &) = delete;

    qint64 limit() const { return m_limit; }
    bool tooLarge() const { return m_tooLarge; }
    // Once the reply has finished: the whole body, or what came before it was found too large.
    QByteArray take();

private:
    void read();
    QNetworkReply *m_reply;
    qint64 m_limit;
    QByteArray m_body;
    bool m_tooLarge = false;
    QObject m_context; // the reply's signals reach this object only while it lives
};
