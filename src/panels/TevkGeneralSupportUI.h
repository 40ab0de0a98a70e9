#pragma once

#include "TevkSupportParam.h"

#include <QMetaObject>
#include <QVector>
#include <QWidget>

class Ui_GeneralSupportUI;

// The support tool's first panel: the settings of automatic generation, the lift height of the
// selected models and Generate, Remove and Edit. Every edit goes at once into TevkSupportParam;
// the ten generation settings live in the user settings group "Supports", read when the panel is
// built and written on each Generate. The panel calls no manager: the container turns its signals
// into calls. GUI thread only; millimetres and degrees.
class TevkGeneralSupportUI : public QWidget, public TevkSupportParam::TevkSupportParamDelegate
{
    Q_OBJECT
public:
    explicit TevkGeneralSupportUI(QWidget* parent = nullptr);
    ~TevkGeneralSupportUI() override;

    // Shows h (clamped by the field) without sending it back, coloured by h.
    void setModelHeight(const float& h);
    // Generate, Remove and Lift Height follow the selection; Edit and the settings do not.
    void changeEnable(bool enabled);
    void changeAdvancedItemsVisiable(bool visible);
    void initUI();
    void connectSigSlot();
    void disconnectSigSlot();
    // Every value is read as a number within its field's bounds; a missing one is written with
    // its default first, one that is not a number takes the default.
    static void readOrInitParasFromReg();
    static void saveParas2Reg();

    void supportParamValueChanged() override { updateUIParam(); }

signals:
    void sig_startEditSupport();
    void sig_removeAllSupport();
    void sig_editedParam();
    void sig_startGenerateSupport();
    void sig_modelHeightChanged(float heightMm);
    void sig_advencedChecked(bool shown);

public slots:
    // Shows TevkSupportParam; a value a field cannot show is written back as shown, so that
    // generation uses what the panel shows.
    void updateUIParam();
    void on_m_pBtnEditSupport_clicked();
    void on_m_Space_valueChanged(double x);
    void on_m_TouchPointSize_valueChanged(double x);
    void on_m_HeadLength_valueChanged(double x);
    void on_m_Diamete_valueChanged(double x);
    void on_m_BaseThickness_valueChanged(double x);
    void on_m_ModelHeight_valueChanged(double x);
    void on_m_pBtnGenerateSupport_clicked();
    void on_m_TitleAngle_valueChanged(double x);
    void on_m_SupportStyle_currentIndexChanged(QString text);
    void on_m_pBtnDeleteAllSupport_clicked();
    void onm_HeadType_currentIndexChanged(QString text);
    void on_m_pCBInternalSupport_clicked(bool checked);
    void on_m_SupportShape_currentIndexChanged(QString text);
    void on_m_connection_clicked(bool checked);
    void on_m_BaseType_currentTextChanged(QString text);
    void on_pushButton_advanced_clicked(bool checked);
    void on_m_ModelHeight_editingFinished() {}

protected:
    // Presses, moves and releases on the background stop here, never reaching the view below.
    void mousePressEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}
    void mouseMoveEvent(QMouseEvent*) override {}

private:
    void colourModelHeight(double h);

    Ui_GeneralSupportUI* ui = nullptr;
    QVector<QMetaObject::Connection> fieldConnections; // the ten fields' value changes while connected
    bool byNameConnected = true;                       // the form's own connections, until first cut
    double shownModelHeight = 0.0;                     // mm; last shown or sent
};
