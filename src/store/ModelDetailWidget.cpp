#include "ModelDetailWidget.h"

#include "TevkStoreDetailModel.h"

ModelDetailWidget::ModelDetailWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ModelDetailWidget"));
}

ModelDetailWidget::~ModelDetailWidget()
{
    delete m_model;
}

void ModelDetailWidget::displayModel(TevkStore::DetailModel* model, bool)
{
    if (model != m_model)
        delete m_model;
    m_model = model;
}

void ModelDetailWidget::setCommitTotal(int total)
{
    m_commitTotal = total;
}

void ModelDetailWidget::displayComment(QList<TevkStore::Comment*>) {}

void ModelDetailWidget::addFavorite(bool) {}
