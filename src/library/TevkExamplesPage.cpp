/*
 * Lists the example projects of the category selected in the library tree and opens the one
 * double-clicked. activate picks a resource folder, loadExampleMode builds one row per project,
 * and onUpdateExampleTableWidget places the rows of the current page in the shared table. A double
 * click runs through the checks for printer and unsaved work, then opens the project at once or
 * parks its path until the scene's save reports its end. An installed shell replaces the managers
 * in these steps.
 */
#include "TevkExamplesPage.h"

#include "ExampleItem.h"
#include "LabelUI.h"
#include "LibraryUI.h"
#include "TevkExampleShell.h"
#include "TevkMessageBox.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSceneInfoManager.h"

#include <QDir>
#include <QTableWidget>
#include <QTreeWidget>

#include <utility>

const char* const TevkExamplesPage::kNormalFolder = ":/PartLibrary/Normal Printing Mode";
const char* const TevkExamplesPage::kJvxFolder = ":/PartLibrary/JVX Printing Mode";

TevkExamplesPage::TevkExamplesPage(LibraryUI* library)
    : QObject(library), m_library(library), m_table(library->exampleTable())
{
    connect(m_table, &QTableWidget::cellDoubleClicked, this,
            &TevkExamplesPage::on_m_exampleTableWidget_cellDoubleClicked);
    // An example waiting for the scene's save opens once that save has put the project on disk,
    // and not at all when it fails: the unsaved work stays on the plate. Only its own save counts.
    TevkSceneInfoManager* scene = TevkSceneInfoManager::getInstance();
    connect(scene, &TevkSceneInfoManager::saveSceneFinished, this, [this](quint64 ticket) {
        // Zero means that no save is awaited, so a ticket of 0 must not match the idle state.
        if (ticket == 0 || ticket != m_exampleSave)
            return;
        m_exampleSave = 0;
        // Ticket and path are both cleared before the project opens, so anything the opening sets
        // off finds no example waiting.
        openExample(std::exchange(m_exampleAfterSave, QString()));
    });
    connect(scene, &TevkSceneInfoManager::saveSceneFailed, this, [this](quint64 ticket) {
        if (ticket == 0 || ticket != m_exampleSave)
            return;
        m_exampleSave = 0;
        m_exampleAfterSave.clear();
    });
}

TevkExamplesPage::~TevkExamplesPage()
{
    // The rows have no parent, so the page frees them; cells already placed stay with the table.
    qDeleteAll(m_items);
}

bool TevkExamplesPage::jvxShown() const
{
    const QTreeWidgetItem* item = m_library->tree()->currentItem();
    return item && item->data(0, Qt::WhatsThisRole).toString() == QLatin1String(LibraryUI::kJvx);
}

void TevkExamplesPage::activate(int)
{
    // The argument is not used: the tree's current item decides, through the key stored in its
    // WhatsThisRole.
    const QTreeWidgetItem* item = m_library->tree()->currentItem();
    const QString key = item ? item->data(0, Qt::WhatsThisRole).toString() : QString();
    if (key == QLatin1String(LibraryUI::kNaturalPeel))
        loadExampleMode(QLatin1String(kNormalFolder));
    else if (key == QLatin1String(LibraryUI::kJvx))
        loadExampleMode(QLatin1String(kJvxFolder));
    else
        loadExampleMode(QString()); // the parent category lists no projects of its own
}

void TevkExamplesPage::loadExampleMode(const QString& folder)
{
    // The old rows may go before the table is cleared, because a row deletes only cells without a
    // parent. The table drops the placed ones in onUpdateExampleTableWidget.
    qDeleteAll(m_items);
    m_items.clear();
    // Resource files carry no meaningful times or sizes: the projects are listed by name.
    const QFileInfoList files = folder.isEmpty() ? QFileInfoList()
                                                 : QDir(folder).entryInfoList({QStringLiteral("*.tevk")}, QDir::Files,
                                                                              QDir::Name | QDir::IgnoreCase);
    // Comes before the table is filled, which reads the current page again, and also runs for an
    // empty list so that the page count follows.
    m_library->paging(m_library->currentPage(), files.size());
    for (const QFileInfo& file : files) {
        auto* row = new ExampleItem;
        row->setResinType(QStringLiteral("kABS RED"));
        row->setSupportJVX(true);
        row->setName(file.absoluteFilePath());
        QString picture = file.absoluteFilePath();
        picture.replace(QLatin1String(".tevk"), QLatin1String(".png"));
        // A project without a picture beside it gives a null pixmap, and makeImgCell then shows
        // the logo.
        row->setImg(QPixmap(picture));
        m_items.append(row);
    }
    onUpdateExampleTableWidget();
}

