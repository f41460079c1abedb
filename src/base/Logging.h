#pragma once

#include <QLoggingCategory>

// Categories for failures the app deliberately carries on after (a background engine update,
// the cloud start, an export of site sign-ins). They write nothing unless enabled, e.g.
// QT_LOGGING_RULES="vidlark.*=true"; the user never sees them.
Q_DECLARE_LOGGING_CATEGORY(lcEngine)
Q_DECLARE_LOGGING_CATEGORY(lcDownloads)
Q_DECLARE_LOGGING_CATEGORY(lcCloud)
Q_DECLARE_LOGGING_CATEGORY(lcSiteLogin)
Q_DECLARE_LOGGING_CATEGORY(lcWindow)
