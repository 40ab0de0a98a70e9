#include "TevkStateSet.h"

void TevkStateSet::changeUniform(const QSharedPointer<TevkStateSet>&) {}
