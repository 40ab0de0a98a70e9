/*
 * Runs one cell as a small state machine over three stacked rows, of which showPage() leaves one
 * visible. A Download press only sets m_requested and emits the licence; on_stareDownload() uses
 * that flag up, checks the target path and hands the job to TevkJobDownload, whose progress and
 * finished signals drive the bar and choose the next row. The set-up calls have to come first,
 * because the target path is built from the folder, the model name and the address.
 */
#include "DownLoadBtnUI.h"

#include "TevkMessageBox.h"
#include "TevkOSWrapperFunctions.h"
#include "TevkPurchasedPaths.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The stretch on each side keeps the widgets in the middle, and setParent() makes the page their
// owner, so they are deleted together with it.
QWidget* centredRow(QWidget* parent, const QString& name, const QList<QWidget*>& widgets)
{
    auto* page = new QWidget(parent);
    page->setObjectName(name);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    for (QWidget* widget : widgets) {
        widget->setParent(page);
        row->addWidget(widget);
    }
    row->addStretch();
    return page;
}

QPushButton* pictureButton(const QString& name, const QString& tip)
{
    auto* button = new QPushButton;
    button->setObjectName(name);
    button->setFixedSize(63, 32);
    button->setToolTip(tip);
    QFont font = button->font();
    font.setFamily("Calibri");
    button->setFont(font);
    return button;
}

// The progress bar counts in thousandths of the file: its range is an int, a job's size is not.
constexpr int kBarSteps = 1000;

} // namespace

