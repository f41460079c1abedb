#include "LoopbackServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {
// The reason phrase sent on the status line; any status not listed here still goes out, with the
// generic phrase "Status".
QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}
} // namespace

HttpReply HttpReply::redirect(const QByteArray &location, int status) {
    HttpReply reply;
    reply.status = status;
    reply.headers.emplaceBack("Location", location);
    return reply;
}

HttpReply HttpReply::text(int status, const QByteArray &body) {
    HttpReply reply;
    reply.status = status;
    reply.body = body;
    reply.headers.emplaceBack("Content-Type", "text/plain");
    return reply;
}

LoopbackServer::LoopbackServer(Handler handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler)) {
    // Listening on port 0 lets the system pick a free port, which port() then reports; a test
    // cannot run without it, so failure aborts.
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackServer::onConnection);
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("loopback server cannot listen");
}

QByteArray LoopbackServer::base() const {
    return "http://127.0.0.1:" + QByteArray::number(port());
}

QString LoopbackServer::url(const QString &path) const {
    return QString::fromLatin1(base()) + path;
}

void LoopbackServer::onConnection() {
    // Several connections can be pending at once, so all of them are drained here. Each socket
    // gets its own buffer, shared by the lambda, because a request header may arrive over several
    // readyRead signals.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            // Nothing happens until the blank line that ends the header; any request body is never
            // read. The "answered" flag keeps later data on the same socket from causing a second
            // reply.
            if (end < 0 || socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            HttpRequest request;
            // Splitting on '\n' and trimming each part also drops the '\r' of each line; header
            // lines without a colon, or starting with one, are skipped.
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines.at(i).indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                           lines.at(i).mid(colon + 1).trimmed());
            }
            m_requests.append(request);
            answer(socket, request);
        });
    }
}

void LoopbackServer::answer(QTcpSocket *socket, const HttpRequest &request) {
    // A hanging reply is never written, so the socket stays open until the client gives up.
    const HttpReply reply = m_handler(request);
    if (reply.hang)
        return;
    // send may run later (delayed or held), and a socket deletes itself once disconnected; the
    // guard turns a send to a gone socket into nothing.
    QPointer<QTcpSocket> guard(socket);
    auto send = [guard, reply, request] {
        if (!guard)
            return;
        QByteArray out =
            "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) + "\r\n";
        bool hasLength = false;
        for (const auto &[name, value] : reply.headers) {
            out += name + ": " + value + "\r\n";
            hasLength = hasLength || name.toLower() == "content-length";
        }
        // The automatic Content-Length always counts the whole body, even when truncateAt or a
        // HEAD request sends fewer bytes, so the client sees a short answer.
        if (!hasLength && !reply.unannounced)
            out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        QByteArray body;
        if (request.method != "HEAD")
            body = reply.truncateAt >= 0 ? reply.body.left(reply.truncateAt) : reply.body;
        // Paced answers: a byte every dripMs, or a twentieth of bytesPerSecond every 50 ms.
        const bool paced = reply.dripMs > 0 || reply.bytesPerSecond > 0;
        // Unpaced answers, and paced ones with nothing to send, go out in one write.
        if (!paced || body.isEmpty()) {
            guard->write(out + body);
            guard->disconnectFromHost();
            return;
        }
        guard->write(out);
        // The timer is a child of the socket, so it goes away with it.
        auto *pace = new QTimer(guard);
        // With bytesPerSecond 1000 the step is 50 bytes every 50 ms, which is 1000 bytes a second;
        // below 20 it rounds down to 0 and is raised to 1 byte per tick.
        const qsizetype step = reply.dripMs > 0 ? 1 : std::max(1, reply.bytesPerSecond / 20);
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(pace, &QTimer::timeout, guard, [guard, pace, body, step, sent] {
            // The client may drop the connection mid-body; pacing then just stops.
            if (guard->state() != QAbstractSocket::ConnectedState) {
                pace->stop();
                return;
            }
            guard->write(body.mid(*sent, step));
            *sent += step;
            if (*sent >= body.size()) {
                pace->stop();
                guard->disconnectFromHost();
            }
        });
        pace->start(reply.dripMs > 0 ? reply.dripMs : 50);
    };
    if (reply.held)
        m_held.append(send);
    else if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, this, send);
    else
        send();
}

void LoopbackServer::releaseHeld() {
    // The list is swapped out before any send runs, so replies held during these sends wait for
    // the next release rather than going out now.
    const QList<std::function<void()>> held = std::exchange(m_held, {});
    for (const std::function<void()> &send : held)
        send();
}

HttpReply LoopbackServer::fileReply(const HttpRequest &request, const QByteArray &content,
                                    const QByteArray &mime) {
    HttpReply reply;
    reply.headers.emplaceBack("Content-Type", mime);
    reply.headers.emplaceBack("Accept-Ranges", "bytes");
    const QByteArray range = request.headers.value("range");
    // Only the "bytes=from-to" form is read; a missing end means the last byte, and an end past
    // the body is clamped. With a 100-byte body, "bytes=90-" gives 206 with bytes 90-99/100, and
    // "bytes=100-" gives 416. An empty body answers 416 to any range.
    if (range.startsWith("bytes=")) {
        const QList<QByteArray> bounds = range.mid(6).split('-');
        const qint64 size = content.size();
        qint64 from = bounds.value(0).toLongLong();
        qint64 to = bounds.value(1).isEmpty() ? size - 1 : bounds.value(1).toLongLong();
        to = std::min(to, size - 1);
        if (from >= size || from > to) {
            reply.status = 416;
            reply.headers.emplaceBack("Content-Range", "bytes */" + QByteArray::number(size));
            return reply;
        }
        reply.status = 206;
        reply.body = content.mid(from, to - from + 1);
        reply.headers.emplaceBack("Content-Range", "bytes " + QByteArray::number(from) + '-' +
                                                       QByteArray::number(to) + '/' +
                                                       QByteArray::number(size));
        return reply;
    }
    // Without a range the reply keeps its default status of 200 and the whole body.
    reply.body = content;
    return reply;
}
