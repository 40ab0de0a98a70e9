/*
 * Edits one resin's settings, which live in three places that have to agree: the working copy
 * m_resinSetting, the thickness table and the two thickness boxes. A change goes to the table
 * first, then to the copy's thickness list and last to the boxes, because a box whose current item
 * changes looks up the exposure in that list. The other widgets write straight into the copy
 * through slots that setupUi() connects by name. The copy starts with defaults or is replaced by a
 * loaded resin, and OK checks the name and the thickness list before it accepts.
 */
#include "Dialog.h"

#include "TevkMessageBox.h"
#include "TevkNumberField.h"
#include "ThicknessEditDialog.h"
#include "ui_Dialog.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>

namespace {
// Six significant digits without trailing zeros: 0.050 gives "0.05". Values edited here are stored
// in this form in the table, the list and the boxes, so that they can be matched as text.
QString general(double value)
{
    return QString::number(value, 'g', 6);
}

// The table sorts by this shown text. With three fixed decimals the text order is the numeric
// order as long as the part before the point has one digit: "0.050 mm" comes before "0.100 mm".
QString thicknessCellText(double thickness)
{
    return QString::number(thickness, 'f', 3) + QStringLiteral(" mm");
}

// The shown text carries the unit, while the bare value sits under Qt::UserRole, from where the
// other methods read it back. The item is not editable, so a double click opens the edit dialog
// and not an in-place editor.
QStandardItem* cell(const QString& text, const QString& data)
{
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    item->setData(data, Qt::UserRole);
    return item;
}

// Gives -1 when no item carries the data, which setCurrentIndex() takes as "nothing selected".
int findData(const QComboBox* box, const QString& data)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).toString() == data)
            return i;
    return -1;
}
} // namespace

Dialog::Dialog(QWidget* parent) : TevkFramedSettingsDialog(parent), m_ui(new Ui_Dialog)
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);

    m_tableModel = new QStandardItemModel(0, 3, this);
    m_ui->treeView->setModel(m_tableModel);
    m_ui->treeView->header()->setVisible(true);
    m_ui->treeView->header()->setSectionResizeMode(QHeaderView::Stretch);
    m_ui->resinLineEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(resinNamePattern()), m_ui->resinLineEdit));

    // initOtherWidgets() fills the code boxes, and the first item of each becomes current and
    // writes into m_resinSetting through its slot. initResinSetting() therefore comes last and
    // sets the defaults over that.
    initHeader();
    initOtherWidgets();
    initResinSetting();

    // These two slots do not follow the on_<widget>_<signal> pattern, so setupUi() does not
    // connect them.
    connect(m_ui->treeView, &QTreeView::doubleClicked, this, &Dialog::onTreeViewDoubleClicked);
    connect(m_ui->m_pBtnAboutusClose, &QPushButton::clicked, this, &Dialog::onCloseBtnClicked);
}

Dialog::~Dialog()
{
    // Frees only the struct of pointers; the widgets and the table model are children of the
    // dialog and go with it.
    delete m_ui;
}

QString Dialog::resinNamePattern()
{
    // Only the lower-case letter is barred at the start: "k10" fails, "K10" passes. The four
    // backslashes of the literal leave two in the pattern, which stand for one real backslash.
    return QStringLiteral("[^%&',;=?$*/\\\\<>|:\"k][^%&',;=?$*/\\\\<>|:\"]{1,48}");
}

// The column order is fixed here and used by number elsewhere: 0 thickness, 1 exposure of the
// other layers, 2 exposure of the first three.
void Dialog::initHeader()
{
    m_tableModel->setHorizontalHeaderLabels(
        {tr("Thickness"), tr("Exposure Time\n(Others)"), tr("Exposure Time\n(First Three)")});
    m_ui->treeView->header()->setFont(QFont(QStringLiteral("Calibri"), 12, QFont::Bold));
}

// The item data is the number that chooseCode() stores, with -1 for Auto. "0 s" is a choice of its
// own and not the same as Auto.
void Dialog::initCooldown(QComboBox* box)
{
    box->addItem(tr("Auto"), QStringLiteral("-1"));
    for (int s : {0, 1, 2, 3, 5, 10, 15, 20})
        box->addItem(QString::number(s) + QStringLiteral(" s"), QString::number(s));
}

