/*
 * Writes new centres and radii into a visited head, then walks below it, where reaching a data
 * node triggers the building of a replacement mesh. The visited mesh itself is left alone; the
 * result waits in m_newData for the caller.
 */
#include "TevkHeadChangedVistor.h"

#include "TevkDirector.h"
#include "TevkSupportData.h"
#include "TevkSupportHead.h"
#include "TevkSupportHeadBuilder.h"

TevkHeadChangedVistor::TevkHeadChangedVistor(QVector3D startCenter, QVector3D endCenter, float startRadius,
                                             float endRadius)
    : TevkNodeVistor(TRAVERSE_ALL_CHILDREN), m_startCenter(startCenter), m_endCenter(endCenter),
      m_startRadius(startRadius), m_endRadius(endRadius)
{
}

TevkHeadChangedVistor::~TevkHeadChangedVistor() = default;

void TevkHeadChangedVistor::apply(TevkSupportHead& head)
{
    m_head = &head;
    head.setStartCenter(m_startCenter);
    head.setEndCenter(m_endCenter);
    head.setStartRadius(m_startRadius);
    head.setEndRadius(m_endRadius);
    // A hidden head still needs its new mesh: show it for the walk to its mesh node.
    const TevkSupportInstance::SupportShowState saved = head.showState();
    head.setShowState(TevkSupportInstance::Shown);
    traverse(head);
    // Put back after the walk so that the head's visibility ends as it began.
    head.setShowState(saved);
}

void TevkHeadChangedVistor::apply(TevkSupportData&)
{
    // Each data node visited starts a fresh mesh, so with several the last one built is kept.
    m_newData = QSharedPointer<TevkSupportData>::create();
    TevkSupportHeadBuilder builder;
    builder.setUpCenter(m_startCenter);
    builder.setDownCenter(m_endCenter);
    builder.setUpRadius(m_startRadius);
    builder.setDownRadius(m_endRadius);
    builder.setSupportData(m_newData);
    m_newData = TevkDirector(&builder).StartMakeSupport(TevkSupportParam::Plus);
}
