#pragma once

#include "TevkTestScreens.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace SlicingUiTestHelper {
using TevkTestScreens::applyTheme;
using TevkTestScreens::saveScreenshot;

// Answers every message box with its first button while alive and keeps what each box said as
// "title|text".
class MessageLog
{
public:
    MessageLog();
    ~MessageLog();
    QStringList messages() const;
    // The text of the only box shown; empty when none or several were shown.
    QString only() const;
    void clear();
};
} // namespace SlicingUiTestHelper