// The stored codes fall as the speed rises: High is 3 and Low is 10.
void Dialog::initSpeed(QComboBox* box)
{
    box->addItem(tr("Auto"), QStringLiteral("-1"));
    box->addItem(tr("High"), QStringLiteral("3"));
    box->addItem(tr("Medium"), QStringLiteral("5"));
    box->addItem(tr("Low"), QStringLiteral("10"));
}

void Dialog::initHeight(QComboBox* box)
{
    box->addItem(tr("Auto"), QStringLiteral("-1"));
    for (int mm : {3, 8, 15})
        box->addItem(QString::number(mm) + QStringLiteral(" mm"), QString::number(mm));
}

void Dialog::initOtherWidgets()
{
    initCooldown(m_ui->cooldownFirstThree);
    initCooldown(m_ui->cooldownOthers);
    initSpeed(m_ui->speedFirstThree);
    initSpeed(m_ui->speedOthers);
    initHeight(m_ui->heightFirstThree);
    initHeight(m_ui->heightOthers);
    // The exposures are only shown here; they follow the chosen thickness and are changed through
    // the table.
    m_ui->exposureFirstThree->setReadOnly(true);
    m_ui->exposureOthers->setReadOnly(true);
    // A typed number is taken or refused as a whole when its box is left, "2,5" as 2.5.
    for (QDoubleSpinBox* box : {m_ui->shrinkFirstThree, m_ui->shrinkOthers, m_ui->offsetXFirstThree,
                                m_ui->offsetXOthers, m_ui->offsetYFirstThree, m_ui->offsetYOthers})
        TevkNumberField::attach(box, box->minimum(), box->maximum(), box->decimals());
    for (QSpinBox* box : {m_ui->powerFirstThree, m_ui->powerOthers})
        TevkNumberField::attach(box, box->minimum(), box->maximum(), 0);
}

// The -1 values select Auto in the code boxes. Thickness and exposure hold only until a thickness
// box gets its first item, which then replaces them. Flicker value and ratio, infill, pause and
// jvx are not written by the slots of this dialog, so they leave it as they were set here or
// loaded.
void Dialog::initPreference(SlicePreference& preference, const QString& type)
{
    preference.type = type;
    preference.name = QStringLiteral("Default");
    SliceParameter& p = preference.parameter;
    p.thickness = 0.1;
    p.exposure = 3.0f;
    p.cooldown = -1;
    p.speed = -1;
    p.liftHeight = -1;
    p.pixelShrink = 0.0f;
    p.offsetX = 1.0f;
    p.offsetY = 1.0f;
    p.flicker = false;
    p.flickerValue = 1.0f;
    p.flickerRatio = 0.0f;
    p.ledPower = 250;
    p.infill = 10;
    p.pause = false;
    p.jvx = false;
}

void Dialog::initResinSetting()
{
    m_resinSetting = ResinSetting();
    m_resinSetting.name = m_ui->resinLineEdit->text();
    m_resinSetting.userDefine = true;
    m_resinSetting.bindPrinter = QStringLiteral("0");
    initPreference(m_resinSetting.firstThree, QStringLiteral("firstThree"));
    initPreference(m_resinSetting.others, QStringLiteral("others"));
}

void Dialog::initThicknessSetting() {}

// The names are compared with the resin's final name on OK, so a list that holds the loaded
// resin's own name would make it impossible to keep that name.
void Dialog::setExistedResinNameList(const QVector<QString>& names)
{
    m_existedNames = names;
}

