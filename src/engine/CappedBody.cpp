/*
 * Collects a network reply's body up to a byte limit, taking it as readyRead arrives. The reply is
 * aborted once its announced length or its received data passes the limit, and take() hands over
 * what was kept.
 */
#include "engine/CappedBody.h"

#include <QNetworkReply>

#include <utility>

CappedBody::CappedBody(QNetworkReply *reply, qint64 limit)
    : m_reply(reply)
    , m_limit(limit) {
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_context, [this] {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (!m_tooLarge && length.isValid() && length.toLongLong() > m_limit) {
            m_tooLarge = true;
            m_reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &m_context, [this] { read(); });
}

void CappedBody::read() {
    if (m_tooLarge || !m_reply->isOpen())
        return;
    // Asks for at most one byte beyond the cap: with limit 100 and 60 held it reads up to 41,
    // enough to detect excess.
    m_body += m_reply->read(m_limit + 1 - m_body.size());
    if (m_body.size() > m_limit) {
        m_tooLarge = true;
        m_body.truncate(m_limit);
        m_reply->abort();
    }
}

QByteArray CappedBody::take() {
    read();
    return std::exchange(m_body, {});
}
