/*
 * Runs the conversion of an SLC file and shows it in the row's cell. The settings window sends
 * folder and resin to the control, which asks before replacing a job, then starts a converter
 * thread and a Conversion that receives its signals. The Conversion passes progress and failure on
 * to the controls attached to it. A table shared by the process maps each file path to its running
 * Conversion; it keeps a file from being converted twice at a time and lets a rebuilt row find its
 * run.
 */
#include "convertButtonWidget.h"

#include "LibraryUI.h"
#include "TevkMessageBox.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSlc2Slice.h"
#include "convertFileParamWidget.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {
// One conversion while it runs. It outlives the control that started it: a relist of the folder
// replaces the table's controls, and the new control of the same file takes over its progress.
// Its end is reported whether or not a control shows it.
class Conversion : public QObject
{
public:
    explicit Conversion(QString file) : m_file(std::move(file)) {}

    // Keyed by the file path as given to the control. A path without an entry and a run already
    // deleted both read as null, so callers need one test for the two.
    static QHash<QString, QPointer<Conversion>>& running()
    {
        static QHash<QString, QPointer<Conversion>> all;
        return all;
    }

    // The page is switched first because that sets the bar to 0; the other way round, a control
    // joining at 40 percent would show 0 until the next report. Joining at 100 starts the
    // control's own return delay.
    void attach(convertButtonWidget* view)
    {
        m_views << view;
        view->selectConvertProgressPage();
        view->reciveConvertProgress(m_percent);
    }

    // The percent is kept for controls that attach later. Controls disposed of meanwhile have
    // become null in the list and are skipped.
    void progress(int percent)
    {
        m_percent = percent;
        for (const auto& view : qAsConst(m_views))
            if (view)
                view->reciveConvertProgress(percent);
    }

    // Only stored here; it reaches the user if the run then fails.
    void warning(const QString& title, const QString& text)
    {
        m_warningTitle = title;
        m_warningText = text;
    }

    // The file is released before the box opens, since the box waits in its own loop and the user
    // may start the same file again meanwhile.
    void failed()
    {
        ended();
        for (const auto& view : qAsConst(m_views))
            if (view)
                view->recieveConvertOpenFail();
        // Copies: the run may be gone by the time the box closes.
        const QString title = m_warningText.isEmpty() ? convertButtonWidget::tr("Warning") : m_warningTitle;
        const QString text =
            m_warningText.isEmpty()
                ? convertButtonWidget::tr("%1 could not be converted.").arg(QFileInfo(m_file).fileName())
                : m_warningText;
        TevkMessageBox::warning(LibraryUI::boxParent(), QPoint(), title, text, convertButtonWidget::tr("OK"));
    }

    // The file is free for another conversion from here on.
    void ended()
    {
        // After a failure this is called a second time when the thread finishes. By then a newer
        // run may hold the file's entry, and the comparison keeps the old run from removing it.
        if (running().value(m_file) == this)
            running().remove(m_file);
    }

private:
    QString m_file;
    int m_percent = 0;
    QList<QPointer<convertButtonWidget>> m_views;
    // What the converter said before failing, shown instead of the general message.
    QString m_warningTitle;
    QString m_warningText;
};
} // namespace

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

void convertButtonWidget::setInputFileName(const QString& path)
{
    m_inputFileName = path;
    if (Conversion* run = Conversion::running().value(path))
        run->attach(this);
}

bool convertButtonWidget::isConverting(const QString& path)
{
    return !Conversion::running().value(path).isNull();
}

QString convertButtonWidget::jobBasePath(const QString& folder, const QString& slcFile, const QString& printerType)
{
    // With folder "/out", file "/in/part.v2.slc" and type "X" the result is "/out/part_X". Files
    // that differ only after the first dot therefore share one job path.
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
    // Asks for the button's own hidden flag, not its visibility, so the answer holds even while
    // the table or the window is not on screen.
    return !m_pBtnConvert->isHidden();
}

void convertButtonWidget::startConvertBtn_pushdown()
{
    // The call to settings() must come first: it creates the window that m_settings points to in
    // the next step.
    settings()->show();
    m_settings->raise();
}

void convertButtonWidget::recieveConvertParam(QString desName, QString resinType, int resinTypeId)
{
    // One conversion per file at a time: two would write the same job.
    if (!isOnStartPage() || isConverting(m_inputFileName))
        return;
    if (m_settings)
        m_settings->hide();
    const QString type = TevkPrinterTypeMgr::getInstance()->getPrinterType();
    const QString base = jobBasePath(desName, m_inputFileName, type);
    // The full name serves the question about an existing job; the converter is given the base
    // without extension.
    const QString job = base + jobExtension(type);
    const QPointer<convertButtonWidget> self(this);
    // The question is asked only if the job exists, and an answer other than 1 leaves the old job
    // untouched.
    if (QFileInfo::exists(job) &&
        TevkMessageBox::choise(LibraryUI::boxParent(), QPoint(), tr("Confirm"),
                               tr("%1 already exists. Do you want to replace it?").arg(QFileInfo(job).fileName()),
                               tr("Yes"), tr("Cancel")) != 1)
        return;
    // The question above waited in its own loop: a change of the folder may have relisted it and
    // disposed of this control, or another control may have started this file.
    if (!self || isConverting(m_inputFileName))
        return;
    auto* run = new Conversion(m_inputFileName);
    Conversion::running().insert(m_inputFileName, run);
    run->attach(this);
    auto* converter = new TevkSlc2Slice(m_inputFileName, base, resinType, resinTypeId);
    // The run is the context object of these connections, so the lambdas execute in its thread
    // rather than the converter's, and they are dropped once the run is deleted.
    connect(converter, &TevkSlc2Slice::fileConvertProgress, run, [run](int percent) { run->progress(percent); });
    connect(converter, &TevkSlc2Slice::fileOpenFail, run, [run] { run->failed(); });
    connect(converter, &TevkSlc2Slice::fileWriteFail, run, [run] { run->failed(); });
    connect(converter, &TevkSlc2Slice::warning, run,
            [run](const QString& title, const QString& text) { run->warning(title, text); });
    // Queued behind the converter's last report, so the run has shown its end before it goes.
    connect(converter, &QThread::finished, run, [run] {
        run->ended();
        run->deleteLater();
    });
    converter->start();
}

void convertButtonWidget::reciveConvertProgress(int percent)
{
    // The bar is clamped to 0..100 while the test below uses the raw value. Repeated reports of
    // 100 do not restart the delay, as the timer is already active.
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
    // A failure can follow a report of 100. A timer left running would then bring the button back
    // in the middle of a conversion started within the three seconds.
    m_returnTimer->stop();
    selectStartConvertPage();
}
