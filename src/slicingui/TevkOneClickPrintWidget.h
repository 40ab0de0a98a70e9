#pragma once

#include "TevkFrameWidget.h"
#include "TevkPrinterTypeUpdater.h"
#include "TevkUIDelegate.h"

#include <QString>
#include <QVariant>

class TevkSliceConfigureModel;
namespace Ui {
class TevkOnePrintWid;
}

// The One Click Print panel: a resin and a layer thickness, then the workspace arranges,
// supports, slices and prints in one run. The button stays disabled from a press until the
// workspace reports the run's end, and while the two choices cannot make a job.
class TevkOneClickPrintWidget : public TevkFrameWidget, public TevkPrinterTypeUpdater, public TevkUIDelegate
{
    Q_OBJECT
public:
    TevkOneClickPrintWidget(QWidget* parent, TevkSliceConfigureModel* model);
    ~TevkOneClickPrintWidget() override;

    void initWidget();
    // An empty type means the current printer type.
    void resetResinType(const QString& type);
    void setOnePrintDone(bool done);
    QString getUserSetResintype() const;
    QString getUserSetThickness() const;
    bool isRunning() const { return m_running; }

    int getType() override { return 0; }
    void updateType(const QString& type) override;

    void onHaveModel() override;
    void onNotHaveModel() override;
    void onSelectedModel(const NotifySelectModelArgs&) override {}
    void onDeselectedModel() override {}

    // Connected by pointer, not by name: the form's by-name connection would look for objects
    // called "m_BtnOK" and "ResinType" and warn about each.
    void on_m_BtnOK_clicked();
    void onResinSettingAdded(int resinId);
    void onResinSettingRemoved(int resinId);
    void onResinSettingModified(int resinId);
    void on_ResinType_Changed(int index);

signals:
    void OkBtnClicked(int resinId, double thicknessMm);
    // Declared for the workspace's cancel of the arrangement; the panel has no cancel yet.
    void CancelLayout();
    void changeResinType(int resinId);

private:
    void refillThicknesses();
    void followCurrentResin(const QVariant& before);
    void updateButton();

    Ui::TevkOnePrintWid* ui = nullptr;
    TevkSliceConfigureModel* m_model = nullptr; // not owned
    QString m_defaultThickness = QStringLiteral("0.1");
    bool m_running = false; // from a press until the workspace reports the run's end
};
