/*
 * Lays out the button in code and turns its click into sig_startPrint with the fixed kind 1.
 */
#include "ButtonUI.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

ButtonUI::ButtonUI(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(tr("Form"));
    resize(121, 64);
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName("verticalLayout");
    auto* row = new QHBoxLayout;
    row->setObjectName("horizontalLayout");
    m_pBtnPrint = new QPushButton(this);
    m_pBtnPrint->setObjectName("m_pBtnPrint");
    m_pBtnPrint->setFixedSize(63, 32);
    m_pBtnPrint->setToolTip(tr("Print"));
    QFont font = m_pBtnPrint->font();
    font.setFamily("Calibri");
    m_pBtnPrint->setFont(font);
    row->addStretch();
    row->addWidget(m_pBtnPrint);
    row->addStretch();
    outer->addLayout(row);
    // The slot's on_ name wires nothing by itself, since connectSlotsByName is not called here.
    // Adding that call beside this connect would emit the signal twice per click.
    connect(m_pBtnPrint, &QPushButton::clicked, this, &ButtonUI::on_m_pBtnPrint_clicked);
}

void ButtonUI::setBtnText(const QString& text)
{
    m_pBtnPrint->setText(text);
}

void ButtonUI::on_m_pBtnPrint_clicked()
{
    emit sig_startPrint(1);
}