void TevkExamplesPage::onUpdateExampleTableWidget()
{
    m_table->clearContents();
    // The row count is fixed, so a short last page ends in blank rows without items.
    m_table->setRowCount(LibraryUI::kPageSize);
    const int page = m_library->currentPage();
    // Pages count from 1: with ten rows to a page, page 3 starts at item 20. Page 0 is treated
    // like the first page.
    const int first = page > 0 ? (page - 1) * LibraryUI::kPageSize : 0;
    for (int row = 0; row < LibraryUI::kPageSize && first + row < m_items.size(); ++row) {
        ExampleItem* item = m_items[first + row];
        LabelUI* picture = item->makeImgCell();
        picture->setToolTip(tr("Double-Click to Open"));
        m_table->setCellWidget(row, 0, picture);
        auto* name = new QTableWidgetItem(QFileInfo(item->Name()).completeBaseName());
        name->setTextAlignment(Qt::AlignCenter);
        name->setToolTip(tr("Double-Click to Open"));
        // The cell shows just the base name, so the full path travels in this role for the double
        // click to read.
        name->setData(Qt::WhatsThisRole, item->Name());
        m_table->setItem(row, 1, name);
        auto* empty = new QTableWidgetItem;
        empty->setTextAlignment(Qt::AlignCenter);
        m_table->setItem(row, 2, empty);
    }
}

void TevkExamplesPage::on_m_exampleTableWidget_cellDoubleClicked(int row, int)
{
    if (m_library->currentType() != LibraryUI::TreeExample)
        return;
    // Blank rows below the last project have no item, and a double click there does nothing.
    const QTableWidgetItem* name = m_table->item(row, 1);
    if (!name)
        return;
    const QString path = name->data(Qt::WhatsThisRole).toString();
    if (path.isEmpty())
        return;
    // Checked before the question about saving, so the user is not asked to save for a project the
    // printer cannot take.
    if (jvxShown() && !LibraryUI::printerSupportJVX()) {
        TevkMessageBox::warning(LibraryUI::boxParent(), QPoint(), tr("Warning"),
                                tr("The current scene file supports JVX mode, please select a JVX printer type and "
                                   "try again."),
                                tr("OK"));
        return;
    }
    TevkExampleShell* shell = TevkExampleShell::installed();
    // Without a printer type the workspace opens nothing: the scene is then left as it is.
    if (shell ? !shell->canOpenProject() : TevkPrinterTypeMgr::getInstance()->getPrinterType().isEmpty())
        return;
    if (shell ? shell->sceneNeedsSave() : TevkSceneInfoManager::getInstance()->needSave()) {
        const int answer = TevkMessageBox::choise(
            LibraryUI::boxParent(), QPoint(), tr("Warning"),
            tr("The project has been changed. Do you want to save changes before opening the example? "), tr("Yes"),
            tr("Cancel"), nullptr, tr("No"));
        // Yes saves and opens later, No opens now without saving, and any other answer leaves the
        // scene as it is.
        if (answer == TevkMessageBox::Yes) {
            TevkSceneInfoManager* scene = TevkSceneInfoManager::getInstance();
            const quint64 ticket = shell ? shell->saveScene() : scene->doSaveStuff();
            // A save that has ended before the call returned never started (its file dialog given
            // up): a write's end comes later, from the workspace's worker.
            if (scene->saveAsked(ticket)) {
                // A further example chosen while a save is running takes over both fields, so the
                // earlier one no longer opens.
                m_exampleSave = ticket;
                m_exampleAfterSave = path;
            }
            return;
        }
        if (answer != TevkMessageBox::No)
            return;
    }
    openExample(path);
}

void TevkExamplesPage::openExample(const QString& path)
{
    // Without a shell the library's signal carries the path, and the receiver does the opening.
    if (TevkExampleShell* shell = TevkExampleShell::installed())
        shell->openProject(path);
    else
        emit m_library->openFileRequested(path);
}
