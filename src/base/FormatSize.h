#pragma once

#include <QString>

// A byte count for people: "N/A" below one byte, else a number with B, KB, MB or GB ("1.5 KB"),
// written the way the default locale writes numbers ("1,5 KB" in German), without digit groups.
QString formatSize(qint64 bytes);
