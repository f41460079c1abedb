#include "base/WholeFile.h"

#include <QFileInfo>
#include <QSaveFile>

QString writeWholeFile(const QString &path, const QByteArray &content,
                       std::optional<QFileDevice::Permissions> permissions) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const auto abandon = [&file](const QString &reason) {
        file.cancelWriting();
        return reason;
    };
    if (permissions && !file.setPermissions(*permissions))
        return abandon(file.errorString());
    // A write that runs out of room stops short without an error; only the next write tells
    // why. QSaveFile also buffers, so a full disk may first show at the flush. Every step is
    // checked before the commit, which would otherwise rename a short file over the old one.
    qint64 written = 0;
    while (written < content.size()) {
        const qint64 step = file.write(content.constData() + written, content.size() - written);
        if (step <= 0)
            break;
        written += step;
    }
    if (written != content.size() || !file.flush() || file.error() != QFileDevice::NoError)
        return abandon(file.error() != QFileDevice::NoError
                           ? file.errorString()
                           : QStringLiteral("the file could not be written whole"));
    if (!file.commit())
        return file.errorString();
    return {};
}

QString freeFilePath(const QString &folder, const QString &fileName) {
    const QFileInfo name(fileName);
    const QString stem = name.completeBaseName();
    const QString suffix = name.suffix().isEmpty() ? QString() : u'.' + name.suffix();
    QString candidate = folder + u'/' + fileName;
    for (int number = 2; QFileInfo(candidate).exists() || QFileInfo(candidate).isSymLink();
         ++number)
        candidate =
            folder + u'/' + stem + QStringLiteral(" (") + QString::number(number) + u')' + suffix;
    return candidate;
}
