#include "convertButtonWidget.h"

#include "LibraryUI.h"
#include "TevkMessageBox.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSlc2Slice.h"
#include "convertFileParamWidget.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

convertButtonWidget::convertButtonWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("convertButtonWidget"));
    resize(164, 64);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pBtnConvert = new QPushButton(this);
    m_pBtnConvert->setObjectName(QStringLiteral("m_pBtnConvert"));
    m_pBtnConvert->setFixedSize(63, 32);
    m_pBtnConvert->setToolTip(tr("Convert"));
    m_pBtnConvert->setStyleSheet(
        QStringLiteral("QPushButton{border-image: url(:/img/image/convertprogress_startEnable.png);}"
                       "QPushButton:disabled{border-image: url(:/img/image/convertprogress_startDisenable.png);}"));
    m_pProgressbarConvert = new QProgressBar(this);
    m_pProgressbarConvert->setObjectName(QStringLiteral("m_pProgressbarConvert"));
    m_pProgressbarConvert->setFixedSize(63, 32);
    m_pProgressbarConvert->setRange(0, 100);
    m_pProgressbarConvert->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_pBtnConvert, 0, Qt::AlignCenter);
    layout->addWidget(m_pProgressbarConvert, 0, Qt::AlignCenter);

    m_returnTimer = new QTimer(this);
    m_returnTimer->setSingleShot(true);
    m_returnTimer->setInterval(kReturnDelayMs);
    connect(m_returnTimer, &QTimer::timeout, this, &convertButtonWidget::selectStartConvertPage);
    selectStartConvertPage();

    connect(m_pBtnConvert, &QPushButton::clicked, this, &convertButtonWidget::startConvertBtn_pushdown);
}

convertFileParamWidget* convertButtonWidget::settings()
{
    if (!m_settings) {
        m_settings = new convertFileParamWidget(this);
        m_settings->hide();
        connect(m_settings, &convertFileParamWidget::sig_ConvertParam, this, &convertButtonWidget::recieveConvertParam);
    }
    return m_settings;
}

QString convertButtonWidget::jobBasePath(const QString& folder, const QString& slcFile, const QString& printerType)
{
    const QString name = QFileInfo(slcFile).fileName().section(QLatin1Char('.'), 0, 0);
    return folder + QLatin1Char('/') + name + QLatin1Char('_') + printerType;
}

QString convertButtonWidget::jobExtension(const QString& printerType)
{
    return TevkPrinterTypeMgr::isSeriesTORVUC(printerType) ? QStringLiteral(".kcode") : QStringLiteral(".kstl");
}

void convertButtonWidget::selectStartConvertPage()
{
    m_pProgressbarConvert->hide();
    m_pBtnConvert->show();
}

void convertButtonWidget::selectConvertProgressPage()
{
    m_pProgressbarConvert->setValue(0);
    m_pProgressbarConvert->show();
    m_pBtnConvert->hide();
}

bool convertButtonWidget::isOnStartPage() const
{
    return !m_pBtnConvert->isHidden();
}

void convertButtonWidget::startConvertBtn_pushdown()
{
    settings()->show();
    m_settings->raise();
}

void convertButtonWidget::recieveConvertParam(QString desName, QString resinType, int resinTypeId)
{
    // One conversion per row at a time.
    if (!isOnStartPage())
        return;
    if (m_settings)
        m_settings->hide();
    const QString type = TevkPrinterTypeMgr::getInstance()->getPrinterType();
    const QString base = jobBasePath(desName, m_inputFileName, type);
    const QString job = base + jobExtension(type);
    if (QFileInfo::exists(job) &&
        TevkMessageBox::choise(LibraryUI::boxParent(), LibraryUI::boxPosition(), tr("Confirm"),
                               tr("%1 already exists. Do you want to replace it?").arg(QFileInfo(job).fileName()),
                               tr("Yes"), tr("Cancel")) != 1)
        return;
    m_warningTitle.clear();
    m_warningText.clear();
    selectConvertProgressPage();
    auto* converter = new TevkSlc2Slice(m_inputFileName, base, resinType, resinTypeId);
    connect(converter, &TevkSlc2Slice::fileConvertProgress, this, &convertButtonWidget::reciveConvertProgress);
    connect(converter, &TevkSlc2Slice::fileOpenFail, this, &convertButtonWidget::recieveConvertOpenFail);
    connect(converter, &TevkSlc2Slice::fileWriteFail, this, &convertButtonWidget::recieveConvertWriteFail);
    connect(converter, &TevkSlc2Slice::warning, this, [this](const QString& title, const QString& text) {
        m_warningTitle = title;
        m_warningText = text;
    });
    converter->start();
}

void convertButtonWidget::reciveConvertProgress(int percent)
{
    m_pProgressbarConvert->setValue(qBound(0, percent, 100));
    if (percent >= 100 && !m_returnTimer->isActive())
        m_returnTimer->start();
}

void convertButtonWidget::recieveConvertOpenFail()
{
    failed();
}

void convertButtonWidget::recieveConvertWriteFail()
{
    failed();
}

void convertButtonWidget::failed()
{
    m_returnTimer->stop();
    selectStartConvertPage();
    if (!m_warningText.isEmpty())
        TevkMessageBox::warning(LibraryUI::boxParent(), LibraryUI::boxPosition(), m_warningTitle, m_warningText,
                                tr("OK"));
    else
        TevkMessageBox::warning(LibraryUI::boxParent(), LibraryUI::boxPosition(), tr("Warning"),
                                tr("%1 could not be converted.").arg(QFileInfo(m_inputFileName).fileName()), tr("OK"));
    m_warningTitle.clear();
    m_warningText.clear();
}
