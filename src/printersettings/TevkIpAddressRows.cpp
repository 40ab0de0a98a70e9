/*
 * Builds the address rows in a caller's grid and checks what was typed into them. addTo has to run
 * before the fields are read, cleared or checked, since it fills the pointer arrays that those
 * methods use without a null test. The widgets are made as children of the given parent and this
 * object holds bare pointers, so it must not be used once they are gone.
 */
#include "TevkIpAddressRows.h"

#include "TevkIpSettings.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

int TevkIpAddressRows::addTo(QGridLayout* grid, int row, QWidget* parent)
{
    // The macro only marks the captions for translation; the lookup happens in the loop below, and
    // both must name the same context or the captions stay untranslated.
    static const char* const kCaptions[kFieldCount] = {
        QT_TRANSLATE_NOOP("TevkIpAddressRows", "  IP address:"),
        QT_TRANSLATE_NOOP("TevkIpAddressRows", "  Subnet mask:"),
        QT_TRANSLATE_NOOP("TevkIpAddressRows", "  Default Gateway:"),
        QT_TRANSLATE_NOOP("TevkIpAddressRows", "  Preferred DNS Server:"),
        QT_TRANSLATE_NOOP("TevkIpAddressRows", "  Alternate DNS Server:")};
    static const char* const kFieldNames[kFieldCount] = {"m_pLineeditIP", "m_pLineeditMask", "m_pLineeditGate",
                                                         "m_pLineeditDNS", "m_pLineeditDNS_R"};
    static const char* const kTipNames[kTipCount] = {"m_pLabelIpTips", "m_pLabelMaskTips", "m_pLabelGateTips",
                                                     "m_pLabelDnsTips"};
    for (int i = 0; i < kFieldCount; ++i) {
        grid->addWidget(new QLabel(QCoreApplication::translate("TevkIpAddressRows", kCaptions[i]), parent), row, 0);
        m_fields[i] = new QLineEdit(parent);
        m_fields[i]->setObjectName(QLatin1String(kFieldNames[i]));
        // The field is also the validator's parent, so the validator is deleted with it.
        m_fields[i]->setValidator(TevkIpSettings::addressValidator(m_fields[i]));
        grid->addWidget(m_fields[i], row, 1);
        if (i < kTipCount) {
            m_tips[i] = new QLabel(QCoreApplication::translate("TevkIpAddressRows", "*Invalid"), parent);
            m_tips[i]->setObjectName(QLatin1String(kTipNames[i]));
            m_tips[i]->hide();
            grid->addWidget(m_tips[i], row, 2);
        }
        ++row;
    }
    // Starting at row 3, the five fields fill rows 3 to 7 and 8 is returned.
    return row;
}

QString TevkIpAddressRows::text(int index) const
{
    return m_fields[index]->text();
}

void TevkIpAddressRows::setFieldsEnabled(bool on)
{
    for (QLineEdit* field : m_fields)
        field->setEnabled(on);
}

void TevkIpAddressRows::clearFields()
{
    for (QLineEdit* field : m_fields)
        field->clear();
}

void TevkIpAddressRows::hideTips()
{
    for (QLabel* tip : m_tips)
        tip->hide();
}

// Goes on after the first bad field so that each gets its tip. It never hides one, so hideTips has
// to be called first or the tip of a corrected field stays on show.
bool TevkIpAddressRows::showInvalid() const
{
    bool allValid = true;
    for (int i = 0; i < kTipCount; ++i) {
        if (!TevkIpSettings::parses(m_fields[i]->text())) {
            m_tips[i]->show();
            allValid = false;
        }
    }
    return allValid;
}

// The gateway, field 2, is passed before the mask, field 1, unlike the order of the rows. Under a
// 24-bit mask, address and gateway may differ in their last part only.
bool TevkIpAddressRows::addressInSubnet() const
{
    return TevkIpSettings::inSubnet(text(0), text(2), text(1));
}
