#include "base/FormatSize.h"

QString formatSize(qint64 bytes) {
    if (bytes < 1)
        return QStringLiteral("N/A");
    static const char16_t *units[] = {u"B", u"KB", u"MB", u"GB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    const QString number = unit == 0 ? QString::number(bytes) : QString::number(value, 'f', 1);
    return number + u' ' + QString::fromUtf16(units[unit]);
}
