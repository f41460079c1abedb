/*
 * Turns JSON values of any type into display text, and turns JSON numbers into 64-bit integers
 * when they fit.
 */
#include "base/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

namespace JsonText {

QString text(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers under 9e15 in magnitude print with no decimal point or exponent, so 30.0
        // gives "30". Below 2^53 every such double is an exact integer, so the cast loses nothing.
        if (std::trunc(number) == number && std::abs(number) < 9.0e15)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}

std::optional<QString> optionalText(const QJsonValue &value) {
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    return text(value);
}

} // namespace JsonText

std::optional<qint64> JsonText::wholeNumber(double value) {
    // 2^63 is exactly representable; every double below it in magnitude converts safely.
    constexpr double limit = 9223372036854775808.0;
    // NaN and infinities fail isfinite. A value of 2^63 or more would overflow the cast, while
    // -2^63 itself fits. The cast truncates, so -2.7 gives -2.
    if (!std::isfinite(value) || value >= limit || value < -limit)
        return std::nullopt;
    return static_cast<qint64>(value);
}
