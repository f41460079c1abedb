/*
 * Scales a byte count by 1024 up to GB and writes it with the default locale.
 */
#include "base/FormatSize.h"

#include <QCoreApplication>
#include <QLocale>

QString formatSize(qint64 bytes) {
    if (bytes < 1)
        //: No size known.
        return QCoreApplication::translate("FormatSize", "N/A");
    static const char16_t *units[] = {u"B", u"KB", u"MB", u"GB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    // Example: 1536 bytes divides once to 1.5 and shows as "1.5 KB". Below 1024, the exact integer
    // is shown with no decimals.
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    const QString number = unit == 0 ? locale.toString(bytes) : locale.toString(value, 'f', 1);
    return number + u' ' + QString::fromUtf16(units[unit]);
}
