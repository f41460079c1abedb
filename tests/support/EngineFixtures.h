#pragma once

#include "TestSupport.h"
#include "download_manager/DownloadEngine.h"

#include <QDeadlineTimer>

// An engine that, when it goes, first lets every operation under way end (as the app does by
// releasing its engine only when idle).
class IdleEngine : public DownloadEngine {
public:
    ~IdleEngine() override {
        QDeadlineTimer deadline(60000);
        while (!isIdle() && !deadline.hasExpired())
            spinFor(10);
    }
};

// Short pauses for the download runner; the stall limit stays far above any pause of the fake
// engines, except where a test makes a stall on purpose.
inline EngineTimings quickTimings() {
    EngineTimings timings;
    timings.watchdogPeriod = std::chrono::milliseconds(100);
    timings.stallLimit = std::chrono::milliseconds(60000);
    timings.removalDelay = std::chrono::milliseconds(300);
    timings.passPauseUnit = std::chrono::milliseconds(20);
    return timings;
}
