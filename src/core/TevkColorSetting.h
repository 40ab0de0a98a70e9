#pragma once

#include <QColor>

// Colours of models and supports in the 3D scene, by state. Some share a value on purpose and
// stay separate so that one state's colour can change without the others.
namespace TevkColorSetting {
inline const QColor UNSELECTED_COLOR = QColor(163, 163, 164, 255);
inline const QColor SELECTED_COLOR = QColor(71, 140, 187, 255);
inline const QColor EDIT_SUPPORT_MODE_COLOR = QColor(76, 76, 76, 255);
inline const QColor HOVERED_COLOR = QColor(71, 140, 187, 255);
inline const QColor SUPPORT_GENERAL_UNSELECT_COLOR = QColor(79, 79, 79, 255);
inline const QColor SUPPORT_GENERAL_SELECTED_COLOR = QColor(54, 99, 130, 255);
inline const QColor SUPPORT_MODE_EDIT_UNSELECT_COLOR = QColor(0, 178, 0, 255);
inline const QColor SUPPORT_MODE_EDIT_SELECTED_COLOR = QColor(0, 255, 255, 255);
inline const QColor SUPPORT_MODE_EDIT_HOVERED_COLOR = QColor(255, 128, 128, 255);
inline const QColor SUPPORT_SLICE_MODE_COLOR = QColor(71, 140, 187, 255);
} // namespace TevkColorSetting
