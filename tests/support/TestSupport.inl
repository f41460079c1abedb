#pragma once

#include "base/Failure.h"

template <typename Task> QString failureOf(Task task, int timeoutMs) {
    try {
        await(std::move(task), timeoutMs);
    } catch (const std::runtime_error &timeout) {
        if (QString::fromUtf8(timeout.what()).contains(QStringLiteral("did not finish")))
            throw;
        return errorText(std::current_exception());
    } catch (...) {
        return errorText(std::current_exception());
    }
    return {};
}
