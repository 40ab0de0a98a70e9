#pragma once

#include <QMap>
#include <QObject>

class QPushButton;

// Makes a set of checkable buttons mutually exclusive while still allowing none of them to be on.
class TevkButtonGroup : public QObject
{
    Q_OBJECT
public:
    explicit TevkButtonGroup(QObject* parent = nullptr);

    // A button already in the group keeps its id.
    void addButton(QPushButton* button, int id);
    void removeButton(QPushButton* button);
    void setId(QPushButton* button, int id);

signals:
    void buttonToggled(int id, bool checked);

public slots:
    // A member was clicked: when it turned on, every other member is switched off (each reported
    // with its state after that), then the clicked one is reported.
    void onOneButtonClicked(bool checked);

private:
    struct Member
    {
        int id = 0;
        QMetaObject::Connection clicked;
        QMetaObject::Connection destroyed;
    };
    QMap<QPushButton*, Member> m_buttons;
};