void Dialog::setResinSetting(const ResinSetting& setting)
{
    // The copy has to be in place before the boxes are filled, since chooseThickness() searches
    // its list as soon as the first item arrives.
    m_resinSetting = setting;

    for (const ThicknessItem& item : setting.thicknessSetting) {
        m_tableModel->appendRow({cell(thicknessCellText(item.thickness.toDouble()), item.thickness),
                                 cell(item.exposure + QStringLiteral(" s"), item.exposure),
                                 cell(item.firstThreeExposure + QStringLiteral(" s"), item.firstThreeExposure)});
        // The first item of an empty box becomes current and its group takes it at once.
        m_ui->thicknessFirstThree->addItem(item.thickness + QStringLiteral(" mm"), item.thickness);
        m_ui->ThicknessOthers->addItem(item.thickness + QStringLiteral(" mm"), item.thickness);
    }

    // A code that is in no item, such as a speed of 4, leaves the box blank. chooseCode() ignores
    // the index -1, so the loaded code stays in the copy.
    const auto selectCode = [](QComboBox* box, int value) {
        box->setCurrentIndex(findData(box, QString::number(value)));
    };
    // Read from the argument and not from the working copy, where filling the boxes has already
    // replaced the thickness and exposure of both groups by those of the first item.
    const SliceParameter& first = setting.firstThree.parameter;
    const SliceParameter& others = setting.others.parameter;
    selectCode(m_ui->cooldownFirstThree, first.cooldown);
    selectCode(m_ui->speedFirstThree, first.speed);
    selectCode(m_ui->heightFirstThree, first.liftHeight);
    selectCode(m_ui->cooldownOthers, others.cooldown);
    selectCode(m_ui->speedOthers, others.speed);
    selectCode(m_ui->heightOthers, others.liftHeight);

    const auto selectThickness = [](QComboBox* box, QLineEdit* exposureField, double thickness) {
        const int i = findData(box, general(thickness));
        box->setCurrentIndex(i);
        // A box without items is at -1 already and sends no signal for it, so the field is cleared
        // here as well.
        if (i < 0)
            exposureField->clear();
    };
    selectThickness(m_ui->thicknessFirstThree, m_ui->exposureFirstThree, first.thickness);
    selectThickness(m_ui->ThicknessOthers, m_ui->exposureOthers, others.thickness);

    // Setting values by program emits neither editingFinished nor clicked, so from here on only
    // the display changes. The copy keeps the loaded number, even one that a box rounds or limits,
    // until that box is next edited or left.
    m_ui->powerFirstThree->setValue(first.ledPower);
    m_ui->powerOthers->setValue(others.ledPower);
    m_ui->shrinkFirstThree->setValue(first.pixelShrink);
    m_ui->shrinkOthers->setValue(others.pixelShrink);
    m_ui->offsetXFirstThree->setValue(first.offsetX);
    m_ui->offsetXOthers->setValue(others.offsetX);
    m_ui->offsetYFirstThree->setValue(first.offsetY);
    m_ui->offsetYOthers->setValue(others.offsetY);
    m_ui->flickeringFirstThree->setChecked(first.flicker);
    m_ui->flickeringOthers->setChecked(others.flicker);
    m_ui->resinLineEdit->setText(setting.name);
}

// Takes the exposure from the list item whose text equals the box's data. With an item of
// thickness "0.05", exposure "2.5" and first-three exposure "20", the first group shows "20 s" and
// stores 20, the other shows "2.5 s" and stores 2.5. Without a selection only the field is cleared
// and the group keeps its numbers.
void Dialog::chooseThickness(QComboBox* box, QLineEdit* exposureField, SlicePreference& preference, bool firstThree,
                             int index)
{
    if (index < 0) {
        exposureField->clear();
        return;
    }
    const QString thickness = box->itemData(index).toString();
    for (const ThicknessItem& item : qAsConst(m_resinSetting.thicknessSetting)) {
        if (item.thickness != thickness)
            continue;
        const QString exposure = firstThree ? item.firstThreeExposure : item.exposure;
        exposureField->setText(exposure + QStringLiteral(" s"));
        preference.parameter.thickness = thickness.toDouble();
        preference.parameter.exposure = exposure.toFloat();
    }
}

// Called for changes by the user and by the program alike, which is why adding or removing box
// items also updates the group. The link rests on the slot's name: after renaming the slot or the
// widget the code still compiles, but nothing is connected.
void Dialog::on_thicknessFirstThree_currentIndexChanged(int index)
{
    chooseThickness(m_ui->thicknessFirstThree, m_ui->exposureFirstThree, m_resinSetting.firstThree, true, index);
}

void Dialog::on_ThicknessOthers_currentIndexChanged(int index)
{
    chooseThickness(m_ui->ThicknessOthers, m_ui->exposureOthers, m_resinSetting.others, false, index);
}

// An index of -1 means nothing is selected and leaves the stored code alone, so a code the box
// does not offer survives loading and saving.
void Dialog::chooseCode(QComboBox* box, int& field, int index)
{
    if (index >= 0)
        field = box->itemData(index).toString().toInt();
}

void Dialog::on_cooldownFirstThree_currentIndexChanged(int index)
{
    chooseCode(m_ui->cooldownFirstThree, m_resinSetting.firstThree.parameter.cooldown, index);
}