DownLoadBtnUI::DownLoadBtnUI(QWidget* parent) : QWidget(parent), m_download(new TevkJobDownload(this))
{
    setWindowTitle(tr("Form"));
    m_pBtnDownLoad = pictureButton("m_pBtnDownLoad", tr("Download"));
    m_pBtnPrint = pictureButton("m_pBtnPrint", tr("Print"));
    m_pProgress = new QProgressBar;
    m_pProgress->setObjectName("m_pProgress");
    m_pProgress->setValue(0);
    m_pProgress->setAlignment(Qt::AlignCenter);
    m_pBtnCancelDownload = new QPushButton(tr("x"));
    m_pBtnCancelDownload->setObjectName("m_pBtnCancelDownload");
    m_pBtnCancelDownload->setFlat(true);
    m_pBtnCancelDownload->setMaximumSize(25, 25);
    m_pBtnCancelDownload->setToolTip(tr("Cancel"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_UpWidget = centredRow(this, "m_UpWidget", {m_pBtnDownLoad});
    m_MidWidget = centredRow(this, "m_MidWidget", {m_pProgress, m_pBtnCancelDownload});
    m_BottomWidget = centredRow(this, "m_BottomWidget", {m_pBtnPrint});
    layout->addStretch();
    layout->addWidget(m_UpWidget);
    layout->addWidget(m_MidWidget);
    layout->addWidget(m_BottomWidget);
    layout->addStretch();
    showPage(m_UpWidget);

    // Finds the on_..._clicked slots by object name, so it must run after the buttons are named
    // and placed below this widget.
    QMetaObject::connectSlotsByName(this);
    connect(m_download, &TevkJobDownload::progress, this, &DownLoadBtnUI::onProgress);
    connect(m_download, &TevkJobDownload::finished, this, &DownLoadBtnUI::onFinished);
    TevkStore::User::getInstance().registerDelegate(this);
}

DownLoadBtnUI::~DownLoadBtnUI()
{
    // Ends the registration made in the constructor, so that a later sign-out is not delivered to
    // a destroyed cell.
    TevkStore::User::getInstance().unRegisterDelegate(this);
    // The download object goes with the cell and keeps the partial file for a later resume.
    m_download->disconnect(this);
}

void DownLoadBtnUI::showPage(QWidget* page)
{
    for (QWidget* each : {m_UpWidget, m_MidWidget, m_BottomWidget})
        each->setVisible(each == page);
}

DownLoadBtnUI::State DownLoadBtnUI::state() const
{
    if (m_downloading)
        return State::Downloading;
    // isHidden() looks at the row's own flag only, so the answer holds even while the cell itself
    // is not on screen; isVisible() would then be false.
    if (!m_BottomWidget->isHidden())
        return State::Downloaded;
    return m_requested ? State::Waiting : State::Ready;
}

void DownLoadBtnUI::setSaveFilePath(const QString& folder)
{
    m_saveFolder = folder;
}

void DownLoadBtnUI::setDownfileName(const QString& modelName)
{
    // Reads m_url and m_saveFolder as they are now. With the folder /jobs and the base name part1
    // the path becomes /jobs/part1.kstl. If no such file exists, the visible row stays as it is.
    m_fileName = TevkPurchasedPaths::jobFileBaseName(modelName, m_url);
    m_finalPath = m_saveFolder + "/" + m_fileName + ".kstl";
    if (QFileInfo(m_finalPath).isFile())
        showPage(m_BottomWidget);
}

void DownLoadBtnUI::clearRequest()
{
    m_requested = false;
}

void DownLoadBtnUI::on_m_pBtnDownLoad_clicked()
{
    m_requested = true;
    emit sig_click(m_licence);
}

void DownLoadBtnUI::on_stareDownload()
{
    // An agreement that this cell did not ask for, or a second one during a download, starts
    // nothing.
    if (!m_requested || m_downloading)
        return;
    // Used up before the path check, so a refused job needs a new press.
    m_requested = false;
    const QString root = CROSS_OS_GetDirectoryFromLocationTag("PurchasedModelPath_DIR");
    if (!TevkPurchasedPaths::isInside(m_finalPath, root)) {
        qWarning() << "Purchased job refused: its path" << m_finalPath << "lies outside" << root;
        TevkMessageBox::info(this, QPoint(), tr("HTTP"),
                             tr("Failed to download slice file:") + tr(" %1.").arg(tr("invalid file name")), tr("OK"));
        return;
    }
    // Flag, bar and row are set before start(), so that if the download ended at once,
    // onFinished() would still have the last word.
    m_downloading = true;
    emit sig_downLoad();
    m_pProgress->setRange(0, kBarSteps);
    m_pProgress->setValue(0);
    showPage(m_MidWidget);
    m_download->start(QUrl(m_url, QUrl::TolerantMode), m_finalPath);
}

void DownLoadBtnUI::onProgress(qint64 done, qint64 total)
{
    // Without a known size, the range 0 to 0 turns the bar into a busy indicator; the next known
    // total restores the steps.
    if (total <= 0) {
        m_pProgress->setRange(0, 0);
        return;
    }
    m_pProgress->setRange(0, kBarSteps);
    // The product is formed in 64 bits and narrowed only after the division: 3000000 of 12000000
    // bytes give 250 of 1000.
    m_pProgress->setValue(int(done * kBarSteps / total));
}

void DownLoadBtnUI::onFinished(TevkJobDownload::Outcome outcome, const QString& error)
{
    m_pProgress->setRange(0, kBarSteps);
    m_pProgress->setValue(0);
    m_downloading = false;
    if (outcome == TevkJobDownload::Outcome::Finished) {
        showPage(m_BottomWidget);
        return;
    }
    showPage(m_UpWidget);
    // Only a failure is reported; the other unfinished outcomes go back to the Download button
    // silently.
    if (outcome == TevkJobDownload::Outcome::Failed)
        TevkMessageBox::info(this, QPoint(), tr("HTTP"), tr("Failed to download slice file:") + tr(" %1.").arg(error),
                             tr("OK"));
}

void DownLoadBtnUI::on_m_pBtnPrint_clicked()
{
    emit sig_startPrint(0);
}

void DownLoadBtnUI::on_m_pBtnCancelDownload_clicked()
{
    // Only asks the download to end; the flag and the row change in onFinished().
    m_download->cancel();
}

void DownLoadBtnUI::userLogout()
{
    // Drops a waiting request too, so a licence agreed to after the sign-out starts nothing.
    m_requested = false;
    if (m_downloading)
        m_download->stop();
}
