/*
 * Builds a list row from a check box and a label, and turns a change of the box into a signal that
 * carries the row's list item. A change runs from the box through procStateChanged to
 * StateChanged; ChangeState cuts that path while it sets the box. setItemContent has to come
 * before the first reported change, because until then the item sent is null. Selection is only a
 * look here, swapped by style sheet.
 */
#include "TevkModelItemWidget.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>

namespace {
const char* const kSelectedStyle = "background-color:rgba(0, 163, 224,100);border-top:0px solid rgb(189,189,189);"
                                   "border-right:0px solid rgb(189,189,189);border-bottom:1px solid rgb(189,189,189);"
                                   "border-left:0px solid rgb(189,189,189);";
const char* const kNotSelectedStyle = "background-color:rgb(255, 255, 255);border-top:0px solid rgb(189,189,189);"
                                      "border-right:0px solid rgb(189,189,189);border-bottom:1px solid "
                                      "rgb(189,189,189);border-left:0px solid rgb(189,189,189);";
} // namespace

TevkModelItemWidget::TevkModelItemWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TevkCheckBoxItem"));
    resize(253, 30);
    setStyleSheet(
        QStringLiteral("border-top:0px solid rgb(189,189,189);\nborder-right:0px solid rgb(189,189,189);\n"
                       "border-bottom:1px solid rgb(189,189,189);\nborder-left:0px solid rgb(189,189,189);\n"));
    auto* layout = new QGridLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(3, 0, 0, 0);
    checkBox = new QCheckBox(this);
    checkBox->setObjectName(QStringLiteral("checkBox"));
    checkBox->setFixedSize(18, 26);
    checkBox->setStyleSheet(
        QStringLiteral("QCheckBox::indicator:unchecked\n{\n  image: url(:/image/modelListHide.png);\n}\n"
                       "QCheckBox::indicator:checked\n{\n  image: url(:/image/modelListShow.png);\n}"));
    messageText = new QLabel(this);
    messageText->setObjectName(QStringLiteral("message_text"));
    messageText->setMinimumSize(0, 26);
    messageText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(checkBox, 0, 0);
    layout->addWidget(messageText, 0, 1);
    connect(checkBox, &QCheckBox::stateChanged, this, &TevkModelItemWidget::procStateChanged);
}

void TevkModelItemWidget::setItemContent(QString text, QListWidgetItem* listItem)
{
    messageText->setText(text);
    item = listItem;
}

void TevkModelItemWidget::setItemChecked(bool checked)
{
    checkBox->setChecked(checked);
}

// Cuts the box's connection, sets the box and connects again, so procStateChanged does not run. An
// early return added in between would leave later clicks unreported. Any state but 0 ticks the
// box, so 1 and 2 count alike.
void TevkModelItemWidget::ChangeState(int state)
{
    disconnect(checkBox, &QCheckBox::stateChanged, this, &TevkModelItemWidget::procStateChanged);
    checkBox->setChecked(state != 0);
    connect(checkBox, &QCheckBox::stateChanged, this, &TevkModelItemWidget::procStateChanged);
}

bool TevkModelItemWidget::getIsChecked() const
{
    return checkBox->isChecked();
}

QString TevkModelItemWidget::getText() const
{
    return messageText->text();
}

void TevkModelItemWidget::setItemSelected()
{
    // The new sheet replaces the row's previous one; the box keeps its indicator images because
    // they are in its own sheet.
    setStyleSheet(QString::fromLatin1(kSelectedStyle));
}

void TevkModelItemWidget::setItemNotSelected()
{
    setStyleSheet(QString::fromLatin1(kNotSelectedStyle));
}

void TevkModelItemWidget::procStateChanged(int state)
{
    emit StateChanged(item, state);
}

void TevkModelItemWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        emit rightButtonPress();
    // The base handler leaves the event unaccepted, so the press goes on to the parent after this
    // returns. A directly connected listener of rightButtonPress has therefore run before the list
    // handles the same press.
    QWidget::mousePressEvent(event);
}