void Dialog::on_speedFirstThree_currentIndexChanged(int index)
{
    chooseCode(m_ui->speedFirstThree, m_resinSetting.firstThree.parameter.speed, index);
}

void Dialog::on_heightFirstThree_currentIndexChanged(int index)
{
    chooseCode(m_ui->heightFirstThree, m_resinSetting.firstThree.parameter.liftHeight, index);
}

void Dialog::on_cooldownOthers_currentIndexChanged(int index)
{
    chooseCode(m_ui->cooldownOthers, m_resinSetting.others.parameter.cooldown, index);
}

void Dialog::on_speedOthers_currentIndexChanged(int index)
{
    chooseCode(m_ui->speedOthers, m_resinSetting.others.parameter.speed, index);
}

void Dialog::on_heightOthers_currentIndexChanged(int index)
{
    chooseCode(m_ui->heightOthers, m_resinSetting.others.parameter.liftHeight, index);
}

void Dialog::on_cooldownFirstThree_activated(int) {}
void Dialog::on_thicknessFirstThree_activated(int) {}
void Dialog::on_ThicknessOthers_activated(int) {}

// Comes when Enter is pressed or the box loses focus, not on each step, so until then the copy
// still holds the previous number.
void Dialog::on_powerFirstThree_editingFinished()
{
    m_resinSetting.firstThree.parameter.ledPower = m_ui->powerFirstThree->value();
}

void Dialog::on_powerOthers_editingFinished()
{
    m_resinSetting.others.parameter.ledPower = m_ui->powerOthers->value();
}

void Dialog::on_offsetYFirstThree_editingFinished()
{
    m_resinSetting.firstThree.parameter.offsetY = float(m_ui->offsetYFirstThree->value());
}

void Dialog::on_offsetYOthers_editingFinished()
{
    m_resinSetting.others.parameter.offsetY = float(m_ui->offsetYOthers->value());
}

void Dialog::on_offsetXFirstThree_editingFinished()
{
    m_resinSetting.firstThree.parameter.offsetX = float(m_ui->offsetXFirstThree->value());
}

void Dialog::on_offsetXOthers_editingFinished()
{
    m_resinSetting.others.parameter.offsetX = float(m_ui->offsetXOthers->value());
}

void Dialog::on_shrinkOthers_editingFinished()
{
    m_resinSetting.others.parameter.pixelShrink = float(m_ui->shrinkOthers->value());
}

void Dialog::on_shrinkFirstThree_editingFinished()
{
    m_resinSetting.firstThree.parameter.pixelShrink = float(m_ui->shrinkFirstThree->value());
}

// clicked comes only from the user; the setChecked() calls of setResinSetting() do not pass
// through here.
void Dialog::on_flickeringFirstThree_clicked(bool checked)
{
    m_resinSetting.firstThree.parameter.flicker = checked;
}

void Dialog::on_flickeringOthers_clicked(bool checked)
{
    m_resinSetting.others.parameter.flicker = checked;
}

// A line edit with a validator emits this only when the text is acceptable. After the field is
// emptied, the stored name is therefore still the earlier one.
void Dialog::on_resinLineEdit_editingFinished()
{
    // Blanks around a name are not part of it.
    m_resinSetting.name = m_ui->resinLineEdit->text().trimmed();
}

// Values in row order, read from the stored data and not from the shown text with its unit.
QVector<double> Dialog::tableThicknesses() const
{
    QVector<double> values;
    for (int row = 0; row < m_tableModel->rowCount(); ++row)
        values << m_tableModel->item(row, 0)->data(Qt::UserRole).toString().toDouble();
    return values;
}

// setItem() deletes the item it replaces, and the model owns the new cells, so pointers to old
// cells must not be kept across this call.
void Dialog::writeTableRow(int row, double thickness, double exposure, double firstThreeExposure)
{
    const QList<QStandardItem*> cells = {
        cell(thicknessCellText(thickness), general(thickness)),
        cell(general(exposure) + QStringLiteral(" s"), general(exposure)),
        cell(general(firstThreeExposure) + QStringLiteral(" s"), general(firstThreeExposure))};
    if (row < 0) {
        m_tableModel->appendRow(cells);
        return;
    }
    for (int column = 0; column < cells.size(); ++column)
        m_tableModel->setItem(row, column, cells.at(column));
}

