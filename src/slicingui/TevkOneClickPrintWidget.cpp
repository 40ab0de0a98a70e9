/*
 * Offers a resin list and a thickness list and turns a button press into one OkBtnClicked signal.
 * The resin list is filled from the model, filtered by printer type, and later follows the model's
 * added, removed and modified signals. Whenever the current resin changes, refillThicknesses loads
 * the thicknesses that belong to it. The button's state is worked out in updateButton from the two
 * lists and m_running, which setOnePrintDone sets and clears.
 */
#include "TevkOneClickPrintWidget.h"

#include "TevkPrinterTypeMgr.h"
#include "TevkSliceConfigureModel.h"
#include "ui_TevkOneClickPrintWidget.h"

TevkOneClickPrintWidget::TevkOneClickPrintWidget(QWidget* parent, TevkSliceConfigureModel* model)
    : TevkFrameWidget(parent), ui(new Ui::TevkOnePrintWid), m_model(model)
{
    // The form has to exist before the connections and the registration below, since their
    // handlers use its widgets.
    initWidget();
    if (m_model) {
        connect(m_model, &TevkSliceConfigureModel::resinSettingAdded, this,
                &TevkOneClickPrintWidget::onResinSettingAdded);
        connect(m_model, &TevkSliceConfigureModel::resinSettingRemoved, this,
                &TevkOneClickPrintWidget::onResinSettingRemoved);
        connect(m_model, &TevkSliceConfigureModel::resinSettingModified, this,
                &TevkOneClickPrintWidget::onResinSettingModified);
    }
    TevkPrinterTypeMgr::getInstance()->registerUpdater(this);
}

TevkOneClickPrintWidget::~TevkOneClickPrintWidget()
{
    // Unregistered before the form is deleted, as updateType would otherwise reach deleted combo
    // boxes.
    TevkPrinterTypeMgr::getInstance()->unRegisterUpdater(this);
    delete ui;
}

void TevkOneClickPrintWidget::initWidget()
{
    ui->setupUi(this);
    resize(224, 142);
    connect(ui->pushButton_OK, &QPushButton::clicked, this, &TevkOneClickPrintWidget::on_m_BtnOK_clicked);
    // The activated signal comes from the user's choice and not from changes made in code, so
    // those paths call refillThicknesses themselves.
    connect(ui->comboBox_ResinType, QOverload<int>::of(&QComboBox::activated), this,
            &TevkOneClickPrintWidget::on_ResinType_Changed);
    // A typed or refilled thickness decides at once whether the button may start a run.
    connect(ui->comboBox_Thickness, &QComboBox::currentTextChanged, this, &TevkOneClickPrintWidget::updateButton);
    connect(ui->comboBox_ResinType, &QComboBox::currentTextChanged, this, &TevkOneClickPrintWidget::updateButton);
    resetResinType(QString());
    hide();
}

void TevkOneClickPrintWidget::resetResinType(const QString& type)
{
    ui->comboBox_ResinType->clear();
    const QString printerType = type.isEmpty() ? TevkPrinterTypeMgr::getInstance()->getPrinterType() : type;
    const bool imageJob = TevkPrinterTypeMgr::isSeriesTORVUC(printerType);
    if (m_model) {
        for (const auto& resin : m_model->getResinNamePairList()) {
            // For an image job printer a resin with an id below 1000 is listed if it is bound to
            // "C"; ids from 1000 up are listed whatever their binding.
            if (imageJob && resin.second < 1000 &&
                m_model->getResinSetting(resin.second).bindPrinter != QLatin1String("C"))
                continue;
            ui->comboBox_ResinType->addItem(resin.first, resin.second);
        }
    }
    refillThicknesses();
}

