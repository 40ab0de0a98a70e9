#pragma once

// The printer link's fuzz targets: no log output at fuzzing speed.

#include <QtGlobal>

namespace FuzzQuiet {

inline void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

inline int silence()
{
    qInstallMessageHandler(dropMessage);
    return 0;
}

} // namespace FuzzQuiet
