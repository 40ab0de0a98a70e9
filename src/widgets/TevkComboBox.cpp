/*
 * Replaces the combo box's text field with one that has a picture label laid out inside it. The
 * two unit methods differ only in the picture and share buildTextField(). That reads the validator
 * when it runs, so setRegExpValidator() must come first if typing is to be allowed.
 */
#include "TevkComboBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegExpValidator>
#include <QStyledItemDelegate>

TevkComboBox::TevkComboBox(QWidget* parent) : QComboBox(parent)
{
    setItemDelegate(new QStyledItemDelegate(this));
}

TevkComboBox::~TevkComboBox() = default;

void TevkComboBox::setRegExpValidator(QRegExpValidator* validator)
{
    m_validator = validator;
}

void TevkComboBox::mmlabelshow()
{
    buildTextField(QStringLiteral(":/image/unit_mm"));
}

void TevkComboBox::secondlabelshow()
{
    buildTextField(QStringLiteral(":/image/unit_sec"));
}

void TevkComboBox::buildTextField(const QString& unitPicture)
{
    auto* field = new QLineEdit(this);
    if (m_validator) {
        setEditable(true);
        field->setValidator(m_validator);
    } else {
        field->setReadOnly(true);
    }
    // Created without a parent; setLayout() below makes the field its parent, so the label is
    // deleted with it.
    m_unitLabel = new QLabel;
    m_unitLabel->setPixmap(QPixmap(unitPicture));
    m_unitLabel->setStyleSheet(QStringLiteral("border:0px"));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    row->addWidget(m_unitLabel, 0, Qt::AlignRight);
    field->setLayout(row);
    // The combo box takes the field and discards the one it had, with the old label inside.
    setLineEdit(field);
}
