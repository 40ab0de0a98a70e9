#pragma once

#include "TevkFontProperty.h"
#include "TevkFrameWidget.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

// The floating 3D text panel: font type, thickness, depth, size, italic, bold and the content.
// Every completed change is announced as a TevkFontProperty; slider moves only when the slider
// is released. Nothing is announced while the content is empty.
class TevkFontWidget : public TevkFrameWidget
{
    Q_OBJECT
public:
    explicit TevkFontWidget(QWidget* parent = nullptr);
    ~TevkFontWidget() override;

    void initWidget();
    void initConnect();
    void initDefaultParas();
    // Both value labels from the sliders, without the unit.
    void setSliderLabelValue();
    int getType() override { return 6; }

    TevkFontProperty currentProperty() const { return m_property; }

signals:
    void changeFontProperty(TevkFontProperty fontProperty);
    void changeOperationMode(bool deleteMode);

public slots:
    void captureString();
    void onDepthValueChanged(int value);
    void onThicknessValueChanged(int value);
    void onSizeValueChanged(double value);
    void onItalicBoxChecked(bool checked);
    void onBoldBoxChecked(bool checked);
    void onDepthSliderReleased();
    void onThicknessSliderReleased();
    void onDelModeBtnClicked(bool checked);
    void onChangeFontType(QString fonttype);
    void sendFontProperty();

private:
    QLabel* m_contentLabel = nullptr;
    QLabel* m_fontTypeLabel = nullptr;
    QLabel* m_sizeLabel = nullptr;
    QLabel* m_thicknessLabel = nullptr;
    QLabel* m_depthLabel = nullptr;
    QLineEdit* m_contentEdit = nullptr;
    QComboBox* m_fontTypeBox = nullptr;
    QDoubleSpinBox* m_sizeBox = nullptr;
    QSlider* m_thicknessSlider = nullptr;
    QSlider* m_depthSlider = nullptr;
    QPushButton* m_delModeBtn = nullptr;
    QCheckBox* m_italicBox = nullptr;
    QCheckBox* m_boldBox = nullptr;
    QLabel* m_thicknessValue = nullptr;
    QLabel* m_depthValue = nullptr;
    TevkFontProperty m_property;
    QString m_fontType;
    bool m_italic = false;
    bool m_bold = false;
};
