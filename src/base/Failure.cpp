/*
 * Gives failure kinds their text names, builds each Failure's UTF-8 what() text once, and turns
 * any exception_ptr back into text, or into a plainness test, by rethrowing it.
 */
#include "base/Failure.h"

QString failureKindName(FailureKind kind) {
    switch (kind) {
    case FailureKind::Exception:
        // Exception uses the name returned after the switch, which also covers any value outside
        // the enumerators.
        break;
    case FailureKind::State:
        return QStringLiteral("StateError");
    case FailureKind::FileSystem:
        return QStringLiteral("FileSystemException");
    case FailureKind::Client:
        return QStringLiteral("ClientException");
    case FailureKind::Format:
        return QStringLiteral("FormatException");
    case FailureKind::Type:
        return QStringLiteral("TypeError");
    case FailureKind::Process:
        return QStringLiteral("ProcessException");
    case FailureKind::MissingPlatformDirectory:
        return QStringLiteral("MissingPlatformDirectoryException");
    }
    return QStringLiteral("Exception");
}

// m_utf8 is declared after m_message and m_kind, so text() sees both when m_utf8 is built; what()
// returns a pointer into it.
Failure::Failure(QString message, FailureKind kind)
    : m_message(std::move(message))
    , m_kind(kind)
    , m_utf8(text().toStdString()) {}

QString errorText(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const Failure &failure) {
        return failure.text();
    } catch (const std::exception &other) {
        return QStringLiteral("Exception: ") + QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("Exception: unknown error");
    }
}

bool isPlainFailure(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const Failure &failure) {
        return failure.isPlain();
    } catch (...) {
        return false;
    }
}
