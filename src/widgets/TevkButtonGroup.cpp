#include "TevkButtonGroup.h"

#include <QPushButton>

TevkButtonGroup::TevkButtonGroup(QObject* parent) : QObject(parent) {}

void TevkButtonGroup::addButton(QPushButton* button, int id)
{
    if (!button || m_buttons.contains(button))
        return;
    m_buttons.insert(button, id);
    connect(button, &QPushButton::clicked, this, &TevkButtonGroup::onOneButtonClicked);
}

void TevkButtonGroup::removeButton(QPushButton* button)
{
    if (!m_buttons.contains(button))
        return;
    m_buttons.remove(button);
    disconnect(button, &QPushButton::clicked, this, &TevkButtonGroup::onOneButtonClicked);
}

void TevkButtonGroup::setId(QPushButton* button, int id)
{
    auto it = m_buttons.find(button);
    if (it != m_buttons.end())
        it.value() = id;
}

void TevkButtonGroup::onOneButtonClicked(bool checked)
{
    QPushButton* clicked = qobject_cast<QPushButton*>(sender());
    if (checked) {
        for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
            if (it.key() == clicked)
                continue;
            it.key()->setChecked(false);
            emit buttonToggled(it.value(), it.key()->isChecked());
        }
    }
    emit buttonToggled(m_buttons.value(clicked, 0), checked);
}
