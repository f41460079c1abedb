#pragma once

#include <QString>

// Turns a raw error or engine text into the text the user reads. Pure; empty in, empty out.
QString friendlyMessage(const QString &text);

// The text shown under the splash when start-up failed.
QString cleanStartupError(const QString &errorText);
