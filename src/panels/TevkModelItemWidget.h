#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QListWidgetItem;

// One row of the model list: a visibility box and the model's name.
class TevkModelItemWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TevkModelItemWidget(QWidget* parent = nullptr);

    void setItemContent(QString text, QListWidgetItem* item);
    // Through the box's own signal, so a listener hears it.
    void setItemChecked(bool checked);
    // Sets the box without reporting: the program follows the scene here.
    void ChangeState(int state);
    bool getIsChecked() const;
    QString getText() const;
    void setItemSelected();
    void setItemNotSelected();

signals:
    void rightButtonPress();
    void StateChanged(QListWidgetItem* item, int state);

public slots:
    void procStateChanged(int state);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* messageText = nullptr;
    QCheckBox* checkBox = nullptr;
    QListWidgetItem* item = nullptr; // not owned
};
