// The preferences editor: the tree it builds from the resin table and the user's sets, the
// value texts, adding, renaming and removing sets, and following resins that come, change and go.
#include "TevkSlicePreferenceDialog.h"
#include "helper_slicingui.h"

#include "TevkSliceConfigureModel.h"
#include "TevkSlicePreferenceModel.h"
#include "TevkTestEnv.h"

#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTreeView>

using SlicingUiTestHelper::MessageLog;

namespace {
const QStringList kLabels = {"Thickness",
                             "Exposure Time",
                             "Cool Down Time",
                             "Shrink",
                             "OffsetX",
                             "OffsetY",
                             "LED Power",
                             "Motor Speed",
                             "Rise Height",
                             "Infill",
                             "JVX",
                             "Edge Flickering",
                             "Edge Mask",
                             "Edge Edgexposure Dosage"};

// Label -> value text of the parameter rows under a set row.
QMap<QString, QString> values(const QStandardItem* set)
{
    QMap<QString, QString> map;
    for (int r = 0; r < set->rowCount(); ++r)
        map.insert(set->child(r, 0)->text(), set->child(r, 1)->text());
    return map;
}

QStringList childNames(const QStandardItem* resin)
{
    QStringList names;
    for (int r = 0; r < resin->rowCount(); ++r)
        names << resin->child(r, 0)->text() + "/" + resin->child(r, 1)->text();
    return names;
}

SliceInfo infoFor(int resin)
{
    SliceInfo info;
    info.resinType = resin;
    info.thickness = 0.05;
    info.exposure = 2.5f;
    info.cooldown = 3;
    info.speed = 5;
    info.height = 8;
    info.infill = 10;
    return info;
}

void clearStore()
{
    QSettings().remove("PreferenceSetting");
    QFile::remove(TevkSliceConfigureModel::userResinFilePath());
}
} // namespace

class TestPreferenceDialog : public QObject
{
    Q_OBJECT
    std::unique_ptr<TevkSliceConfigureModel> m_resins;
    std::unique_ptr<TevkSlicePreferenceModel> m_sets;
    std::unique_ptr<TevkSlicePreferenceDialog> m_dialog;

    QStandardItemModel* tree() { return m_dialog->treeModel(); }
    QStandardItem* resinRow(int id)
    {
        for (int r = 0; r < tree()->rowCount(); ++r)
            if (tree()->item(r, 0)->data(TevkSlicePreferenceDialog::ValueRole).toInt() == id)
                return tree()->item(r, 0);
        return nullptr;
    }
    QStandardItem* setRow(int id, const QString& name)
    {
        QStandardItem* resin = resinRow(id);
        for (int r = 0; resin && r < resin->rowCount(); ++r)
            if (resin->child(r, 1)->text().isEmpty() && resin->child(r, 0)->text() == name)
                return resin->child(r, 0);
        return nullptr;
    }
    void build()
    {
        m_dialog.reset();
        m_sets.reset(new TevkSlicePreferenceModel);
        m_resins.reset(new TevkSliceConfigureModel);
        m_dialog.reset(new TevkSlicePreferenceDialog);
        m_dialog->setCustomPreferenceModel(m_sets.get());
        m_dialog->setDefaultPreferenceModel(m_resins.get());
    }
    void add(int resin)
    {
        m_dialog->onReceiveCurrentSliceInfo(infoFor(resin));
        m_dialog->findChild<QPushButton*>("addButton")->click();
    }

private slots:
    void init()
    {
        clearStore();
        build();
    }
    void cleanup()
    {
        m_dialog.reset();
        m_sets.reset();
        m_resins.reset();
    }

