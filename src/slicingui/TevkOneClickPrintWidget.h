#pragma once

#include <QFrame>

class QComboBox;
class QPushButton;
class TevkSliceConfigureModel;

// The One Click Print panel: a resin and a layer thickness, then arrange, support, slice and
// print in one go. Cancel stops the arrangement; the workspace says when the print has ended.
class TevkOneClickPrintWidget : public QFrame
{
    Q_OBJECT
public:
    TevkOneClickPrintWidget(QWidget* parent, TevkSliceConfigureModel* model);
    ~TevkOneClickPrintWidget() override;

    void setOnePrintDone(bool done);
    bool isRunning() const { return m_running; }

signals:
    void OkBtnClicked(int resinType, double thickness);
    void changeResinType(int resinType);
    void CancelLayout();

private:
    void fillThicknesses();

    TevkSliceConfigureModel* m_model = nullptr; // not owned
    QComboBox* m_resin = nullptr;
    QComboBox* m_thickness = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_running = false;
};
