#pragma once

#include <QList>
#include <QSharedPointer>

class TevkGroup;
class TevkSupportInstance;

// Shared handles of an instance's supports, passed between the loader, the instance manager and
// the support manager without pulling in the node classes.
using spTevkGroup = QSharedPointer<TevkGroup>;
using spSupportInstanceList = QSharedPointer<QList<QSharedPointer<TevkSupportInstance>>>;
