#include "LibraryUI.h"

#include "TevkUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace {
// Where the installed examples would lie beside the program.
QString examplesFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("examples"));
}
} // namespace

LibraryUI::LibraryUI(QWidget* parent) : QWidget(parent)
{
    setObjectName("libraryUI");
    setStyleSheet(TevkUtils::loadStyleSheet(":/qss/qss/library.qss"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(tr("Library"), this);
    title->setObjectName("libraryTitle");
    m_list = new QListWidget(this);
    m_list->setObjectName("libraryList");
    layout->addWidget(title);
    layout->addWidget(m_list, 1);
    const QDir dir(examplesFolder());
    for (const QFileInfo& info : dir.entryInfoList({"*.tevk", "*.stl"}, QDir::Files, QDir::Name)) {
        auto* item = new QListWidgetItem(info.completeBaseName(), m_list);
        item->setData(Qt::UserRole, info.absoluteFilePath());
    }
    connect(m_list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { emit openFileRequested(item->data(Qt::UserRole).toString()); });
}

LibraryUI::~LibraryUI() = default;
