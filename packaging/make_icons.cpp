// Build-time helper: makes the installed application icons from the one icon in the assets.
//   make_icons <source.png> <output folder> <icon name> <size>...
// writes <output folder>/hicolor/<size>x<size>/apps/<icon name>.png for every size, for Linux
// desktops, and <output folder>/<icon name>.icns, the macOS bundle icon.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QtEndian>

#include <cstdio>

namespace {

// The source drawn centred on a transparent square, so that an oblong icon keeps its shape.
QImage squared(const QImage &source) {
    const int side = std::max(source.width(), source.height());
    QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.drawImage((side - source.width()) / 2, (side - source.height()) / 2, source);
    return square;
}

QByteArray png(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void appendBigEndian(QByteArray &bytes, quint32 value) {
    char raw[4];
    qToBigEndian(value, raw);
    bytes.append(raw, 4);
}

// An .icns file is "icns" and its total length, then entries of a type, their length with the
// 8-byte entry header, and PNG data. Each type stands for one pixel size (and a Retina variant
// of a smaller point size, which uses the same pixels).
QByteArray icns(const QMap<int, QByteArray> &pngBySize) {
    static const QList<std::pair<const char *, int>> types = {
        {"icp4", 16},  {"icp5", 32}, {"icp6", 64}, {"ic07", 128},
        {"ic08", 256}, {"ic11", 32}, {"ic12", 64}, {"ic13", 256},
    };
    QByteArray entries;
    for (const auto &[type, size] : types) {
        if (!pngBySize.contains(size))
            continue;
        const QByteArray &data = pngBySize[size];
        entries.append(type, 4);
        appendBigEndian(entries, quint32(8 + data.size()));
        entries.append(data);
    }
    QByteArray file("icns", 4);
    appendBigEndian(file, quint32(8 + entries.size()));
    return file + entries;
}

bool write(const QString &path, const QByteArray &data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc < 5) {
        std::fputs("usage: make_icons <source.png> <output folder> <icon name> <size>...\n",
                   stderr);
        return 2;
    }
    const QImage source(QString::fromLocal8Bit(argv[1]));
    if (source.isNull()) {
        std::fprintf(stderr, "make_icons: cannot read %s\n", argv[1]);
        return 1;
    }
    const QImage master = squared(source.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    const QDir output(QString::fromLocal8Bit(argv[2]));
    const QString name = QString::fromLocal8Bit(argv[3]);

    QMap<int, QByteArray> pngBySize;
    for (int i = 4; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0) {
            std::fprintf(stderr, "make_icons: bad size %s\n", argv[i]);
            return 2;
        }
        const QByteArray data =
            png(master.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        pngBySize.insert(size, data);
        const QString folder = QStringLiteral("hicolor/%1x%1/apps/").arg(size);
        if (!write(output.filePath(folder + name + QStringLiteral(".png")), data))
            return 1;
    }
    return write(output.filePath(name + QStringLiteral(".icns")), icns(pngBySize)) ? 0 : 1;
}
