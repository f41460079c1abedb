#pragma once

#include <QString>

// What the user chose to download for a link. Every job keeps the options it was started
// with, so that a retry runs with the same choices.
struct DownloadOptions {
    // The engine's format selector; its fallbacks follow from it (fallbackSelectors).
    QString selector;
    bool audioOnly = false;

    bool operator==(const DownloadOptions &) const = default;
};
