#pragma once

#include <QString>

// Variables of the image job's command templates; the job writers replace each by the layer's
// value in its text form.
namespace TevkGcodePlaceholders {
inline const QString LAYER_NR = QStringLiteral("$LayerNr");
inline const QString THICKNESS = QStringLiteral("$Thickness");
inline const QString EXPOSURE_TIME = QStringLiteral("$ExposureTime");
inline const QString COOLDOWN_TIME = QStringLiteral("$CooldownTime");
inline const QString LIFT_SPEED = QStringLiteral("$LiftSpeed");
inline const QString LIFT_HEIGHT = QStringLiteral("$LiftHeight");
inline const QString LED_POWER = QStringLiteral("$LedPower");
inline const QString SLICE_Z = QStringLiteral("$SliceZ");
} // namespace TevkGcodePlaceholders
