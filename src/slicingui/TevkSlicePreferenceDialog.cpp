/*
 * Shows resins, their parameter sets and the values of each set as a three-level tree, and lets
 * the user add, rename and delete sets of their own. Column 0 holds titles and column 1
 * descriptions; each item also carries a kind and often a value in its data roles, and the slots
 * find resins and sets through these roles rather than by row number. The configure model supplies
 * resins and default sets, the preference model stores the user's sets and has to be set first.
 * Values received from the slicing panel are kept until the add button turns them into a set.
 */
#include "TevkSlicePreferenceDialog.h"
#include "TevkDialogPlacement.h"

#include "TevkMessageBox.h"
#include "TevkSliceConfigureModel.h"
#include "TevkSlicePreferenceModel.h"
#include "TevkWindowDrag.h"
#include "ui_TevkSlicePreferenceDialog.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QStandardItemModel>

namespace {
// Enabled but neither selectable nor editable. Deleting relies on this: what the user can select
// is then a set name.
constexpr Qt::ItemFlags kReadOnly = Qt::ItemIsEnabled;

// Builds one cell of the tree. Without a value ValueRole stays unset, as in the description cells
// of resins and sets.
QStandardItem* makeItem(const QString& text, int kind, const QVariant& value = QVariant())
{
    auto* item = new QStandardItem(text);
    item->setData(kind, TevkSlicePreferenceDialog::KindRole);
    if (value.isValid())
        item->setData(value, TevkSlicePreferenceDialog::ValueRole);
    item->setFlags(kReadOnly);
    return item;
}

QString general(double value)
{
    // Six significant digits without trailing zeros: 0.05 gives "0.05" and 1.0 gives "1".
    return QString::number(value, 'g', 6);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

TevkSlicePreferenceDialog::TevkSlicePreferenceDialog(QWidget* parent)
    : QDialog(parent), m_ui(new Ui_TevkSlicePreferenceDialog)
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    TevkWindowDrag::install(this);
    // Built once and shown many times: each time over the window as it stands then.
    TevkDialogPlacement::placeOnShow(this);
    setStyleSheet(QStringLiteral("QDialog{border: 2px solid #BDBDBD;}"));
    // The labels have to exist before the first set is added, because createSliceParameter looks
    // them up while it builds the rows.
    initDisplayMaps();

    m_treeModel = new QStandardItemModel(0, 2, this);
    m_ui->treeView->header()->setVisible(true);
    m_ui->treeView->setModel(m_treeModel);
    m_ui->treeView->setColumnWidth(1, 100);
    initHeader();

    connect(m_ui->addButton, &QPushButton::clicked, this, &TevkSlicePreferenceDialog::onAddButtonClicked);
    connect(m_ui->deleteButton, &QPushButton::clicked, this, &TevkSlicePreferenceDialog::onDeleteButtonClicked);
    connect(m_ui->m_pBtnAboutusClose, &QPushButton::clicked, this, &TevkSlicePreferenceDialog::onCloseButtonClicked);
    connect(m_treeModel, &QStandardItemModel::itemChanged, this, &TevkSlicePreferenceDialog::onItemChanged);
}

TevkSlicePreferenceDialog::~TevkSlicePreferenceDialog()
{
    // The form class is a plain object outside Qt's parent ownership, so it is deleted by hand;
    // the widgets it created belong to the dialog.
    delete m_ui;
}

void TevkSlicePreferenceDialog::initDisplayMaps()
{
    m_cooldownMap = {{-1, tr("Auto")}, {0, "0 s"},   {1, "1 s"},   {2, "2 s"},  {3, "3 s"},
                     {5, "5 s"},       {10, "10 s"}, {15, "15 s"}, {20, "20 s"}};
    m_speedMap = {{-1, tr("Auto")}, {3, tr("High")}, {5, tr("Medium")}, {10, tr("Low")}};
    m_liftHeightMap = {{-1, tr("Auto")}, {0, "0 mm"}, {3, "3 mm"}, {8, "8 mm"}, {15, "15 mm"}};
    // The key k stands for a share of 100 / (k + 1) percent, rounded: 0 gives 100%, 4 gives 20%
    // and 99 gives 1%. A key that is not listed, such as 12, shows an empty text.
    m_ratioMap = {{0, "100%"}, {1, "50%"}, {2, "33%"}, {3, "25%"}, {4, "20%"}, {5, "17%"}, {6, "14%"},
                  {7, "12%"},  {8, "11%"}, {9, "10%"}, {10, "9%"}, {11, "8%"}, {13, "7%"}, {16, "6%"},
                  {19, "5%"},  {24, "4%"}, {32, "3%"}, {49, "2%"}, {99, "1%"}};
}

void TevkSlicePreferenceDialog::initHeader()
{
    m_treeModel->setHorizontalHeaderLabels({tr("Title"), tr("Description")});
    QFont font(QStringLiteral("Calibri"), 12, 75);
    m_ui->treeView->header()->setFont(font);
}

// Just stores the pointer. Sets of a model given after the tree was built are not added to it.
void TevkSlicePreferenceDialog::setCustomPreferenceModel(TevkSlicePreferenceModel* model)
{
    m_preferenceModel = model;
}

// Fills the tree, then follows the model's signals. Nothing is cleared or disconnected first, so
// this is meant to be called once with a model; a null model leaves the tree as it is.
void TevkSlicePreferenceDialog::setDefaultPreferenceModel(TevkSliceConfigureModel* model)
{
    m_defaultModel = model;
    if (!m_defaultModel)
        return;
    initDefaultPreferences();
    // Has to follow the default sets: it walks the resin rows they created and appends the user's
    // sets below them.
    initCustomPreferences();
    connect(m_defaultModel, &TevkSliceConfigureModel::resinSettingAdded, this,
            &TevkSlicePreferenceDialog::onResinSettingAdded);
    connect(m_defaultModel, &TevkSliceConfigureModel::resinSettingModified, this,
            &TevkSlicePreferenceDialog::onResinSettingModified);
    connect(m_defaultModel, &TevkSliceConfigureModel::resinSettingRemoved, this,
            &TevkSlicePreferenceDialog::onResinSettingRemoved);
}

void TevkSlicePreferenceDialog::appendResinRow(const QString& name, int id)
{
    // The id in ValueRole is the key by which findResinRowById later finds this row; the visible
    // name is not used for lookups.
    QStandardItem* resin = makeItem(name, ResinKind, id);
    m_treeModel->appendRow({resin, makeItem(QString(), ResinKind)});
    createResinItem(resin, id);
}

void TevkSlicePreferenceDialog::initDefaultPreferences()
{
    for (const auto& pair : m_defaultModel->getResinNamePairList())
        appendResinRow(pair.first, pair.second);
}

// Gives a resin its two built-in sets as the first two children. Both are titled "Default", so the
// description is what tells them apart. The descriptions stay untranslated because
// modifyResinDefaultSetting searches for these exact words.
void TevkSlicePreferenceDialog::createResinItem(QStandardItem* resinItem, int id)
{
    const ResinSetting resin = m_defaultModel->getResinSetting(id);
    QStandardItem* firstThree = makeItem(QStringLiteral("Default"), DefaultKind);
    resinItem->appendRow({firstThree, makeItem(QStringLiteral("FirstThree"), DefaultKind)});
    createSliceParameter(firstThree, resin.firstThree.parameter);
    QStandardItem* others = makeItem(QStringLiteral("Default"), DefaultKind);
    resinItem->appendRow({others, makeItem(QStringLiteral("Others"), DefaultKind)});
    createSliceParameter(others, resin.others.parameter);
}

void TevkSlicePreferenceDialog::initCustomPreferences()
{
    // Without a preference model the tree shows the built-in sets only.
    if (!m_preferenceModel)
        return;
    for (int row = 0; row < m_treeModel->rowCount(); ++row) {
        QStandardItem* resin = m_treeModel->item(row, 0);
        const int id = resin->data(ValueRole).toInt();
        initCustomPreferenceList(resin, m_preferenceModel->getPreferenceListById(id).sets);
    }
}

void TevkSlicePreferenceDialog::appendPreferenceRow(QStandardItem* resinItem, const QString& name,
                                                    const SliceParameter& parameter)
{
    // The name is stored twice. Editing changes the text alone, so ValueRole still holds the old
    // name when onItemChanged compares the two.
    QStandardItem* set = makeItem(name, PreferenceKind, name);
    // Replaces the read-only flags from makeItem, which makes the name the one cell of the set
    // that can be selected and edited.
    set->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    resinItem->appendRow({set, makeItem(QString(), PreferenceKind)});
    createSliceParameter(set, parameter);
}

void TevkSlicePreferenceDialog::initCustomPreferenceList(QStandardItem* resinItem, const QVector<SlicePreference>& sets)
{
    for (const SlicePreference& set : sets)
        appendPreferenceRow(resinItem, set.name, set.parameter);
}

// Appends one row per parameter. The title cell carries the parameter's key and the description
// cell its typed value, so the number can be read back without parsing the formatted text.
void TevkSlicePreferenceDialog::createSliceParameter(QStandardItem* parent, const SliceParameter& p)
{
    const auto add = [&](const QString& label, const QString& key, const QString& text, const QVariant& value) {
        parent->appendRow({makeItem(label, ParameterKind, key), makeItem(text, ParameterKind, value)});
    };
    // Looks up the label of a coded value. An unlisted value falls back to the number with its
    // unit, so a cooldown of 7 shows "7 s"; without a unit the text stays empty, as for a speed of
    // 4.
    const auto mapped = [](const QMap<int, QString>& map, int value, const QString& unit) {
        const auto it = map.constFind(value);
        if (it != map.cend())
            return *it;
        return unit.isEmpty() ? QString() : QString::number(value) + unit;
    };

    add(tr("Thickness"), "thickness", QString::number(p.thickness, 'f', 3) + " mm", p.thickness);
    add(tr("Exposure Time"), "exposure", QString::number(double(p.exposure), 'f', 1) + " s", p.exposure);
    add(tr("Cool Down Time"), "cooldown", mapped(m_cooldownMap, p.cooldown, " s"), p.cooldown);
    add(tr("Shrink"), "shrink", general(double(p.pixelShrink)) + " mm", p.pixelShrink);
    add(tr("OffsetX"), "offsetx", general(double(p.offsetX)), p.offsetX);
    add(tr("OffsetY"), "offsetY", general(double(p.offsetY)), p.offsetY);
    add(tr("LED Power"), "led_power", QString::number(p.ledPower), p.ledPower);
    add(tr("Motor Speed"), "speed", mapped(m_speedMap, p.speed, QString()), p.speed);
    add(tr("Rise Height"), "lift_height", mapped(m_liftHeightMap, p.liftHeight, " mm"), p.liftHeight);
    add(tr("Infill"), "infill", QString::number(p.infill) + " mm", p.infill);
    add(QStringLiteral("JVX"), "jvx", boolText(p.jvx), p.jvx);
    add(tr("Edge Flickering"), "flicker", boolText(p.flicker), p.flicker);
    add(tr("Edge Mask"), "flickerValue", general(double(p.flickerValue)) + " px", p.flickerValue);
    add(tr("Edge Edgexposure Dosage"), "flickerRatio", m_ratioMap.value(int(p.flickerRatio)), p.flickerRatio);
}

// Takes over the panel's values as the contents of the next added set, and its resin as the one
// that set goes to. Sets already in the tree are not changed.
void TevkSlicePreferenceDialog::onReceiveCurrentSliceInfo(SliceInfo info)
{
    m_currentText = info.preferenceName;
    m_currentResinId = info.resinType;
    m_currentParameter.thickness = info.thickness;
    m_currentParameter.exposure = info.exposure;
    m_currentParameter.cooldown = info.cooldown;
    m_currentParameter.pixelShrink = info.pixelShrink;
    m_currentParameter.flicker = info.flicker;
    m_currentParameter.flickerValue = info.flickerValue;
    m_currentParameter.flickerRatio = info.flickerRatio;
    m_currentParameter.ledPower = info.ledPower;
    m_currentParameter.speed = info.speed;
    m_currentParameter.liftHeight = info.height;
    m_currentParameter.infill = info.infill;
    m_currentParameter.pause = info.pause;
    m_currentParameter.jvx = info.jvx;
    m_currentParameter.offsetX = info.offsetX;
    m_currentParameter.offsetY = info.offsetY;

    for (int row = 0; row < m_treeModel->rowCount(); ++row) {
        const QModelIndex index = m_treeModel->index(row, 0);
        // Opens the panel's resin and folds the others.
        m_ui->treeView->setExpanded(index, index.data(ValueRole).toInt() == info.resinType);
    }
}

// Handles a rename typed into the tree. The signal also comes for changes made by code, including
// those below, so the handler has to settle when it is entered again: text and stored name are
// then equal, and setting an equal text changes nothing.
void TevkSlicePreferenceDialog::onItemChanged(QStandardItem* item)
{
    // The description cell of a set has the same kind, so the column has to be checked too.
    if (!item || item->data(KindRole).toInt() != PreferenceKind || item->column() != 0 || !item->parent())
        return;
    const QString oldName = item->data(ValueRole).toString();
    // Blanks around a name are not part of it: "A " is refused where "A" is taken.
    const QString newName = item->text().trimmed();
    const int resinId = item->parent()->data(ValueRole).toInt();
    if (newName == oldName || !checkPreferenceName(newName) || !m_preferenceModel ||
        m_preferenceModel->hasPreferenceName(resinId, newName)) {
        // Puts the stored name back when the new one is unchanged, not allowed or taken, or when
        // there is no model to hold it.
        item->setText(oldName);
        return;
    }
    m_preferenceModel->modifyPreferenceNameById(resinId, oldName, newName);
    // The stored name changes before the text. Each change signals again, and a nested call that
    // still saw the old name would try the same rename a second time.
    item->setData(newName, ValueRole);
    item->setText(newName);
}

// Adds a set under the resin last received from the slicing panel, whatever is selected in the
// tree. Without a preference model the set exists in the tree alone.
void TevkSlicePreferenceDialog::onAddButtonClicked()
{
    QStandardItem* resin = getCurrentResinItem();
    if (!resin) {
        TevkMessageBox::warning(nullptr, QPoint(0, 0), tr("Warning"), tr("Please select a resin first."), tr("OK"),
                                this);
        return;
    }
    const QString name = allocateName(QStringLiteral("New Preference"), resin);
    appendPreferenceRow(resin, name, m_currentParameter);
    if (m_preferenceModel) {
        SlicePreference set;
        set.name = name;
        set.parameter = m_currentParameter;
        m_preferenceModel->addPreferenceById(resin->data(ValueRole).toInt(), set);
    }
}

// Tries the base name first and then numbers from 1 until no child of the resin has that title.
// With "New Preference" and "New Preference1" taken, the result is "New Preference2".
QString TevkSlicePreferenceDialog::allocateName(const QString& base, QStandardItem* resinItem) const
{
    const auto taken = [resinItem](const QString& candidate) {
        for (int row = 0; row < resinItem->rowCount(); ++row)
            if (resinItem->child(row, 0)->text() == candidate)
                return true;
        return false;
    };
    QString candidate = base;
    for (int n = 1; taken(candidate); ++n)
        candidate = base + QString::number(n);
    return candidate;
}

// Removes the first selected set from the preference model and from the tree, then stops.
void TevkSlicePreferenceDialog::onDeleteButtonClicked()
{
    const QModelIndexList selected = m_ui->treeView->selectionModel()->selectedIndexes();
    for (const QModelIndex& index : selected) {
        if (index.column() != 0)
            continue;
        QStandardItem* item = m_treeModel->itemFromIndex(index);
        QStandardItem* resin = item ? item->parent() : nullptr;
        // Only set names can be selected; anything else is no set to remove.
        if (!resin || item->data(KindRole).toInt() != PreferenceKind)
            return;
        if (m_preferenceModel)
            m_preferenceModel->removePreferenceByid(resin->data(ValueRole).toInt(), item->text());
        // Comes last because it destroys the item, whose text is the key for the model's removal
        // above.
        resin->removeRow(item->row());
        return;
    }
}

void TevkSlicePreferenceDialog::onCloseButtonClicked()
{
    close();
}

void TevkSlicePreferenceDialog::onResinSettingAdded(int id)
{
    appendResinRow(m_defaultModel->getResinSetting(id).name, id);
}

void TevkSlicePreferenceDialog::onResinSettingModified(int id)
{
    QStandardItem* resin = getResinItemById(id);
    if (!resin)
        return;
    modifyResinDefaultSetting(resin, m_defaultModel->getResinSetting(id));
}

// Refreshes the values of the two built-in sets and leaves the user's sets alone. The match is on
// column 1, which is empty for user sets, so a user set named "Others" is not mistaken for a
// built-in one.
void TevkSlicePreferenceDialog::modifyResinDefaultSetting(QStandardItem* resinItem, const ResinSetting& resin)
{
    QStandardItem* firstThree = nullptr;
    QStandardItem* others = nullptr;
    for (int row = 0; row < resinItem->rowCount(); ++row) {
        const QStandardItem* description = resinItem->child(row, 1);
        const QString text = description ? description->text() : QString();
        if (text == QLatin1String("FirstThree"))
            firstThree = resinItem->child(row, 0);
        else if (text == QLatin1String("Others"))
            others = resinItem->child(row, 0);
    }
    if (firstThree) {
        // Replaces the parameter rows but keeps the set's own item, so it stays at its place under
        // the resin.
        firstThree->removeRows(0, firstThree->rowCount());
        createSliceParameter(firstThree, resin.firstThree.parameter);
    }
    if (others) {
        others->removeRows(0, others->rowCount());
        createSliceParameter(others, resin.others.parameter);
    }
}

void TevkSlicePreferenceDialog::onResinSettingRemoved(int id)
{
    const int row = findResinRowById(id);
    // Removing the row also destroys the resin's sets and their parameter rows in the tree; the
    // preference model is not touched here.
    if (row >= 0)
        m_treeModel->removeRow(row);
}

// Returns the row of the first resin with this id, or -1 if the tree has none.
int TevkSlicePreferenceDialog::findResinRowById(int id) const
{
    for (int row = 0; row < m_treeModel->rowCount(); ++row)
        if (m_treeModel->item(row, 0)->data(ValueRole).toInt() == id)
            return row;
    return -1;
}

QStandardItem* TevkSlicePreferenceDialog::getResinItemById(int id) const
{
    const int row = findResinRowById(id);
    return row < 0 ? nullptr : m_treeModel->item(row, 0);
}

QStandardItem* TevkSlicePreferenceDialog::getCurrentResinItem() const
{
    // Null until the id received from the panel matches a resin in the tree; the add button then
    // asks for a resin instead.
    return getResinItemById(m_currentResinId);
}

// Judges the name exactly as given, so callers trim it first. The comparison with "Default" is
// case-sensitive: "default" is allowed.
bool TevkSlicePreferenceDialog::checkPreferenceName(const QString& name)
{
    if (name == QLatin1String("Default"))
        return false;
    // Anchored so that the whole name has to fit the rule: "A/B" fails even though "A" alone would
    // match. An empty name and one of 49 characters fail by the length limits.
    static const QRegularExpression rule(
        QRegularExpression::anchoredPattern(QStringLiteral("[^%&',;=?$*/\\\\<>|:\"]{1,48}")));
    return rule.match(name).hasMatch();
}
