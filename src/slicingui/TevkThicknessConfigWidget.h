#pragma once

#include "SliceInfo.h"

#include <QFrame>
#include <QString>

class QComboBox;
class QLabel;
class TevkSliceConfigureModel;
class TevkSlicePreferenceModel;

// The print parameters of one height range beside the layer slider: the range above the handle
// (upper) or below it. This form offers the resin and the layer thickness; the further parameters
// of the range keep the values the slider holds.
class TevkThicknessConfigWidget : public QFrame
{
    Q_OBJECT
public:
    TevkThicknessConfigWidget(QWidget* parent, TevkSliceConfigureModel* model, bool upper);
    ~TevkThicknessConfigWidget() override;

    void setPreferenceModel(TevkSlicePreferenceModel* model) { m_preferences = model; }
    void initViewStatusByPrinterType();
    // Takes the resin and the thickness over when both are known and answers an empty string;
    // otherwise answers what is wrong and keeps its values.
    QString isValid(const QString& resinType, const QString& thickness);

    bool isUpper() const { return m_upper; }
    SliceInfo currentInfo() const { return m_info; }

signals:
    void widgetChanged();
    void sizeChanged();
    void advanceTriggered();
    void resinTypeChanged(int resinType);
    void updateParameterinMemory(SliceInfo info);
    void execPreferenceDialog();
    void sendCurrentSliceInfo(SliceInfo info);
    void initFrinkByPrinterType(SliceInfo info);

public slots:
    void slotExtension();
    void onChangeViewParameter(SliceInfo info, bool enabled);

private:
    void fillResins();
    void fillThicknesses(int resinId);
    void onResinChosen(int index);
    void onThicknessChosen(int index);

    TevkSliceConfigureModel* m_model = nullptr;        // not owned
    TevkSlicePreferenceModel* m_preferences = nullptr; // not owned
    bool m_upper = true;
    bool m_filling = false; // the combos are being refilled: their signals are not the user's
    SliceInfo m_info;
    QComboBox* m_resin = nullptr;
    QComboBox* m_thickness = nullptr;
};
