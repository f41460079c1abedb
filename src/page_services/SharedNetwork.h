#pragma once

class QNetworkAccessManager;

// The application's one network access manager for plain HTTP requests of the pages (thumbnail
// images and the like). Made on first use on the GUI thread and kept until the application ends.
QNetworkAccessManager *sharedNetworkAccess();
