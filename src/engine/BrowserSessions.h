#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Browser whose signed-in session the engine may borrow; none means no browser cookies.
using BrowserChoice = std::optional<QString>;

QList<BrowserChoice> browserSessions();
QStringList cookieArgs(const BrowserChoice &choice);
bool isAccessError(const QString &text);