// Call it after the table was changed and sorted, and before the boxes are touched. Rows take over
// their texts unchanged, which keeps list and box data equal as strings, as chooseThickness()
// needs.
void Dialog::rebuildThicknessSetting()
{
    const ThicknessSetting old = m_resinSetting.thicknessSetting;
    ThicknessSetting rebuilt;
    for (int row = 0; row < m_tableModel->rowCount(); ++row) {
        ThicknessItem item;
        item.thickness = m_tableModel->item(row, 0)->data(Qt::UserRole).toString();
        item.exposure = m_tableModel->item(row, 1)->data(Qt::UserRole).toString();
        item.firstThreeExposure = m_tableModel->item(row, 2)->data(Qt::UserRole).toString();
        // A thickness that was there keeps its edge-flicker texts; rebuilding must not lose them.
        for (const ThicknessItem& before : old) {
            // Compared as numbers, so that "0.050" and "0.05" count as the same thickness.
            if (before.thickness.toDouble() == item.thickness.toDouble()) {
                item.flickerValue = before.flickerValue;
                item.flickerRatio = before.flickerRatio;
                break;
            }
        }
        rebuilt << item;
    }
    m_resinSetting.thicknessSetting = rebuilt;
}

// Inserts before the first larger value, or at the end if there is none: 0.08 goes to index 1
// between 0.05 and 0.1. In an empty box the new item becomes current at once, so the list must
// hold it already.
void Dialog::addThicknessComboBox(double thickness)
{
    const QString text = general(thickness);
    for (QComboBox* box : {m_ui->thicknessFirstThree, m_ui->ThicknessOthers}) {
        int at = box->count();
        for (int i = 0; i < box->count(); ++i) {
            if (box->itemData(i).toString().toDouble() > thickness) {
                at = i;
                break;
            }
        }
        box->insertItem(at, text + QStringLiteral(" mm"), text);
    }
}

void Dialog::removeThicknessComboBox(double thickness)
{
    // By number: a loaded resin's texts may be written longer ("0.050") than general() writes them.
    int i = -1;
    for (int k = 0; k < m_ui->thicknessFirstThree->count() && i < 0; ++k)
        if (m_ui->thicknessFirstThree->itemData(k).toString().toDouble() == thickness)
            i = k;
    if (i < 0)
        return;
    // One index serves both boxes because they get the same items in the same order. If the
    // removed item was current, the box moves to a neighbour and its group follows; once the last
    // item is gone, the exposure field is cleared.
    m_ui->thicknessFirstThree->removeItem(i);
    m_ui->ThicknessOthers->removeItem(i);
}

// The list must already hold the new thickness and no longer the old one, since both steps can
// make a box look up its current item. With a single item the box is empty in between, and the new
// item then becomes current.
void Dialog::modifyThicknessComboBox(double oldValue, double newValue)
{
    removeThicknessComboBox(oldValue);
    addThicknessComboBox(newValue);
}

void Dialog::on_add_clicked()
{
    ThicknessEditDialog editor(nullptr);
    editor.setExistedThickness(tableThicknesses());
    if (editor.exec() != QDialog::Accepted)
        return;
    const double t = editor.getThickness();
    writeTableRow(-1, t, editor.getExposure(), editor.getFirstThreeExposure());
    // New rows are appended at the end, so the table is sorted before the list takes over its
    // order.
    m_tableModel->sort(0, Qt::AscendingOrder);
    rebuildThicknessSetting();
    addThicknessComboBox(t);
}

void Dialog::on_pushButton_2_clicked()
{
    const QModelIndexList selected = m_ui->treeView->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    const int row = selected.first().row();
    // Read before the row goes, since removeRow() deletes the items.
    const double thickness = m_tableModel->item(row, 0)->data(Qt::UserRole).toString().toDouble();
    m_tableModel->removeRow(row);
    // The list first, so that a box moving off the removed item finds its neighbour's values.
    ThicknessSetting& list = m_resinSetting.thicknessSetting;
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).thickness.toDouble() == thickness) {
            list.remove(i);
            break;
        }
    }
    removeThicknessComboBox(thickness);
}

