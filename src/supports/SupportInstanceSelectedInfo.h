#pragma once

#include "TevkSceneHandles.h"

#include <QMap>

class TevkModelInstance;

// The support selection before a click, and the one entry the click selects.
struct SupportInstanceSelectedInfo
{
    QMap<TevkModelInstance*, spSupportInstanceList> oldSelectedSupInfo;
    QMap<TevkModelInstance*, spSupportInstanceList> newSelectedSupInfo;
};
