#pragma once

#include "KeyframeContainer.h"
#include "TemplateKeyframe.h"

#include <QVector>

// The keys of one animated value, in the order appended; never sorted, so the producer appends
// them in ascending time.
template <typename T> class TemplateKeyframeContainer : public QVector<TemplateKeyframe<T>>, public KeyframeContainer
{
public:
    using KeyType = TemplateKeyframe<T>;

    TemplateKeyframeContainer() = default;
    unsigned int size() const override { return static_cast<unsigned int>(QVector<TemplateKeyframe<T>>::size()); }
};
