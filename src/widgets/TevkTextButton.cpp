/*
 * Passes the parent on to QPushButton and adds no behaviour.
 */
#include "TevkTextButton.h"

TevkTextButton::TevkTextButton(QWidget* parent) : QPushButton(parent) {}
