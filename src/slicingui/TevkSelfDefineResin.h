#pragma once

#include "TevkFramedSettingsDialog.h"

#include <memory>

class QModelIndex;
class QStandardItemModel;
class TevkSliceConfigureModel;
class Ui_TevkSelfDefineResin;

// "3rd Party Resin Settings": the user's own resins. Add and double click open the resin
// parameter dialog; every change goes to the slicing defaults model at once, which keeps the
// user resin file.
class TevkSelfDefineResin : public TevkFramedSettingsDialog
{
    Q_OBJECT
public:
    explicit TevkSelfDefineResin(QDialog* parent = nullptr);
    ~TevkSelfDefineResin() override;

    // Fills the list with the user resins; called once, before exec().
    void setSliceConfigModel(TevkSliceConfigureModel* model);

    QStandardItemModel* itemModel() const { return m_itemModel; }

private slots:
    void on_add_clicked();
    void on_remove_clicked();
    void onTreeviewdoubleclicked(const QModelIndex& index);

private:
    std::unique_ptr<Ui_TevkSelfDefineResin> m_ui;
    QStandardItemModel* m_itemModel = nullptr;
    TevkSliceConfigureModel* m_model = nullptr;
};
