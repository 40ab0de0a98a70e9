// Every typed number field of the slicing panels and their dialogs, driven as a user drives them:
// text typed (or pasted, or the field emptied), the field left with Tab, then the text it shows,
// the value its owner goes on with and the word beside it. A field takes the number typed or
// refuses the whole of it; no row ends with a number that was not typed. Run in the C and the
// German locale, where the comma is the decimal separator.
#include "Dialog.h"
#include "TevkAdvancedSettingDlg.h"
#include "TevkColorSlider.h"
#include "TevkLineEdit.h"
#include "TevkNumberField.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSliceConfigureModel.h"
#include "TevkSliceSettingManager.h"
#include "TevkThicknessConfigWidget.h"
#include "TevkUtils.h"
#include "TevkVectorJobWriter.h"
#include "ThicknessEditDialog.h"
#include "helper_slicingui.h"

#include "TevkTestEnv.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {
constexpr int kJvxGray = 6; // the fast-mode resin

TevkSliceConfigureModel* resins()
{
    return TevkSliceSettingManager::getInstance()->getSliceConfigModel();
}

void setType(const QString& type)
{
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(type);
}

// The upper panel and the layer editor, wired both ways as the workspace wires them.
struct Panel
{
    std::unique_ptr<TevkColorSlider> slider;
    std::unique_ptr<TevkThicknessConfigWidget> up;

    Panel()
    {
        slider.reset(new TevkColorSlider(nullptr, resins()));
        up.reset(new TevkThicknessConfigWidget(nullptr, resins(), true));
        up->setPreferenceModel(TevkSliceSettingManager::getInstance()->getSlicePreferenceModel());
        QObject::connect(up.get(), &TevkThicknessConfigWidget::resinTypeChanged, slider.get(),
                         &TevkColorSlider::onResinTypeChanged);
        QObject::connect(up.get(), &TevkThicknessConfigWidget::updateParameterinMemory, slider.get(),
                         &TevkColorSlider::updateUpParameter);
        QObject::connect(slider.get(), &TevkColorSlider::changeUpViewParameter, up.get(),
                         &TevkThicknessConfigWidget::onChangeViewParameter);
        up->initViewStatusByPrinterType();
        slider->setModelHeight(20.0);
        up->slotExtension(); // the advanced column open
    }
    // The range the upper panel edits, as the layer editor keeps it for the slice.
    SliceSegment range() const { return slider->getSegmentList().at(1); }
};

// One field: the widget typed into, the text it shows without unit, and the value its owner uses.
struct Field
{
    QWidget* widget = nullptr;
    std::function<double()> used;
    bool readWhileTyping = true; // its owner may read it at any time
};

QLineEdit* lineOf(QWidget* widget)
{
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return line;
    if (auto* box = qobject_cast<QComboBox*>(widget))
        return box->lineEdit();
    return widget->findChild<QLineEdit*>();
}

// The shown text without a spin box's suffix.
QString shownText(QWidget* widget)
{
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(widget))
        return spin->cleanText();
    if (auto* spin = qobject_cast<QSpinBox*>(widget))
        return spin->cleanText();
    return lineOf(widget)->text();
}

double typedNumber(const QString& typed)
{
    QString plain = typed;
    plain.replace(',', '.');
    return plain.toDouble();
}

// Which of the rows each field takes (the others it refuses whole); the rows below.
struct FieldRows
{
    const char* name;
    QStringList taken;
};

const QList<QPair<QString, QString>> kRows{{"2,5", "2,5"},   {"7,25", "7,25"},  {"30", "30"},     {"26", "26"},
                                           {"1e1", "1e1"},   {"0.05", "0.05"},  {"7.25", "7.25"}, {"1.0", "1.0"},
                                           {"-0.1", "-0.1"}, {"a letter", "x"}, {"emptied", ""},  {"a paste", "12abc"}};

const QList<FieldRows> kFields{
    // TORVU 2 writes a vector job: its exposure keeps tenths.
    {"exposure, TORVU 2", {"2,5", "1.0"}},
    // TORVU C writes an image job: milliseconds.
    {"exposure, TORVU C", {"2,5", "7,25", "7.25", "1.0"}},
    {"thickness", {"0.05"}},
    {"cool down", {"1.0"}},
    {"shrink", {"2,5", "1.0", "-0.1", "0.05"}},
    {"offset X", {"1.0"}},
    {"offset Y", {"1.0"}},
    {"rise height", {"1.0"}},
    {"LED power", {"30", "26", "1.0"}},
    {"resin dialog: shrink", {"2,5", "1.0", "-0.1", "0.05"}},
    {"resin dialog: offset X", {"1.0"}},
    {"resin dialog: LED power", {}}, // 100 to 300
    {"thickness box: thickness", {"0.05"}},
    {"thickness box: exposure", {"2,5", "1.0"}},
    {"advanced settings: wall thickness", {"30", "26", "1.0"}},
};
} // namespace

