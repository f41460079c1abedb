#pragma once

#include <QString>

#include <exception>
#include <string>

// A failure that carries one message. Its text form is "<kind>: <message>"; the app's own
// failures use the kind "Exception", failures of outside facilities name their own kind
// (for example "FileSystemException" or "ProcessException").
class Failure : public std::exception {
public:
    explicit Failure(QString message, QString kind = QStringLiteral("Exception"));

    const QString &message() const { return m_message; }
    const QString &kind() const { return m_kind; }
    // Whether the text already says in plain words what failed, so that it is shown to the
    // user as it is rather than read as a site's answer: the engine installer's own failures and
    // failures of the file system.
    bool isPlain() const { return m_plain || m_kind == QStringLiteral("FileSystemException"); }
    Failure &plain() {
        m_plain = true;
        return *this;
    }
    QString text() const { return m_kind + QStringLiteral(": ") + m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    QString m_kind;
    bool m_plain = false;
    std::string m_utf8;
};

// Text form of whatever was thrown: a Failure's text, a standard exception's what(), or a
// generic text for anything else.
QString errorText(const std::exception_ptr &error);
// Whether what was thrown is a Failure whose text is shown as it is.
bool isPlainFailure(const std::exception_ptr &error);