void TevkOneClickPrintWidget::refillThicknesses()
{
    // An empty resin list has no current data, which reads as id 0.
    const int id = ui->comboBox_ResinType->currentData().toInt();
    ui->comboBox_Thickness->clear();
    if (m_model)
        ui->comboBox_Thickness->addItems(m_model->getThicknessList(id));
    // The match is on text, so "0.1" is found and "0.10" is not; without a match the selection
    // made by the refill stays.
    const int preferred = ui->comboBox_Thickness->findText(m_defaultThickness, Qt::MatchExactly);
    if (preferred >= 0)
        ui->comboBox_Thickness->setCurrentIndex(preferred);
    updateButton();
}

void TevkOneClickPrintWidget::on_ResinType_Changed(int index)
{
    emit changeResinType(ui->comboBox_ResinType->itemData(index).toInt());
    refillThicknesses();
}

void TevkOneClickPrintWidget::onResinSettingAdded(int resinId)
{
    if (!m_model)
        return;
    // Read before the insertion, because adding to an empty list makes the new resin current.
    const QVariant before = ui->comboBox_ResinType->currentData();
    ui->comboBox_ResinType->addItem(m_model->getResinSetting(resinId).name, resinId);
    followCurrentResin(before);
}

void TevkOneClickPrintWidget::onResinSettingRemoved(int resinId)
{
    for (int i = ui->comboBox_ResinType->count() - 1; i >= 0; --i) {
        if (ui->comboBox_ResinType->itemData(i).toInt() == resinId) {
            const QVariant before = ui->comboBox_ResinType->currentData();
            ui->comboBox_ResinType->removeItem(i);
            followCurrentResin(before);
            break;
        }
    }
    // Covers a resin that was not in the list, for instance one filtered out by printer type.
    updateButton();
}

void TevkOneClickPrintWidget::followCurrentResin(const QVariant& before)
{
    // The list chose another resin by itself (the current one removed, the first one added):
    // its thicknesses replace those of the resin before, so a run never pairs the two.
    if (ui->comboBox_ResinType->currentData() != before)
        refillThicknesses();
    else
        updateButton();
}

void TevkOneClickPrintWidget::onResinSettingModified(int resinId)
{
    if (!m_model)
        return;
    for (int i = ui->comboBox_ResinType->count() - 1; i >= 0; --i) {
        if (ui->comboBox_ResinType->itemData(i).toInt() == resinId) {
            // Renaming in place keeps the row, its id and the selection.
            ui->comboBox_ResinType->setItemText(i, m_model->getResinSetting(resinId).name);
            break;
        }
    }
}

void TevkOneClickPrintWidget::updateButton()
{
    bool positive = false;
    const double thickness = ui->comboBox_Thickness->currentText().toDouble(&positive);
    positive = positive && thickness > 0.0;
    ui->pushButton_OK->setEnabled(!m_running && ui->comboBox_ResinType->count() > 0 && positive);
}

void TevkOneClickPrintWidget::setOnePrintDone(bool done)
{
    m_running = !done;
    ui->pushButton_OK->setText(tr("Quick Print"));
    updateButton();
}

void TevkOneClickPrintWidget::on_m_BtnOK_clicked()
{
    // The method is public and can be called without a click, so it checks the button's state
    // itself.
    if (ui->pushButton_OK->text() != tr("Quick Print") || !ui->pushButton_OK->isEnabled())
        return;
    // Marked as running before the emit, so that a receiver which ends the run at once is not
    // overwritten afterwards.
    setOnePrintDone(false);
    emit OkBtnClicked(ui->comboBox_ResinType->currentData().toInt(), ui->comboBox_Thickness->currentText().toDouble());
}

QString TevkOneClickPrintWidget::getUserSetResintype() const
{
    return ui->comboBox_ResinType->currentText();
}

QString TevkOneClickPrintWidget::getUserSetThickness() const
{
    return ui->comboBox_Thickness->currentText();
}

void TevkOneClickPrintWidget::updateType(const QString& type)
{
    resetResinType(type);
}

void TevkOneClickPrintWidget::onHaveModel()
{
    // Enables the panel as a whole; a button that updateButton disabled stays disabled.
    setEnabled(true);
}

void TevkOneClickPrintWidget::onNotHaveModel()
{
    setEnabled(false);
}
