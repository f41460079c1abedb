/*
 * Appends JSON tokens to one byte buffer, with m_needComma telling whether the next key or value
 * needs a separating comma first. Each value and closing bracket sets the flag, and each opening
 * bracket and key clears it. Calls must therefore come in JSON order: a key before each object
 * member, and each begin matched by its end. Nothing checks the structure, and take() moves the
 * buffer out.
 */
#include "base/JsonWriter.h"

#include <QLocale>

#include <cmath>

void JsonWriter::separate() {
    if (m_needComma)
        m_out.append(',');
}

JsonWriter &JsonWriter::beginObject() {
    separate();
    m_out.append('{');
    m_needComma = false;
    return *this;
}

JsonWriter &JsonWriter::endObject() {
    m_out.append('}');
    m_needComma = true;
    return *this;
}

JsonWriter &JsonWriter::beginArray() {
    separate();
    m_out.append('[');
    m_needComma = false;
    return *this;
}

JsonWriter &JsonWriter::endArray() {
    m_out.append(']');
    m_needComma = true;
    return *this;
}

JsonWriter &JsonWriter::key(QStringView name) {
    string(name);
    m_out.append(':');
    // key() writes its name through string(), which sets the flag, so it is cleared again here:
    // the value after the colon takes no comma.
    m_needComma = false;
    return *this;
}

JsonWriter &JsonWriter::string(QStringView text) {
    separate();
    m_out.append('"');
    const QByteArray utf8 = text.toUtf8();
    // The bytes of multi-byte UTF-8 characters are 0x80 and above and fall through to the default
    // case, where they are copied as they are.
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            m_out.append("\\\"");
            break;
        case '\\':
            m_out.append("\\\\");
            break;
        case '\b':
            m_out.append("\\b");
            break;
        case '\f':
            m_out.append("\\f");
            break;
        case '\n':
            m_out.append("\\n");
            break;
        case '\r':
            m_out.append("\\r");
            break;
        case '\t':
            m_out.append("\\t");
            break;
        default:
            if (byte < 0x20) {
                static const char hex[] = "0123456789abcdef";
                m_out.append("\\u00");
                m_out.append(hex[byte >> 4]);
                m_out.append(hex[byte & 0xF]);
            } else {
                m_out.append(c);
            }
        }
    }
    m_out.append('"');
    m_needComma = true;
    return *this;
}

JsonWriter &JsonWriter::number(qint64 value) {
    separate();
    m_out.append(QByteArray::number(value));
    m_needComma = true;
    return *this;
}

JsonWriter &JsonWriter::number(double value) {
    separate();
    // JSON has no NaN or infinity, so those are written as null.
    if (!std::isfinite(value))
        m_out.append("null");
    else
        m_out.append(QByteArray::number(value, 'g', QLocale::FloatingPointShortest));
    m_needComma = true;
    return *this;
}

JsonWriter &JsonWriter::null() {
    separate();
    m_out.append("null");
    m_needComma = true;
    return *this;
}

JsonWriter &JsonWriter::raw(const QByteArray &json) {
    // json is appended as it is, so it must already be one complete JSON value.
    separate();
    m_out.append(json);
    m_needComma = true;
    return *this;
}
