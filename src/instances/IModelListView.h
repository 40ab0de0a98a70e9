#pragma once

#include <QString>
#include <QVector>

class TevkModelInstance;

// The list of models on the plate as the instance manager keeps it up to date: a row per
// instance, its selection and its enabled state. The model list panel implements it and the
// workspace installs it, so the manager names no widget.
class IModelListView
{
public:
    virtual ~IModelListView() = default;

    virtual void addModelItem(QString name, TevkModelInstance* instance) = 0;
    virtual void deleteModelItem(QString name, TevkModelInstance* instance) = 0;
    virtual void setSelectStateModelItem(TevkModelInstance* instance, bool selected) = 0;
    // state: 0 enabled, 2 disabled while a task reads the plate
    virtual void changeItemsWidgetState(QVector<TevkModelInstance*> instances, int state) = 0;
};
