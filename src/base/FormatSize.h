#pragma once

#include <QString>

// A byte count for people: "N/A" below one byte, else a number with B, KB, MB or GB ("1.5 KB").
QString formatSize(qint64 bytes);
