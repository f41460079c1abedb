#pragma once

#include <QString>

#include <exception>
#include <string>

// What failed: the app's own rule (Exception) or an outside facility.
enum class FailureKind {
    Exception,                // the app's own failures
    State,                    // an operation used before its object is ready
    FileSystem,               // reading, writing, renaming or creating files and folders
    Client,                   // an HTTP request that got no answer
    Format,                   // text that is not what it should be (JSON, UTF-8)
    Type,                     // a value of the wrong JSON type
    Process,                  // a child process that cannot be started
    MissingPlatformDirectory, // a standard folder the platform does not name
};

// The name a kind has in a failure's text: "Exception", "StateError", "FileSystemException",
// "ClientException", "FormatException", "TypeError", "ProcessException" or
// "MissingPlatformDirectoryException".
QString failureKindName(FailureKind kind);

// A failure that carries one message. Its text form is "<kind name>: <message>".
class Failure : public std::exception {
public:
    explicit Failure(QString message, FailureKind kind = FailureKind::Exception);

    const QString &message() const { return m_message; }
    FailureKind kind() const { return m_kind; }
    // Whether the text already says in plain words what failed, so that it is shown to the
    // user as it is rather than read as a site's answer: the engine installer's own failures and
    // failures of the file system.
    bool isPlain() const { return m_plain || m_kind == FailureKind::FileSystem; }
    Failure &plain() {
        m_plain = true;
        return *this;
    }
    QString text() const { return failureKindName(m_kind) + QStringLiteral(": ") + m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    FailureKind m_kind;
    bool m_plain = false;
    std::string m_utf8;
};

// Text form of whatever was thrown: a Failure's text, a standard exception's what(), or a
// generic text for anything else.
QString errorText(const std::exception_ptr &error);
// Whether what was thrown is a Failure whose text is shown as it is.
bool isPlainFailure(const std::exception_ptr &error);
