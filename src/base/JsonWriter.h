#pragma once

#include <QByteArray>
#include <QString>

// A minimal ordered JSON writer: keys come out in the order they are written, strings are
// escaped only where JSON requires it, everything else is written as UTF-8.
class JsonWriter {
public:
    JsonWriter &beginObject();
    JsonWriter &endObject();
    JsonWriter &beginArray();
    JsonWriter &endArray();
    JsonWriter &key(QStringView name);
    JsonWriter &string(QStringView text);
    JsonWriter &number(qint64 value);
    JsonWriter &number(double value);
    JsonWriter &null();
    JsonWriter &raw(const QByteArray &json);

    QByteArray take() { return std::move(m_out); }

private:
    void separate();
    QByteArray m_out;
    bool m_needComma = false;
};