class TestNumberFields : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<SliceInfo>("SliceInfo");
        qRegisterMetaType<SliderInfo>("SliderInfo");
        SlicingUiTestHelper::applyTheme();
    }
    void cleanup()
    {
        QLocale::setDefault(QLocale::c());
        setType("TORVU 2");
    }

    void typedTextIsTakenWholeOrRefusedWhole_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<bool>("taken");
        for (const QString locale : {"C", "de_DE"}) {
            for (const FieldRows& field : kFields) {
                for (const auto& row : kRows) {
                    QTest::newRow(qPrintable(QString("%1, %2: %3").arg(locale, field.name, row.first)))
                        << locale << QString(field.name) << row.second << (row.first == "a paste")
                        << field.taken.contains(row.first);
                }
            }
        }
    }
    void typedTextIsTakenWholeOrRefusedWhole()
    {
        QFETCH(QString, locale);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, pasted);
        QFETCH(bool, taken);
        QLocale::setDefault(QLocale(locale));
        setType(field == "exposure, TORVU C" ? "TORVU C" : "TORVU 2");

        std::unique_ptr<Panel> panel;
        std::unique_ptr<QWidget> window;
        Field f;
        const auto spin = [](QWidget* w, const char* name) { return w->findChild<QAbstractSpinBox*>(name); };
        if (field.startsWith("resin dialog")) {
            auto* dialog = new Dialog(nullptr);
            window.reset(dialog);
            if (field.endsWith("shrink"))
                f.widget = dialog->findChild<QDoubleSpinBox*>("shrinkOthers");
            else if (field.endsWith("offset X"))
                f.widget = dialog->findChild<QDoubleSpinBox*>("offsetXOthers");
            else
                f.widget = dialog->findChild<QSpinBox*>("powerOthers");
            // What OK hands over: the dialog's own copy of the resin.
            f.used = [dialog, field] {
                const SliceParameter& p = dialog->getResinSetting().others.parameter;
                if (field.endsWith("shrink"))
                    return double(p.pixelShrink);
                if (field.endsWith("offset X"))
                    return double(p.offsetX);
                return double(p.ledPower);
            };
        } else if (field.startsWith("thickness box")) {
            auto* dialog = new ThicknessEditDialog(nullptr);
            window.reset(dialog);
            dialog->setThickness(0.1);
            dialog->setExposure(3.0);
            if (field.endsWith("thickness")) {
                f.widget = dialog->findChild<QLineEdit*>("thicknessLineEdit");
                // Read by OK only, once the field has been judged.
                f.used = [dialog] { return dialog->getThickness(); };
                f.readWhileTyping = false;
            } else {
                f.widget = dialog->findChild<QDoubleSpinBox*>("exposureSpinBox");
                f.used = [dialog] { return dialog->getExposure(); };
            }
        } else if (field.startsWith("advanced settings")) {
            auto* dialog = new TevkAdvancedSettingDlg(nullptr);
            window.reset(dialog);
            f.widget = dialog->findChild<QSpinBox*>("wallThicknessBox");
            f.used = [w = f.widget] { return double(static_cast<QSpinBox*>(w)->value()); };
        } else {
            panel.reset(new Panel);
            QWidget* up = panel->up.get();
            Panel* p = panel.get();
            if (field.startsWith("exposure")) {
                panel->up->setExposure(3.2f);
                f.widget = up->findChild<TevkLineEdit*>();
                f.used = [p] { return double(p->range().exposure); };
            } else if (field == "thickness") {
                f.widget = up->findChild<QComboBox*>("thicknessBox");
                f.used = [p] { return p->range().thickness; };
            } else if (field == "cool down") {
                f.widget = up->findChild<QComboBox*>("cooldownBox");
                f.used = [p] { return double(p->range().cooldown); };
            } else if (field == "shrink") {
                f.widget = spin(up, "shrinkSpin");
                f.used = [p] { return double(p->range().pixelShrink); };
            } else if (field == "offset X") {
                f.widget = spin(up, "offsetXSpin");
                f.used = [p] { return double(p->range().offsetX); };
            } else if (field == "offset Y") {
                f.widget = spin(up, "offsetYSpin");
                f.used = [p] { return double(p->range().offsetY); };
            } else if (field == "rise height") {
                f.widget = up->findChild<QComboBox*>("heightBox");
                f.used = [p] { return double(p->range().height); };
            } else {
                f.widget = spin(up, "powerSpin");
                f.used = [p] { return double(p->range().ledPower); };
            }
        }
        QVERIFY2(f.widget, qPrintable(field));
        QWidget* top = f.widget->window();
        top->show();
        QApplication::setActiveWindow(top);
        QVERIFY(QTest::qWaitForWindowActive(top));

        const QString shownBefore = shownText(f.widget);
        const double usedBefore = f.used();
        QLineEdit* line = lineOf(f.widget);
        f.widget->setFocus();
        QTRY_VERIFY(f.widget->hasFocus() || line->hasFocus());
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
        if (pasted) {
            QApplication::clipboard()->setText(typed);
            line->paste();
        } else {
            QTest::keyClicks(line, typed);
        }
        // While typing nothing is cut and nothing is used.
        QVERIFY2(shownText(f.widget) == typed, qPrintable(shownText(f.widget)));
        if (f.readWhileTyping)
            QCOMPARE(f.used(), usedBefore);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(!f.widget->hasFocus() && !line->hasFocus());
        const QString word = TevkNumberField::of(f.widget)->shownRefusal();
        if (taken) {
            QVERIFY2(std::fabs(typedNumber(shownText(f.widget)) - typedNumber(typed)) < 1e-9,
                     qPrintable(shownText(f.widget)));
            QVERIFY2(std::fabs(f.used() - typedNumber(typed)) < 1e-6, qPrintable(QString::number(f.used())));
            QCOMPARE(word, QString());
        } else {
            // The value before, shown as before, and a word that says why.
            QCOMPARE(shownText(f.widget), shownBefore);
            QCOMPARE(f.used(), usedBefore);
            QVERIFY(!word.isEmpty());
            QCoreApplication::processEvents();
            QCOMPARE(TevkNumberField::of(f.widget)->shownRefusal(), word);
        }
    }

    // The exposure typed in the panel of a printer whose job keeps tenths, left, and the job written
    // from the range: the job holds what the field shows, to its last digit.
    void jobHoldsWhatTheFieldShows_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<bool>("fastMode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        for (const auto& printer : {QPair<QString, bool>{"TORVU", false}, QPair<QString, bool>{"TORVU 2", false},
                                    QPair<QString, bool>{"TORVU PLUS JVX", true}}) {
            const QString name = printer.first + (printer.second ? ", fast mode" : "");
            QTest::newRow(qPrintable(name + ": 7.2")) << printer.first << printer.second << "7.2"
                                                      << "7.2";
            // Refused whole (the job keeps tenths): the field and the job keep the time before.
            QTest::newRow(qPrintable(name + ": 7.25")) << printer.first << printer.second << "7.25"
                                                       << "3.2";
            QTest::newRow(qPrintable(name + ": 7.125")) << printer.first << printer.second << "7.125"
                                                        << "3.2";
        }
    }
    void jobHoldsWhatTheFieldShows()
    {
        QFETCH(QString, printer);
        QFETCH(bool, fastMode);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        setType(printer);
        Panel panel;
        if (fastMode) {
            auto* resinBox = panel.up->findChild<QComboBox*>("resinTypeBox");
            resinBox->setCurrentIndex(resinBox->findText(resins()->getResinSetting(kJvxGray).name));
            auto* fast = panel.up->findChild<QCheckBox*>("jvxBox");
            QVERIFY(fast->isEnabled());
            fast->setChecked(true);
        }
        panel.up->setExposure(3.2f);
        auto* field = panel.up->findChild<TevkLineEdit*>();
        panel.up->show();
        QApplication::setActiveWindow(panel.up.get());
        QVERIFY(QTest::qWaitForWindowActive(panel.up.get()));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        field->selectAll();
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Tab);
        QTRY_VERIFY(!field->hasFocus());
        QCOMPARE(field->text(), shown);
        QCOMPARE(panel.range().jvx, fastMode);

        // One layer of the range written as the slicer writes it, read back by the job reader.
        QTemporaryDir dir;
        const QString path = dir.filePath("job.kstl");
        const bool seriesOne = TevkPrinterTypeMgr::isSeriesOne(printer);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            TevkVectorJobWriter writer(file,
                                       seriesOne ? TevkVectorJobWriter::Series::One : TevkVectorJobWriter::Series::Two,
                                       1440, 2560, 47.25f, [](double t) { return int(t * 6400.0); });
            if (!seriesOne)
                writer.writeVersion(2.0f);
            TevkSliceLayerInfo info;
            info.ledPower = 250;
            info.exposure = panel.range().exposure;
            info.cooldown = 2.0f;
            info.thickness = 0.05f;
            info.liftSpeed = 3;
            info.liftHeight = 5;
            info.sliceScale = 1;
            info.z = 0.05f;
            QPolygonF square;
            square << QPointF(0, 0) << QPointF(5, 0) << QPointF(5, 5) << QPointF(0, 5);
            QVERIFY(writer.writeLayer({square}, info));
            QVERIFY(writer.writeSummary(10.0, 1.0, 1));
        }
        auto layers = QSharedPointer<QVector<TevkSliceLayerInfo>>::create();
        QVERIFY(seriesOne ? TevkUtils::genSliceFileIndex(path, layers) : TevkUtils::genSliceFileIndex2(path, layers));
        QCOMPARE(layers->size(), 1);
        QCOMPARE(QString::number(double(layers->first().exposure), 'f', 1), shown);
    }
};

TEVK_TEST_MAIN(TestNumberFields)
#include "tst_number_fields.moc"
