#pragma once

#include "TevkSupportParam.h"

#include <QMetaObject>
#include <QVector>
#include <QWidget>

class QUrl;
class Ui_EditSupportUI;

// The panel of editing supports by hand: the edit mode (Normal or Advanced) that decides what the
// mouse does in the 3D view, the sizes that new and selected supports take, the secondary-support
// switch, Remove All and Apply. It writes TevkSupportParam and sends a live signal on every size
// change and an end signal when a field's editing finishes; the container forwards them to the
// support manager, which resizes the selected supports. Nothing is stored. GUI thread only.
class TevkEditSupportUI : public QWidget, public TevkSupportParam::TevkSupportParamDelegate
{
    Q_OBJECT
public:
    explicit TevkEditSupportUI(QWidget* parent = nullptr);
    ~TevkEditSupportUI() override;

    void supportParamValueChanged() override { updateUIParam(); }

    // Where the help button leads.
    static QUrl helpUrl();

signals:
    void sig_ChangeEditMode(QString mode);
    void sig_EditFinished();
    void sig_removeAllSupport();
    void sig_editedParam();
    void sig_supportShowStateChanged();
    void sig_startEditTouchPoint();
    void sig_touchPointSupportChanging(float radiusMm);
    void sig_endEditTouchPoint();
    void sig_startEditSupportHeadLength();
    void sig_supportHeadLengthChanging(float lengthMm);
    void sig_endEditSupportHeadLength();
    void sig_startEditSupportBodyRadius();
    void sig_supportBodyRadiusChanging(float radiusMm);
    void sig_endEditSupportBodyRadius();
    void sig_editTouchHeadRate(float oldRate, float newRate);
    void sig_editCustomerGenetateChange();

public slots:
    // Shows the sizes of TevkSupportParam; a size a field clamps is written back as shown.
    void updateUIParam();
    void on_m_Diameter_valueChanged(double x);
    void on_m_TouchPointSize_valueChanged(double x);
    void on_m_HeadLength_valueChanged(double x);
    void on_m_Diameter_editingFinished();
    void on_m_TouchPointSize_editingFinished();
    void on_m_HeadLength_editingFinished();
    void on_m_pBtnApplyEditSupport_clicked();
    void on_m_pBtnDeleteAllSupports_clicked();
    void disconnectSigSlot();
    void connectSigSlot();
    void on_m_pCBLittleSupport_clicked(bool checked);
    void on_m_mode_currentIndexChanged(QString text);
    void on_settingInfo_clicked();

protected:
    void mousePressEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}
    void mouseMoveEvent(QMouseEvent*) override {}

private:
    void initUI();

    Ui_EditSupportUI* ui = nullptr;
    QVector<QMetaObject::Connection> fieldConnections;
    bool byNameConnected = true;
};
