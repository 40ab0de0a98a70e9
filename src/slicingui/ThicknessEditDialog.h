#pragma once

#include "TevkFramedSettingsDialog.h"

#include <QVector>

#include <memory>

class Ui_ThicknessEditDialog;

// "Layer Thickness Parameters": one layer thickness of a user resin with its two recommended
// exposures. Checks the thickness for form, range and uniqueness; stores nothing itself.
class ThicknessEditDialog : public TevkFramedSettingsDialog
{
    Q_OBJECT
public:
    explicit ThicknessEditDialog(QWidget* parent = nullptr);
    ~ThicknessEditDialog() override;

    // Shown with exactly three decimals.
    void setThickness(double thickness);
    void setExposure(double exposure);
    void setFirstThreeExposure(double exposure);
    // Thicknesses (mm) the entered one may not equal.
    void setExistedThickness(const QVector<double>& thicknesses);

    double getThickness() const;
    double getExposure() const;
    double getFirstThreeExposure() const;

    bool isThicknessEmpty() const;
    // 0.01 to 0.5 mm written "0.xxx", at most three decimals, a third decimal of 0 or 5.
    bool isThicknessValid() const;
    bool isThicknessUnique() const;

    // The whole-text form of a thickness, shared with the field's validator.
    static QString thicknessPattern();

private slots:
    void on_ok_clicked();
    void on_cancel_clicked();

private:
    std::unique_ptr<Ui_ThicknessEditDialog> m_ui;
    QVector<double> m_existedThickness;
};