    void treeShowsEveryResinWithItsDefaultsAndSets()
    {
        // Two user sets stored before the editor opens: they come after the defaults.
        SlicePreference a;
        a.name = "fine";
        a.parameter.thickness = 0.025;
        m_sets->addPreferenceById(5, a);
        a.name = "coarse";
        m_sets->addPreferenceById(5, a);
        build();

        const auto pairs = m_resins->getResinNamePairList();
        QCOMPARE(tree()->rowCount(), pairs.size());
        QCOMPARE(tree()->columnCount(), 2);
        QCOMPARE(tree()->horizontalHeaderItem(0)->text(), QString("Title"));
        QCOMPARE(tree()->horizontalHeaderItem(1)->text(), QString("Description"));
        for (int r = 0; r < pairs.size(); ++r) {
            QStandardItem* resin = tree()->item(r, 0);
            QCOMPARE(resin->text(), pairs.at(r).first);
            QCOMPARE(resin->data(TevkSlicePreferenceDialog::ValueRole).toInt(), pairs.at(r).second);
            QCOMPARE(resin->data(TevkSlicePreferenceDialog::KindRole).toInt(), 1);
            QVERIFY(!(resin->flags() & (Qt::ItemIsSelectable | Qt::ItemIsEditable)));
            QStringList expected = {"Default/FirstThree", "Default/Others"};
            if (pairs.at(r).second == 5)
                expected << "fine/"
                         << "coarse/";
            QCOMPARE(childNames(resin), expected);
            for (int c = 0; c < resin->rowCount(); ++c) {
                QStandardItem* set = resin->child(c, 0);
                QCOMPARE(set->rowCount(), 14);
                QStringList labels;
                for (int p = 0; p < 14; ++p) {
                    labels << set->child(p, 0)->text();
                    QVERIFY(!(set->child(p, 0)->flags() & (Qt::ItemIsSelectable | Qt::ItemIsEditable)));
                    QVERIFY(!(set->child(p, 1)->flags() & (Qt::ItemIsSelectable | Qt::ItemIsEditable)));
                }
                QCOMPARE(labels, kLabels);
                const bool user = c >= 2;
                QCOMPARE(bool(set->flags() & Qt::ItemIsEditable), user);
                QCOMPARE(bool(set->flags() & Qt::ItemIsSelectable), user);
                QVERIFY(!(resin->child(c, 1)->flags() & (Qt::ItemIsSelectable | Qt::ItemIsEditable)));
            }
        }

        // "kABS WHITE": first three 0.1 mm, 15 s, speed 10, LED 250; others 4.1 s, everything automatic.
        QStandardItem* abs = tree()->item(0, 0);
        const QMap<QString, QString> first = values(abs->child(0, 0));
        QCOMPARE(first.value("Thickness"), QString("0.100 mm"));
        QCOMPARE(first.value("Exposure Time"), QString("15.0 s"));
        QCOMPARE(first.value("Cool Down Time"), QString("Auto"));
        QCOMPARE(first.value("Shrink"), QString("0 mm"));
        QCOMPARE(first.value("OffsetX"), QString("1"));
        QCOMPARE(first.value("OffsetY"), QString("1"));
        QCOMPARE(first.value("LED Power"), QString("250"));
        QCOMPARE(first.value("Motor Speed"), QString("Low"));
        QCOMPARE(first.value("Rise Height"), QString("Auto"));
        QCOMPARE(first.value("Infill"), QString("10 mm"));
        QCOMPARE(first.value("JVX"), QString("false"));
        QCOMPARE(first.value("Edge Flickering"), QString("false"));
        QCOMPARE(first.value("Edge Mask"), QString("1 px"));
        QCOMPARE(first.value("Edge Edgexposure Dosage"), QString("100%"));
        const QMap<QString, QString> others = values(abs->child(1, 0));
        QCOMPARE(others.value("Exposure Time"), QString("4.1 s"));
        QCOMPARE(others.value("Motor Speed"), QString("Auto"));
        QCOMPARE(values(setRow(5, "fine")).value("Thickness"), QString("0.025 mm"));

        m_dialog->onReceiveCurrentSliceInfo(infoFor(5));
        m_dialog->show();
        SlicingUiTestHelper::saveScreenshot(m_dialog.get(), "preference_dialog");
    }

