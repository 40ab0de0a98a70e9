/*
 * Builds a cell of right-aligned text beside a 25 by 25 icon and fills both from one table indexed
 * by the review level. The constructor makes the labels first and sets the level last, because
 * setting it writes into them.
 */
#include "UploadModelStateUI.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

UploadModelStateUI::UploadModelStateUI(TevkStore::UploadModel::ModelLevel level, QWidget* parent) : QWidget(parent)
{
    resize(52, 25);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(3);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pStateText = new QLabel(this);
    m_pStateText->setObjectName(QStringLiteral("m_pStateText"));
    m_pStateText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_pStateText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pStateText->setLayoutDirection(Qt::LeftToRight);
    m_pLabelStatePic = new QLabel(this);
    m_pLabelStatePic->setObjectName(QStringLiteral("m_pLabelStatePic"));
    m_pLabelStatePic->setFixedSize(25, 25);
    m_pLabelStatePic->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addStretch();
    layout->addWidget(m_pStateText);
    layout->addWidget(m_pLabelStatePic);
    layout->addStretch();
    setModelType(level);
}

QString UploadModelStateUI::text() const
{
    return m_pStateText->text();
}

void UploadModelStateUI::setModelType(TevkStore::UploadModel::ModelLevel level)
{
    struct State
    {
        const char* text;
        const char* picture;
    };
    // The position in this table is the level's number: 0 gives "Passed", 4 "Revision Needed". The
    // literals are only marked for translation here; tr() looks them up at each call.
    static const State kStates[] = {
        {QT_TR_NOOP("Passed"), ":/img/image/passed_review.png"},
        {QT_TR_NOOP("Reject"), ":/img/image/not_passed.png"},
        {QT_TR_NOOP("Waiting For Review"), ":/img/image/not_review.png"},
        {QT_TR_NOOP("Under Review"), ":/img/image/in_reviewing.png"},
        {QT_TR_NOOP("Revision Needed"), ":/img/image/wait_change.png"},
    };
    const int index = int(level);
    // Checked before anything is written, so a new cell given such a level stays without text and
    // icon.
    if (index < 0 || index > 4)
        return;
    m_pStateText->setText(tr(kStates[index].text));
    m_picture = QString::fromLatin1(kStates[index].picture);
    m_pLabelStatePic->setPixmap(QPixmap(m_picture));
}
