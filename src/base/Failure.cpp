#include "base/Failure.h"

Failure::Failure(QString message, QString kind)
    : m_message(std::move(message))
    , m_kind(std::move(kind))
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
