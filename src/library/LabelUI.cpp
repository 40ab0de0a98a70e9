/*
 * Builds one label that fills its cell and stretches any pixmap given through setImg() over it;
 * until then the label shows its placeholder text.
 */
#include "LabelUI.h"

#include <QHBoxLayout>
#include <QLabel>

LabelUI::LabelUI(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(tr("Form"));
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName("horizontalLayout");
    layout->setSpacing(0);
    layout->setContentsMargins(9, 9, 9, 9);
    m_pLabel = new QLabel(tr("TextLabel"), this);
    m_pLabel->setObjectName("m_pLabel");
    m_pLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The picture takes the label's exact size, so its aspect ratio is not kept.
    m_pLabel->setScaledContents(true);
    m_pLabel->setAlignment(Qt::AlignCenter);
    m_pLabel->setWordWrap(true);
    layout->addWidget(m_pLabel);
}

void LabelUI::setImg(const QPixmap& pixmap)
{
    m_pLabel->setPixmap(pixmap);
}
