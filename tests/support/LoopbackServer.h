#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpServer>

#include <functional>

struct HttpRequest {
    QByteArray method;
    QByteArray path;                      // with query
    QMap<QByteArray, QByteArray> headers; // lower-case names
};

struct HttpReply {
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool hang = false;        // never answer
    qint64 truncateAt = -1;   // announce the whole body, send only this many bytes
    int delayMs = 0;          // wait before answering
    bool held = false;        // answer only at LoopbackServer::releaseHeld()
    int dripMs = 0;           // send the body a byte at a time, one every dripMs
    int bytesPerSecond = 0;   // send the body no faster than this (0: at once)
    bool unannounced = false; // no Content-Length: the body ends where the connection does

    static HttpReply redirect(const QByteArray &location, int status = 302);
    static HttpReply text(int status, const QByteArray &body);
};

// A small HTTP/1.1 server on 127.0.0.1 with a free port; one request per connection.
class LoopbackServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpReply(const HttpRequest &)>;
    explicit LoopbackServer(Handler handler, QObject *parent = nullptr);

    quint16 port() const { return m_server.serverPort(); }
    QByteArray base() const;
    QString url(const QString &path) const;
    const QList<HttpRequest> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    // Sends the replies that were held back, in the order they were asked for.
    void releaseHeld();

    // Serves a byte range of a file when the request asks for one (206 + Content-Range).
    static HttpReply fileReply(const HttpRequest &request, const QByteArray &content,
                               const QByteArray &mime);

private:
    void onConnection();
    void answer(class QTcpSocket *socket, const HttpRequest &request);
    QTcpServer m_server;
    Handler m_handler;
    QList<HttpRequest> m_requests;
    QList<std::function<void()>> m_held;
};
