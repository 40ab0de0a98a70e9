/*
 * Forwards the parent to TevkWidget; getType() is left to derived panels.
 */
#include "TevkFrameWidget.h"

TevkFrameWidget::TevkFrameWidget(QWidget* parent) : TevkWidget(parent) {}
