/*
 * Passes the button's click on as sig_commit, which carries no row or id, so a receiver has to
 * know which cell it connected to.
 */
#include "CommitWidget.h"

#include <QHBoxLayout>
#include <QPushButton>

CommitWidget::CommitWidget(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(2);
    // Replaces three margins and keeps the bottom one the layout already has.
    layout->setContentsMargins(2, 9, 2, layout->contentsMargins().bottom());
    m_pLibraryBtnCommit = new QPushButton(tr("Comment"), this);
    m_pLibraryBtnCommit->setObjectName("m_pLibraryBtnCommit");
    m_pLibraryBtnCommit->setMinimumWidth(85);
    layout->addStretch();
    layout->addWidget(m_pLibraryBtnCommit);
    layout->addStretch();
    connect(m_pLibraryBtnCommit, &QPushButton::clicked, this, &CommitWidget::on_m_pLibraryBtnCommit_clicked);
}

void CommitWidget::on_m_pLibraryBtnCommit_clicked()
{
    emit sig_commit();
}
