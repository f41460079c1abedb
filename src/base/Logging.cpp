#include "base/Logging.h"

// Only warnings and above are on by default, and the app reports these failures as info.
Q_LOGGING_CATEGORY(lcEngine, "vidlark.engine", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDownloads, "vidlark.downloads", QtWarningMsg)
Q_LOGGING_CATEGORY(lcCloud, "vidlark.cloud", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSiteLogin, "vidlark.sitelogin", QtWarningMsg)
Q_LOGGING_CATEGORY(lcWindow, "vidlark.window", QtWarningMsg)
