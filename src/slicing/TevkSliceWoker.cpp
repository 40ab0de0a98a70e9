#include "TevkSliceWoker.h"

TevkSliceWoker::TevkSliceWoker(QObject* parent) : QObject(parent) {}
