// Serves the files of one folder on 127.0.0.1 (with byte ranges) for the whole-process
// comparison; prints the port, then serves until killed.
#include "LoopbackServer.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QString root = QString::fromLocal8Bit(argc > 1 ? argv[1] : ".");
    LoopbackServer server([root](const HttpRequest &request) {
        QFile file(root + QString::fromUtf8(request.path).section(u'?', 0, 0));
        if (request.path.contains("..") || !file.open(QIODevice::ReadOnly))
            return HttpReply::text(404, "Not Found");
        return LoopbackServer::fileReply(request, file.readAll(), "video/mp4");
    });
    std::printf("%d\n", server.port());
    std::fflush(stdout);
    return app.exec();
}
