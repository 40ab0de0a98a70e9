/*
 * Lists the user's resins and passes each addition, edit and removal on to the configuration
 * model. A list row carries the resin's name as text and its model id under Qt::UserRole, and the
 * id is what edits and removals use. setSliceConfigModel has to come first, since the handlers
 * return at once without a model.
 */
#include "TevkSelfDefineResin.h"

#include "Dialog.h"
#include "TevkSliceConfigureModel.h"
#include "ui_TevkSelfDefineResin.h"

#include <QStandardItemModel>

namespace {
QStandardItem* resinItem(const QString& name, int id)
{
    auto* item = new QStandardItem(name);
    // Not editable in place, so a double click opens the dialog and no text editor in the row.
    item->setEditable(false);
    item->setData(id, Qt::UserRole);
    return item;
}
} // namespace

TevkSelfDefineResin::TevkSelfDefineResin(QDialog* parent)
    : TevkFramedSettingsDialog(parent), m_ui(new Ui_TevkSelfDefineResin)
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    m_itemModel = new QStandardItemModel(this);
    m_ui->listView->setModel(m_itemModel);
    connect(m_ui->listView, &QListView::doubleClicked, this, &TevkSelfDefineResin::onTreeviewdoubleclicked);
    connect(m_ui->m_pBtnAboutusClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here, where the form class is complete, as the unique_ptr needs that to delete it.
TevkSelfDefineResin::~TevkSelfDefineResin() = default;

void TevkSelfDefineResin::setSliceConfigModel(TevkSliceConfigureModel* model)
{
    m_model = model;
    m_itemModel->clear();
    if (!m_model)
        return;
    for (const auto& pair : m_model->getUserDefineResinNamePairList())
        m_itemModel->appendRow(resinItem(pair.first, pair.second));
}

void TevkSelfDefineResin::on_add_clicked()
{
    if (!m_model)
        return;
    Dialog dialog(nullptr);
    QVector<QString> names;
    // Names come from the full resin list and not just from the user's own.
    for (const auto& pair : m_model->getResinNamePairList())
        names << pair.first;
    dialog.setExistedResinNameList(names);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const ResinSetting setting = dialog.getResinSetting();
    // The model hands out the id, so the resin is added there before its row is built.
    const int id = m_model->addResinSetting(setting);
    m_itemModel->appendRow(resinItem(setting.name, id));
}

void TevkSelfDefineResin::on_remove_clicked()
{
    if (!m_model)
        return;
    const QModelIndexList selected = m_ui->listView->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    const int row = selected.first().row();
    // The id is read first, because removing the row deletes the item that holds it.
    const int id = m_itemModel->item(row, 0)->data(Qt::UserRole).toInt();
    m_itemModel->removeRow(row);
    m_model->deleteResinSetting(id);
}

void TevkSelfDefineResin::onTreeviewdoubleclicked(const QModelIndex& index)
{
    if (!m_model || !index.isValid())
        return;
    QStandardItem* item = m_itemModel->item(index.row(), 0);
    const QString name = item->text();
    const int id = item->data(Qt::UserRole).toInt();

    Dialog dialog(nullptr);
    QVector<QString> names;
    for (const auto& pair : m_model->getResinNamePairList())
        if (pair.first != name)
            names << pair.first;
    dialog.setExistedResinNameList(names);
    dialog.setResinSetting(m_model->getResinSetting(id));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const ResinSetting setting = dialog.getResinSetting();
    item->setText(setting.name);
    m_model->modifyResinSetting(id, setting);
}
