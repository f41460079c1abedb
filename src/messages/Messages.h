#pragma once

#include <QString>

// Turns a raw error or engine text into the text the user reads. Pure; empty in, empty out.
QString friendlyMessage(const QString &text);

// Whether the text's plain words ask the user to sign in to the site (its access was refused
// or needs an account).
bool suggestsSignIn(const QString &text);

// A failed download's headline in plain words, shown above its raw error: the failure table's
// text when one of its rows matches, else a short line for an HTTP status or a network failure,
// else the engine's first error line without its prefixes.
QString failureHeadline(const QString &error);

// The text shown under the splash when start-up failed.
QString cleanStartupError(const QString &errorText);
