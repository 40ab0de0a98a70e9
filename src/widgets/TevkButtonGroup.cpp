/*
 * Keeps one record per button, holding its id and two connections, and lets each member's clicked
 * signal drive the exclusion. A click that turns a button on switches the others off, while a
 * click that turns it off leaves the rest untouched, so none may be on. removeButton() cuts both
 * connections before it drops the record.
 */
#include "TevkButtonGroup.h"

#include <QPushButton>

TevkButtonGroup::TevkButtonGroup(QObject* parent) : QObject(parent) {}

void TevkButtonGroup::addButton(QPushButton* button, int id)
{
    if (!button || m_buttons.contains(button))
        return;
    Member member;
    member.id = id;
    member.clicked = connect(button, &QPushButton::clicked, this, &TevkButtonGroup::onOneButtonClicked);
    // A member destroyed before the group must not stay behind to be switched off later.
    member.destroyed = connect(button, &QObject::destroyed, this, [this, button] { m_buttons.remove(button); });
    m_buttons.insert(button, member);
}

void TevkButtonGroup::removeButton(QPushButton* button)
{
    auto it = m_buttons.find(button);
    if (it == m_buttons.end())
        return;
    disconnect(it->clicked);
    disconnect(it->destroyed);
    m_buttons.erase(it);
}

void TevkButtonGroup::setId(QPushButton* button, int id)
{
    auto it = m_buttons.find(button);
    if (it != m_buttons.end())
        it->id = id;
}

void TevkButtonGroup::onOneButtonClicked(bool checked)
{
    QPushButton* clicked = qobject_cast<QPushButton*>(sender());
    if (checked) {
        for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
            if (it.key() == clicked)
                continue;
            // setChecked() does not emit clicked, so this does not re-enter the slot.
            it.key()->setChecked(false);
            emit buttonToggled(it->id, it.key()->isChecked());
        }
    }
    const auto it = m_buttons.constFind(clicked);
    // A sender outside the group is reported with id 0.
    emit buttonToggled(it == m_buttons.cend() ? 0 : it->id, checked);
}