    void valueTexts_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("cooldown auto") << "Cool Down Time"
                                       << "cooldown" << -1.0 << "Auto";
        QTest::newRow("cooldown listed") << "Cool Down Time"
                                         << "cooldown" << 15.0 << "15 s";
        QTest::newRow("cooldown unlisted") << "Cool Down Time"
                                           << "cooldown" << 4.0 << "4 s";
        QTest::newRow("speed auto") << "Motor Speed"
                                    << "speed" << -1.0 << "Auto";
        QTest::newRow("speed high") << "Motor Speed"
                                    << "speed" << 3.0 << "High";
        QTest::newRow("speed medium") << "Motor Speed"
                                      << "speed" << 5.0 << "Medium";
        QTest::newRow("speed unlisted") << "Motor Speed"
                                        << "speed" << 7.0 << "";
        QTest::newRow("lift auto") << "Rise Height"
                                   << "height" << -1.0 << "Auto";
        QTest::newRow("lift 0") << "Rise Height"
                                << "height" << 0.0 << "0 mm";
        QTest::newRow("lift unlisted") << "Rise Height"
                                       << "height" << 5.0 << "5 mm";
        QTest::newRow("ratio 13.9") << "Edge Edgexposure Dosage"
                                    << "ratio" << 13.9 << "7%";
        QTest::newRow("ratio 12") << "Edge Edgexposure Dosage"
                                  << "ratio" << 12.0 << "";
        QTest::newRow("ratio 99") << "Edge Edgexposure Dosage"
                                  << "ratio" << 99.0 << "1%";
        QTest::newRow("thickness") << "Thickness"
                                   << "thickness" << 0.05 << "0.050 mm";
        QTest::newRow("infill") << "Infill"
                                << "infill" << 2.0 << "2 mm";
        QTest::newRow("shrink") << "Shrink"
                                << "shrink" << 0.000025 << "2.5e-05 mm";
        QTest::newRow("edge mask") << "Edge Mask"
                                   << "mask" << 2.5 << "2.5 px";
        QTest::newRow("exposure") << "Exposure Time"
                                  << "exposure" << 2.34 << "2.3 s";
    }
    void valueTexts()
    {
        QFETCH(QString, label);
        QFETCH(QString, field);
        QFETCH(double, value);
        QFETCH(QString, text);
        SliceInfo info = infoFor(3);
        if (field == "cooldown")
            info.cooldown = int(value);
        else if (field == "speed")
            info.speed = int(value);
        else if (field == "height")
            info.height = int(value);
        else if (field == "ratio")
            info.flickerRatio = float(value);
        else if (field == "thickness")
            info.thickness = value;
        else if (field == "infill")
            info.infill = int(value);
        else if (field == "shrink")
            info.pixelShrink = float(value);
        else if (field == "mask")
            info.flickerValue = float(value);
        else if (field == "exposure")
            info.exposure = float(value);
        m_dialog->onReceiveCurrentSliceInfo(info);
        m_dialog->findChild<QPushButton*>("addButton")->click();
        QStandardItem* set = setRow(3, "New Preference");
        QVERIFY(set);
        QCOMPARE(values(set).value(label), text);
    }

    void ratioTextsExistForNineteenKeys()
    {
        // Through a user resin's "Others" row, which is rebuilt on every change of the resin.
        ResinSetting resin;
        resin.name = "Ratios";
        const int id = m_resins->addResinSetting(resin);
        QList<int> keys;
        for (int ratio = 0; ratio <= 120; ++ratio) {
            resin = m_resins->getResinSetting(id);
            resin.others.parameter.flickerRatio = float(ratio);
            m_resins->modifyResinSetting(id, resin);
            if (!values(resinRow(id)->child(1, 0)).value("Edge Edgexposure Dosage").isEmpty())
                keys << ratio;
        }
        QCOMPARE(keys, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 16, 19, 24, 32, 49, 99}));
    }

    void addNamesNewSetsAndStoresTheCurrentValues()
    {
        add(5);
        add(5);
        QVERIFY(setRow(5, "New Preference"));
        QVERIFY(setRow(5, "New Preference1"));
        QVERIFY(m_sets->hasPreferenceName(5, "New Preference"));
        QVERIFY(m_sets->hasPreferenceName(5, "New Preference1"));
        const SlicePreference stored = m_sets->getPreferenceById(5, "New Preference1");
        QCOMPARE(stored.parameter.thickness, 0.05);
        QCOMPARE(stored.parameter.cooldown, 3);
        QCOMPARE(stored.parameter.liftHeight, 8);

        // A freed name is used again.
        setRow(5, "New Preference")->setText("A");
        add(5);
        QVERIFY(setRow(5, "New Preference"));
        QCOMPARE(childNames(resinRow(5)),
                 (QStringList{"Default/FirstThree", "Default/Others", "A/", "New Preference1/", "New Preference/"}));

        // The sets survive a restart, in order.
        build();
        QCOMPARE(childNames(resinRow(5)),
                 (QStringList{"Default/FirstThree", "Default/Others", "A/", "New Preference1/", "New Preference/"}));
    }

    void addWithoutAKnownResinWarns()
    {
        MessageLog log;
        m_dialog->findChild<QPushButton*>("addButton")->click(); // no slice info yet: resin 0
        QCOMPARE(log.only(), QString("Warning|Please select a resin first."));
        m_dialog->onReceiveCurrentSliceInfo(infoFor(4242));
        log.clear();
        m_dialog->findChild<QPushButton*>("addButton")->click();
        QCOMPARE(log.only(), QString("Warning|Please select a resin first."));
        QCOMPARE(QSettings().childGroups().contains("PreferenceSetting"), false);
    }

    void rename_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::newRow("plain") << "Fast"
                               << "Fast";
        QTest::newRow("Default") << "Default"
                                 << "";
        QTest::newRow("default lower case") << "default"
                                            << "default";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blanks only") << "   "
                                     << "";
        QTest::newRow("blanks around") << "  Fast  "
                                       << "Fast";
        QTest::newRow("blanks around Default") << " Default "
                                               << "";
        QTest::newRow("48 characters") << QString(48, 'x') << QString(48, 'x');
        QTest::newRow("49 characters") << QString(49, 'x') << "";
        QTest::newRow("other set of this resin") << "Other"
                                                 << "";
        QTest::newRow("other set, blank after") << "Other "
                                                << "";
        QTest::newRow("set of another resin") << "Elsewhere"
                                              << "Elsewhere";
        QTest::newRow("other case") << "other"
                                    << "other";
        for (QChar c : QString("%&',;=?$*/\\<>|:\""))
            QTest::newRow(qPrintable(QString("with ") + c)) << QString("a") + c + "b"
                                                            << "";
    }
    void rename()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        add(5);
        setRow(5, "New Preference")->setText("Other");
        add(5);
        add(3);
        setRow(3, "New Preference")->setText("Elsewhere");
        QStandardItem* item = setRow(5, "New Preference");
        QVERIFY(item);

        item->setText(typed);
        if (stored.isEmpty()) {
            QCOMPARE(item->text(), QString("New Preference"));
            QCOMPARE(item->data(TevkSlicePreferenceDialog::ValueRole).toString(), QString("New Preference"));
            QVERIFY(m_sets->hasPreferenceName(5, "New Preference"));
            QCOMPARE(m_sets->getPreferenceListById(5).sets.size(), 2);
        } else {
            QCOMPARE(item->text(), stored);
            QCOMPARE(item->data(TevkSlicePreferenceDialog::ValueRole).toString(), stored);
            QVERIFY(m_sets->hasPreferenceName(5, stored));
            QVERIFY(!m_sets->hasPreferenceName(5, "New Preference"));
        }
        QVERIFY(m_sets->hasPreferenceName(5, "Other"));
        QVERIFY(m_sets->hasPreferenceName(3, "Elsewhere"));
    }

    void removeTakesTheSelectedSetOnly()
    {
        add(5);
        add(5);
        QTreeView* view = m_dialog->findChild<QTreeView*>("treeView");
        QPushButton* remove = m_dialog->findChild<QPushButton*>("deleteButton");

        // Nothing selected, and default rows cannot be selected: nothing happens.
        remove->click();
        view->selectionModel()->select(resinRow(5)->child(0, 0)->index(), QItemSelectionModel::Select);
        remove->click();
        QCOMPARE(resinRow(5)->rowCount(), 4);
        QCOMPARE(m_sets->getPreferenceListById(5).sets.size(), 2);

        view->selectionModel()->select(setRow(5, "New Preference")->index(),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        remove->click();
        QCOMPARE(childNames(resinRow(5)), (QStringList{"Default/FirstThree", "Default/Others", "New Preference1/"}));
        QVERIFY(!m_sets->hasPreferenceName(5, "New Preference"));
        QVERIFY(m_sets->hasPreferenceName(5, "New Preference1"));
    }

    void sliceInfoExpandsItsResinOnly()
    {
        QTreeView* view = m_dialog->findChild<QTreeView*>("treeView");
        m_dialog->onReceiveCurrentSliceInfo(infoFor(5));
        for (int r = 0; r < tree()->rowCount(); ++r)
            QCOMPARE(view->isExpanded(tree()->index(r, 0)),
                     tree()->item(r, 0)->data(TevkSlicePreferenceDialog::ValueRole).toInt() == 5);
        m_dialog->onReceiveCurrentSliceInfo(infoFor(4242));
        for (int r = 0; r < tree()->rowCount(); ++r)
            QVERIFY(!view->isExpanded(tree()->index(r, 0)));
    }

    void resinsFollowTheModel()
    {
        const int rows = tree()->rowCount();
        ResinSetting resin;
        resin.name = "Mine";
        resin.firstThree.parameter.exposure = 12.0f;
        resin.others.parameter.exposure = 3.5f;
        const int id = m_resins->addResinSetting(resin);
        QCOMPARE(tree()->rowCount(), rows + 1);
        QStandardItem* row = tree()->item(rows, 0);
        QCOMPARE(row->text(), QString("Mine"));
        QCOMPARE(childNames(row), (QStringList{"Default/FirstThree", "Default/Others"}));
        QCOMPARE(values(row->child(1, 0)).value("Exposure Time"), QString("3.5 s"));

        // Its user sets stay when its defaults change; the name shown stays too.
        add(id);
        ResinSetting changed = m_resins->getResinSetting(id);
        changed.name = "Renamed";
        changed.others.parameter.exposure = 7.0f;
        changed.firstThree.parameter.cooldown = 20;
        m_resins->modifyResinSetting(id, changed);
        row = resinRow(id);
        QCOMPARE(row->text(), QString("Mine"));
        QCOMPARE(values(row->child(1, 0)).value("Exposure Time"), QString("7.0 s"));
        QCOMPARE(values(row->child(0, 0)).value("Cool Down Time"), QString("20 s"));
        QCOMPARE(childNames(row), (QStringList{"Default/FirstThree", "Default/Others", "New Preference/"}));

        m_resins->deleteResinSetting(id);
        QCOMPARE(tree()->rowCount(), rows);
        QVERIFY(!resinRow(id));
        // The resin's sets stay in the store.
        QVERIFY(m_sets->hasPreferenceName(id, "New Preference"));

        // Ids without a row are ignored.
        m_dialog->onResinSettingModified(4242);
        m_dialog->onResinSettingRemoved(4242);
        QCOMPARE(tree()->rowCount(), rows);
    }

    void nameRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");
        QTest::newRow("one character") << "a" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("Default") << "Default" << false;
        QTest::newRow("DEFAULT") << "DEFAULT" << true;
        QTest::newRow("inner blanks") << "my set 2" << true;
        QTest::newRow("unicode") << QString::fromUtf8("Schnell ü") << true;
    }
    void nameRule()
    {
        QFETCH(QString, name);
        QFETCH(bool, ok);
        QCOMPARE(TevkSlicePreferenceDialog::checkPreferenceName(name), ok);
    }

    void formHasThePartsSizesAndNames()
    {
        QCOMPARE(m_dialog->size(), QSize(582, 462));
        QCOMPARE(m_dialog->objectName(), QString("TevkSlicePreferenceDialog"));
        QVERIFY(m_dialog->windowFlags() & Qt::FramelessWindowHint);
        for (const char* name :
             {"widget", "widget_2", "m_pLabelTitle", "m_pBtnAboutusClose", "treeView", "addButton", "deleteButton"})
            QVERIFY2(m_dialog->findChild<QWidget*>(name), name);
        m_dialog->show();
        QVERIFY(m_dialog->isVisible());
        m_dialog->findChild<QPushButton*>("m_pBtnAboutusClose")->click();
        QVERIFY(!m_dialog->isVisible());
    }
};

TEVK_TEST_MAIN(TestPreferenceDialog)
#include "tst_preference_dialog.moc"
