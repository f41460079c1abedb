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
