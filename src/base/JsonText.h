#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// Reading JSON values of uncertain type as text, the way values are shown to the user.
namespace JsonText {

// A string as itself, a number in its shortest form (30, 29.97), true/false, arrays and
// objects as compact JSON; null and undefined as "null".
QString text(const QJsonValue &value);
// As text(), but none for an absent key or a JSON null.
std::optional<QString> optionalText(const QJsonValue &value);
// A JSON number as a whole number (towards zero); none when it is not finite or does not fit
// in 64 bits.
std::optional<qint64> wholeNumber(double value);

} // namespace JsonText
