#pragma once
#include <QString>

// Every file written into `dir` reaches the disk.
bool syncFolder(const QString& dir);