void Dialog::onTreeViewDoubleClicked(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const int row = index.row();
    const double t0 = m_tableModel->item(row, 0)->data(Qt::UserRole).toString().toDouble();
    const double e0 = m_tableModel->item(row, 1)->data(Qt::UserRole).toString().toDouble();
    const double f0 = m_tableModel->item(row, 2)->data(Qt::UserRole).toString().toDouble();

    ThicknessEditDialog editor(nullptr);
    editor.setThickness(t0);
    editor.setExposure(e0);
    editor.setFirstThreeExposure(f0);
    // The row's own thickness is left out, as keeping it and changing only the exposures is a
    // normal edit.
    QVector<double> taken;
    for (double t : tableThicknesses())
        if (t != t0)
            taken << t;
    editor.setExistedThickness(taken);
    if (editor.exec() != QDialog::Accepted)
        return;

    const double t = editor.getThickness();
    const double e = editor.getExposure();
    const double f = editor.getFirstThreeExposure();
    // A new thickness can change the order, so the row is sorted in again, the list rebuilt and
    // the box items replaced. An unchanged one needs none of this and is updated in place below.
    if (t != t0) {
        writeTableRow(row, t, e, f);
        m_tableModel->sort(0, Qt::AscendingOrder);
        rebuildThicknessSetting();
        modifyThicknessComboBox(t0, t);
        return;
    }

    m_tableModel->setItem(row, 1, cell(general(e) + QStringLiteral(" s"), general(e)));
    m_tableModel->setItem(row, 2, cell(general(f) + QStringLiteral(" s"), general(f)));
    for (ThicknessItem& item : m_resinSetting.thicknessSetting) {
        if (item.thickness.toDouble() == t0) {
            item.exposure = general(e);
            item.firstThreeExposure = general(f);
        }
    }
    // The box items stay as they are here, so no index signal comes, and a group that uses this
    // thickness has to get its new exposure by hand.
    const auto chosen = [t0](const QComboBox* box) {
        return box->currentIndex() >= 0 && box->currentData().toString().toDouble() == t0;
    };
    if (chosen(m_ui->thicknessFirstThree)) {
        m_ui->exposureFirstThree->setText(general(f) + QStringLiteral(" s"));
        m_resinSetting.firstThree.parameter.exposure = float(f);
    }
    if (chosen(m_ui->ThicknessOthers)) {
        m_ui->exposureOthers->setText(general(e) + QStringLiteral(" s"));
        m_resinSetting.others.parameter.exposure = float(e);
    }
}

// Both are checked because the stored name follows the field only when the text is acceptable: an
// emptied field can leave the old name in the copy.
bool Dialog::isResinNameEmpty() const
{
    return m_resinSetting.name.trimmed().isEmpty() || m_ui->resinLineEdit->text().trimmed().isEmpty();
}

bool Dialog::isResinNameValid() const
{
    // The pattern must cover the whole name; without the anchors "k10" would pass, because its
    // part "10" matches.
    static const QRegularExpression whole(QRegularExpression::anchoredPattern(resinNamePattern()));
    return whole.match(m_ui->resinLineEdit->text().trimmed()).hasMatch();
}

// An exact, case-sensitive comparison, so "Resin" and "resin" are different names.
bool Dialog::isResinNameRepeated() const
{
    return m_existedNames.contains(m_resinSetting.name.trimmed());
}

bool Dialog::isThicknessSettingEmpty() const
{
    return m_resinSetting.thicknessSetting.isEmpty();
}

void Dialog::on_ok_clicked()
{
    // A false result stops here with the dialog still open, before any other check runs.
    if (!TevkNumberField::judgeFocused())
        return;
    QString message;
    // The first failed check gives the message. Empty comes before invalid because an empty name
    // fails the pattern too.
    if (isResinNameEmpty())
        message = tr("Resin Name is Null or empty. Please try again.");
    else if (!isResinNameValid())
        message = tr("Resin Name contains invalid characters or starts with the occupied letter k. Please try again.");
    else if (isResinNameRepeated())
        message = tr("Resin Name already exists. Please enter a different Resin Name.");
    else if (isThicknessSettingEmpty())
        message = tr("Layer Thickness Settings must contain at least one layer thickness.");
    if (!message.isEmpty()) {
        TevkMessageBox::warning(nullptr, QPoint(0, 0), tr("Warning"), message, tr("OK"), this);
        return;
    }
    // A loaded name may still carry the blanks that typing trims away.
    m_resinSetting.name = m_resinSetting.name.trimmed();
    accept();
}

// Nothing is undone in the working copy; the caller takes it only after an accepted dialog.
void Dialog::on_cancel_clicked()
{
    reject();
}

void Dialog::onCloseBtnClicked()
{
    reject();
}
