// Serves one media file on 127.0.0.1 (with byte ranges) under any name, for the whole-process
// comparison; prints the port, then serves until killed.
#include "LoopbackServer.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QFile file(QString::fromLocal8Bit(argc > 1 ? argv[1] : "media.mp4"));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray content = file.readAll();
    LoopbackServer server([&content](const HttpRequest &request) {
        return LoopbackServer::fileReply(request, content, "video/mp4");
    });
    std::printf("%d\n", server.port());
    std::fflush(stdout);
    return app.exec();
}
