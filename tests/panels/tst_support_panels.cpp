// The support tool's panels, driven as a user would: the automatic settings kept in the user
// settings, the field rules that keep sizes consistent, the edit panel's live and end signals,
// and the container that slides between them and forwards every request to the two managers.
#include "ISupportModifyObserver.h"
#include "TevkEditSupportUI.h"
#include "TevkGeneralSupportUI.h"
#include "TevkSupportParam.h"
#include "TevkSupportUIContainer.h"
#include "TevkTestEnv.h"
#include "TevkTestScreens.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Builds a fresh QSettings on each call. Objects in one process with the same organisation and
// application names share their data, so what a panel writes is visible to the next store()
// without a restart. The names must match the ones the panels use, or the checks would read a
// different store.
QSettings store()
{
    return QSettings(QStringLiteral("TEVK"), QStringLiteral("Tevk Desktop"));
}

// Looks the field up by its object name, through all levels below the panel. The names are matched
// exactly as the forms spell them: the body field is "m_Diamete" in the settings panel but
// "m_Diameter" in the edit panel. In a debug build the assert stops at a wrong name, before a null
// pointer is used.
QDoubleSpinBox* field(QWidget* panel, const char* name)
{
    auto* f = panel->findChild<QDoubleSpinBox*>(QLatin1String(name));
    Q_ASSERT(f);
    return f;
}

QComboBox* combo(QWidget* panel, const char* name)
{
    auto* c = panel->findChild<QComboBox*>(QLatin1String(name));
    Q_ASSERT(c);
    return c;
}

// The same lookup for other widget types. T appears only in the return type, so callers have to
// name it; findChild then matches type and object name together.
template <typename T> T* child(QWidget* panel, const char* name)
{
    auto* w = panel->findChild<T*>(QLatin1String(name));
    Q_ASSERT(w);
    return w;
}

// Types the text into the field as a user would and presses Enter.
void type(QDoubleSpinBox* f, const QString& text)
{
    f->setFocus();
    // Ctrl+A selects the old number so that the first key replaces it. Without it the new digits
    // would be inserted into the text already there.
    QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f, text);
    // Return is the confirmation: it makes the spin box emit editingFinished. Leaving it out would
    // turn the tests of typed values into tests of half-finished input.
    QTest::keyClick(f, Qt::Key_Return);
}

// Reads the style sheet set on the field itself, not the painted colour. The match is on plain
// text, so the panel has to write the colour with exactly these spaces.
bool isYellow(QDoubleSpinBox* f)
{
    return f->styleSheet().contains(QLatin1String("rgb(255, 255, 127)"));
}

// Writes down what the container hands to one manager.
class RecordingObserver : public ISupportModifyObserver
{
public:
    void startEditSupport() override { calls << QStringLiteral("startEditSupport"); }
    void applyEditSupport() override { calls << QStringLiteral("applyEditSupport"); }
    void endEditSupport() override { calls << QStringLiteral("endEditSupport"); }
    void changeEditMode(QString mode) override { calls << QStringLiteral("changeEditMode ") + mode; }
    // The float is widened to double and formatted with the default six significant digits, which
    // hides the rounding: 0.4f is about 0.400000006 as a double but is recorded as "0.4". That is
    // why expected entries can be written as short decimals.
    void updateModelHeight(const float& h) override { calls << QStringLiteral("updateModelHeight %1").arg(double(h)); }
    void beginEditTouchPointSize() override { calls << QStringLiteral("beginEditTouchPointSize"); }
    void editTouchPointSizeChanging(float r) override
    {
        calls << QStringLiteral("editTouchPointSizeChanging %1").arg(double(r));
    }
    void endEditTouchPointSize() override { calls << QStringLiteral("endEditTouchPointSize"); }
    void beginEditSupportHeadLength() override { calls << QStringLiteral("beginEditSupportHeadLength"); }
    void editSupportHeadLengthChanging(float l) override
    {
        calls << QStringLiteral("editSupportHeadLengthChanging %1").arg(double(l));
    }
    void endEditSupportHeadLength() override { calls << QStringLiteral("endEditSupportHeadLength"); }
    void beginEditSupportBodyRadius() override { calls << QStringLiteral("beginEditSupportBodyRadius"); }
    void editSupportBodyRadiusChanging(float r) override
    {
        calls << QStringLiteral("editSupportBodyRadiusChanging %1").arg(double(r));
    }
    void endEditSupportBodyRadius() override { calls << QStringLiteral("endEditSupportBodyRadius"); }
    void editSupportTouchAndHeadRate(float a, float b) override
    {
        // Both numbers go into one entry, first argument first, so swapped arguments would show
        // up: 0.5 and 0.7 are recorded as "editSupportTouchAndHeadRate 0.5 0.7".
        calls << QStringLiteral("editSupportTouchAndHeadRate %1 %2").arg(double(a)).arg(double(b));
    }
    void editSupportShowStateChanged() override { calls << QStringLiteral("editSupportShowStateChanged"); }
    void editCustomerGenerateChanged() override { calls << QStringLiteral("editCustomerGenerateChanged"); }
    void onRemoveAllSupports() override { calls << QStringLiteral("onRemoveAllSupports"); }
    void onRemoveAllSupportsOnSelectedModel() override
    {
        calls << QStringLiteral("onRemoveAllSupportsOnSelectedModel");
    }
    // One list for all the calls, so it keeps their order as well as their arguments. Tests
    // compare the whole list, which makes an extra or repeated call fail just as a missing one
    // does.
    QStringList calls;
};

// The container as the workspace sets it up, with both managers recorded.
struct Panels
{
    Panels()
    {
        // The container gets plain pointers to members of this struct. Both are set before a test
        // acts, so the lists start with the first request made through the panels.
        container.setModelInstanceObserver(&instances);
        container.setSupportInstanceObserver(&supports);
        // Keeps the emitted mode numbers in order; the container test expects 6 when editing
        // starts and 5 after it is applied.
        QObject::connect(&container, &TevkSupportUIContainer::changeOperationMode, [this](int mode) { modes << mode; });
    }
    TevkGeneralSupportUI* general() const { return container.generalPanel(); }
    TevkEditSupportUI* edit() const { return container.editPanel(); }

    // Declared before the container on purpose: members are destroyed in reverse order, so both
    // observers outlive the container that points at them.
    RecordingObserver instances, supports;
    TevkSupportUIContainer container;
    QList<int> modes;
};

} // namespace

// Stands in for the browser. QDesktopServices calls its handler by slot name on a QObject, which
// is why this needs Q_OBJECT and a slot and could not be a plain lambda.
class UrlCatcher : public QObject
{
    Q_OBJECT
public slots:
    // The name is passed as the string "openUrl" when the handler is set, and the slot has to take
    // one const QUrl&. A rename here would not be caught by the compiler.
    void openUrl(const QUrl& url) { opened << url; }

public:
    QList<QUrl> opened;
};

// Qt Test runs the private slots in order, and a slot ending in _data supplies the rows for the
// slot it is named after. TevkSupportParam::Instance() is shared by all cases and is not reset
// between them. Cases that depend on a size therefore either set it themselves or build a settings
// panel, which loads the parameters from the stored settings.
class TestSupportPanels : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and also before each data row, so one row's
    // stored value cannot reach the next.
    void init()
    {
        // Every case starts from a first start: nothing stored.
        QSettings s = store();
        // Removing the group name removes all keys below it, so a setting added to "Supports"
        // later is cleared too.
        s.remove(QStringLiteral("Supports"));
        s.sync();
    }

    // ---- the automatic settings panel

    void aFirstStartWritesAndShowsTheDefaults()
    {
        // Building the panel is all it takes: the defaults are stored, loaded into the parameters
        // and shown before any button is pressed.
        TevkGeneralSupportUI panel(nullptr);
        QSettings s = store();
        s.beginGroup(QStringLiteral("Supports"));
        // The keys are spelled as they are stored, "touchPiontSize" included. Pattern counts from
        // 0 while shape and raft type count from 1, so 0, 1 and 4 stand for "Tree", "Plus" and
        // "Full" in the checks below.
        const QList<QPair<QString, double>> expected{
            {"spacing", 4.8}, {"diameter", 2},    {"lengthOfHead", 3.0}, {"touchPiontSize", 1.0}, {"pattern", 0},
            {"shape", 1},     {"headRatio", 0.8}, {"raftType", 4},       {"raftThickness", 1.0},  {"tiltAngle", 0}};
        for (const auto& e : expected) {
            // Presence is checked separately because a missing key also reads as 0, which would
            // pass for pattern and tiltAngle, whose default is 0.
            QVERIFY2(s.contains(e.first), qPrintable(e.first));
            QCOMPARE(s.value(e.first).toDouble(), e.second);
        }
        // Compares the text, not just the number, so the two decimals and the unit suffix are
        // covered as well.
        QCOMPARE(field(&panel, "m_Space")->text(), QStringLiteral("4.80 mm"));
        QCOMPARE(field(&panel, "m_Diamete")->value(), 2.0);
        QCOMPARE(field(&panel, "m_HeadLength")->value(), 3.0);
        QCOMPARE(field(&panel, "m_TouchPointSize")->value(), 1.0);
        QCOMPARE(combo(&panel, "m_SupportStyle")->currentText(), QStringLiteral("Tree"));
        QCOMPARE(combo(&panel, "m_SupportShape")->currentText(), QStringLiteral("Plus"));
        QCOMPARE(combo(&panel, "m_HeadType")->currentText(), QStringLiteral("80%"));
        QCOMPARE(combo(&panel, "m_BaseType")->currentText(), QStringLiteral("Full"));
        QCOMPARE(field(&panel, "m_BaseThickness")->value(), 1.0);
        QCOMPARE(field(&panel, "m_TitleAngle")->value(), 0.0);
        const TevkSupportParam* p = TevkSupportParam::Instance();
        // The settings and the fields hold diameters, the parameters hold radii: a stored diameter
        // of 2 becomes 1.0, a touch point of 1.0 becomes 0.5.
        QCOMPARE(p->supportBodyRadius(), 1.0f);
        QCOMPARE(p->supportTouchPointRadius(), 0.5f);
        QCOMPARE(p->currentTouchHeadRate(), 0.8f);
        QCOMPARE(p->baseStyle(), TevkSupportParam::Full);
        // The advanced rows start folded away, the lift height yellow (0 is below 4 mm).
        QCOMPARE(panel.height(), 255);
        // isHidden is used because the panel itself was never shown. In that state isVisible is
        // false for its children whether they are folded away or not, so it would prove nothing.
        QVERIFY(combo(&panel, "m_SupportStyle")->isHidden());
        QVERIFY(isYellow(field(&panel, "m_ModelHeight")));
    }

    // Whatever is stored, generation gets a number the panel can show: a missing or unreadable
    // value takes its default, every value is held to its field's bounds, and the panel shows
    // exactly what generation uses.
    void storedValuesAreReadSafely_data()
    {
        // "key" is the name in the settings, "used" the entry looked up in the map of the test
        // below. They differ for some sizes, such as lengthOfHead and headLength, because the map
        // is named by what generation reads.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("used");
        QTest::addColumn<double>("expected");
        QTest::newRow("spacing not a number") << "spacing" << QVariant("abc") << "spacing" << 4.8;
        QTest::newRow("spacing empty") << "spacing" << QVariant("") << "spacing" << 4.8;
        // A readable 0 is not treated as missing: it is raised to the field's lower bound, 0.5,
        // whereas the empty and non-numeric texts above fall back to the default 4.8.
        QTest::newRow("spacing 0") << "spacing" << QVariant(0) << "spacing" << 0.5;
        QTest::newRow("spacing 50") << "spacing" << QVariant(50.0) << "spacing" << 10.0;
        QTest::newRow("diameter not a number") << "diameter" << QVariant("x") << "diameter" << 2.0;
        QTest::newRow("diameter 0.2") << "diameter" << QVariant(0.2) << "diameter" << 0.5;
        QTest::newRow("head length 99") << "lengthOfHead" << QVariant(99) << "headLength" << 15.0;
        QTest::newRow("touch point -1") << "touchPiontSize" << QVariant(-1) << "touch" << 0.2;
        QTest::newRow("tilt 12.5 stays") << "tiltAngle" << QVariant(12.5) << "tilt" << 12.5;
        QTest::newRow("tilt -3") << "tiltAngle" << QVariant(-3) << "tilt" << 0.0;
        QTest::newRow("tilt 45") << "tiltAngle" << QVariant(45) << "tilt" << 20.0;
        // The rate is picked from a fixed list, so bounds alone are not enough: 0.75 lies within
        // the range but is not an entry and becomes 0.8, while 3 is brought down to 1.0.
        QTest::newRow("head ratio 0.75 to a listed one") << "headRatio" << QVariant(0.75) << "rate" << 0.8;
        QTest::newRow("head ratio 3") << "headRatio" << QVariant(3) << "rate" << 1.0;
        QTest::newRow("pattern 5") << "pattern" << QVariant(5) << "pattern" << 1.0;
        // Shapes count from 1, so 0 is below the lowest one and becomes 1. For the pattern, which
        // counts from 0, the same stored 0 would be valid.
        QTest::newRow("shape 0") << "shape" << QVariant(0) << "shape" << 1.0;
        QTest::newRow("raft type 9") << "raftType" << QVariant(9) << "raft" << 4.0;
        // Tells rounding from truncation: 1.6 has to give 2, where cutting off the decimals would
        // give 1.
        QTest::newRow("raft type 1.6 rounds") << "raftType" << QVariant(1.6) << "raft" << 2.0;
        QTest::newRow("raft thickness 3") << "raftThickness" << QVariant(3) << "thickness" << 2.0;
    }
    void storedValuesAreReadSafely()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QString, used);
        QFETCH(double, expected);
        {
            // The value must be stored before the panel is built, since the constructor is what
            // reads it. The inner scope also ends this QSettings object, and its pending write,
            // before that happens.
            QSettings s = store();
            s.setValue(QStringLiteral("Supports/") + key, stored);
        }
        TevkGeneralSupportUI panel(nullptr);
        const TevkSupportParam* p = TevkSupportParam::Instance();
        // Pairs what generation would use with what the panel shows, both in the same unit. Radii
        // are doubled into diameters, cleanText drops the unit suffix, and combo indexes that
        // start at 0 get 1 added where the parameter counts from 1. With raft type 4 the combo is
        // at index 3 and both sides read 4.
        const QMap<QString, QPair<double, QString>> seen{
            {"spacing", {p->supportPointSpace(), field(&panel, "m_Space")->cleanText()}},
            {"diameter", {2 * p->supportBodyRadius(), field(&panel, "m_Diamete")->cleanText()}},
            {"headLength", {p->supportHeadLength(), field(&panel, "m_HeadLength")->cleanText()}},
            {"touch", {2 * p->supportTouchPointRadius(), field(&panel, "m_TouchPointSize")->cleanText()}},
            {"tilt", {p->tiltAngle(), field(&panel, "m_TitleAngle")->cleanText()}},
            {"thickness", {p->footHeight(), field(&panel, "m_BaseThickness")->cleanText()}},
            {"rate", {p->currentTouchHeadRate(), combo(&panel, "m_HeadType")->currentData().toString()}},
            {"pattern", {double(p->supportStyle()), QString::number(combo(&panel, "m_SupportStyle")->currentIndex())}},
            {"shape",
             {double(p->supportShape()), QString::number(combo(&panel, "m_SupportShape")->currentIndex() + 1)}},
            {"raft", {double(p->baseStyle()), QString::number(combo(&panel, "m_BaseType")->currentIndex() + 1)}},
        };
        // Needed because looking up an absent name in a const QMap quietly yields 0 and an empty
        // text. A mistyped name in a row that expects 0, such as "tilt -3", would otherwise pass.
        QVERIFY(seen.contains(used));
        // The parameters are floats, so an exact comparison with a double literal would fail: 4.8
        // stored as a float is about 4.80000019, an error near 2e-7, well inside the 1e-6 allowed
        // here.
        QVERIFY2(qAbs(seen[used].first - expected) < 1e-6, qPrintable(QString::number(seen[used].first)));
        QCOMPARE(seen[used].second.toDouble(), expected); // shown equals used
    }

    // Plays two runs of the program in one test: the first panel saves and is destroyed, the
    // second has to find the value again. The half degree matters, because a value handled as a
    // whole number anywhere along the way would come back changed.
    void aTiltOfTwelveAndAHalfSurvivesARestart()
    {
        {
            TevkGeneralSupportUI panel(nullptr);
            field(&panel, "m_TitleAngle")->setValue(12.5);
            // Changing the field alone is not what this relies on: the click on Generate is the
            // step that writes the settings.
            QTest::mouseClick(child<QPushButton>(&panel, "m_pBtnGenerateSupport"), Qt::LeftButton);
        }
        QCOMPARE(store().value(QStringLiteral("Supports/tiltAngle")).toDouble(), 12.5);
        // Wipes the shared parameter, so that the 12.5 checked below can only have come from the
        // stored settings and not from what the first panel left in memory.
        TevkSupportParam::Instance()->setTiltAngle(0, false);
        TevkGeneralSupportUI restarted(nullptr);
        QCOMPARE(TevkSupportParam::Instance()->tiltAngle(), 12.5f);
        QCOMPARE(field(&restarted, "m_TitleAngle")->value(), 12.5);
    }

    // Generation is asked for before the settings are written, so it reads the parameters.
    void generateAsksBeforeItSaves()
    {
        TevkGeneralSupportUI panel(nullptr);
        field(&panel, "m_HeadLength")->setValue(4.5);
        // -1 is not a length the panel would store, so a signal that never arrives fails the
        // comparison below instead of looking like a stored value.
        double storedAtRequest = -1;
        // The connection is direct, so the lambda runs inside the click, at the very moment
        // generation is requested, and sees the store as it is then.
        connect(&panel, &TevkGeneralSupportUI::sig_startGenerateSupport, this, [&storedAtRequest] {
            storedAtRequest = store().value(QStringLiteral("Supports/lengthOfHead")).toDouble();
        });
        QTest::mouseClick(child<QPushButton>(&panel, "m_pBtnGenerateSupport"), Qt::LeftButton);
        // Still the default written when the panel was built. The new 4.5 appears only once the
        // click has returned, which means the parameters, not the settings, have to be current
        // when the signal is sent.
        QCOMPARE(storedAtRequest, 3.0);
        QCOMPARE(store().value(QStringLiteral("Supports/lengthOfHead")).toDouble(), 4.5);
    }

    // The rules between the sizes: a touch point never wider than the body, a head never shorter,
    // supports never wider than their spacing (up to 3 mm).
    void fieldRules_data()
    {
        // Both vectors hold diameter, touch point, head length and spacing in this order. The rows
        // give all four afterwards, so a rule that moves a size it should leave alone fails too.
        QTest::addColumn<QVector<double>>("before"); // diameter, touch point, head, spacing
        QTest::addColumn<QString>("edited");
        QTest::addColumn<double>("value");
        QTest::addColumn<QVector<double>>("after");
        const QVector<double> defaults{2.0, 1.0, 3.0, 4.8};
        // The 1.0 mm touch point no longer fits on a 0.8 mm body and shrinks to 0.8. The 3.0 mm
        // head is still longer than the body and stays.
        QTest::newRow("narrower body pulls the touch point")
            << defaults << "m_Diamete" << 0.8 << QVector<double>{0.8, 0.8, 3.0, 4.8};
        QTest::newRow("wider body pulls the head")
            << defaults << "m_Diamete" << 3.5 << QVector<double>{3.5, 1.0, 3.5, 4.8};
        // One edit sets off two rules: the head grows from 3.0 to 5.0 and the spacing from 4.8 to
        // 5.0, while the touch point, already narrower than the body, is left alone.
        QTest::newRow("body wider than the spacing")
            << defaults << "m_Diamete" << 5.0 << QVector<double>{5.0, 1.0, 5.0, 5.0};
        // The spacing wins when it is the size being edited: the 2.0 mm body is cut to 1.5.
        // Compare the row above, where the body was edited and the spacing gave way.
        QTest::newRow("close spacing narrows the body")
            << defaults << "m_Space" << 1.5 << QVector<double>{1.5, 1.0, 3.0, 1.5};
        // The new spacing of 3.5 lies above 3 mm, so the 4.0 mm body may stay wider than it.
        QTest::newRow("the rule stops at 3 mm")
            << QVector<double>{4.0, 1.0, 4.0, 4.8} << "m_Space" << 3.5 << QVector<double>{4.0, 1.0, 4.0, 3.5};
        QTest::newRow("equal in whole hundredths")
            << QVector<double>{0.57, 0.5, 3.0, 4.8} << "m_Space" << 0.56 << QVector<double>{0.57, 0.5, 3.0, 0.56};
    }
    void fieldRules()
    {
        QFETCH(QVector<double>, before);
        QFETCH(QString, edited);
        QFETCH(double, value);
        QFETCH(QVector<double>, after);
        // The panel has to come first: building it loads the stored settings into the parameters
        // and would overwrite sizes set earlier. The sizes are then set as radii, without
        // notifying, and updateUIParam brings them all into the fields together.
        TevkGeneralSupportUI panel(nullptr);
        TevkSupportParam* p = TevkSupportParam::Instance();
        p->setSupportBodyRadius(float(before[0] / 2), false);
        p->setSupportTouchPointRadius(float(before[1] / 2), false);
        p->setSupportHeadLength(float(before[2]), false);
        p->setSupportPointSpace(float(before[3]), false);
        panel.updateUIParam();
        // Setting the value from code takes the same path as a step with the arrows: the field
        // reports a changed value and the rules run before setValue returns.
        field(&panel, edited.toLatin1().constData())->setValue(value);
        const QVector<double> shown{field(&panel, "m_Diamete")->value(), field(&panel, "m_TouchPointSize")->value(),
                                    field(&panel, "m_HeadLength")->value(), field(&panel, "m_Space")->value()};
        QCOMPARE(shown, after);
        // Checks the parameters as well as the fields, since a rule that only corrected the
        // display would leave generation with the old size. Radii are doubled to compare with the
        // diameters in the row.
        const QVector<double> used{2 * double(p->supportBodyRadius()), 2 * double(p->supportTouchPointRadius()),
                                   double(p->supportHeadLength()), double(p->supportPointSpace())};
        for (int i = 0; i < 4; ++i)
            QVERIFY2(qAbs(used[i] - after[i]) < 1e-5, qPrintable(QStringLiteral("size %1: %2").arg(i).arg(used[i])));
    }

    // Which edits announce a changed size to the edit panel: each exactly once (the form's own
    // connections do not double them), and none for the spacing and the two switches.
    void editedSizesAreAnnouncedOnce_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("announced");
        QTest::newRow("Spacing") << "m_Space" << 0;
        QTest::newRow("Head Length") << "m_HeadLength" << 1;
        QTest::newRow("TouchPoint Size") << "m_TouchPointSize" << 1;
        QTest::newRow("Base Thickness") << "m_BaseThickness" << 1;
        QTest::newRow("Tilt Angle") << "m_TitleAngle" << 1;
        QTest::newRow("Pattern") << "m_SupportStyle" << 1;
        QTest::newRow("Shape") << "m_SupportShape" << 1;
        QTest::newRow("Head Type") << "m_HeadType" << 1;
        QTest::newRow("Base Type") << "m_BaseType" << 1;
        QTest::newRow("Internal") << "m_pCBInternalSupport" << 0;
        QTest::newRow("Connection") << "m_connection" << 0;
    }
    void editedSizesAreAnnouncedOnce()
    {
        QFETCH(QString, edit);
        QFETCH(int, announced);
        TevkGeneralSupportUI panel(nullptr);
        panel.changeAdvancedItemsVisiable(true);
        panel.show();
        // The spy is created after the panel is built and unfolded, so signals from the setup are
        // not counted.
        QSignalSpy edited(&panel, &TevkGeneralSupportUI::sig_editedParam);
        QWidget* w = panel.findChild<QWidget*>(edit);
        QVERIFY(w);
        TevkSupportParam* p = TevkSupportParam::Instance();
        if (auto* f = qobject_cast<QDoubleSpinBox*>(w)) {
            // From the defaults, half a unit more stays within each field's bounds and breaks none
            // of the size rules, for example touch point 1.0 to 1.5 on a 2.0 mm body. No second
            // size is pulled along, so a count of 1 belongs to the edited field alone.
            f->setValue(f->value() + 0.5);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            // The remainder wraps past the end. Base Type starts on its last entry, where one more
            // would be no valid index, so it goes to the first one and still counts as a change.
            c->setCurrentIndex((c->currentIndex() + 1) % c->count());
        } else {
            auto* box = qobject_cast<QCheckBox*>(w);
            // Clicks near the left edge, on the check mark itself. The centre of a wide check box
            // can lie beyond its text, where a click does not toggle it.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
            QVERIFY(!box->isChecked());
            QCOMPARE(edit == QLatin1String("m_connection") ? p->hasConn() : p->internalSupport(), false);
            // Switches the box back on, which checks the other direction and also leaves the
            // shared parameter true for the cases that follow.
            box->click();
            QCOMPARE(edit == QLatin1String("m_connection") ? p->hasConn() : p->internalSupport(), true);
        }
        QCOMPARE(edited.count(), announced);
    }

    // A typed value counts when it is confirmed: the digits on the way to it never apply the
    // field rules (typing 1.5 passes through 1, which would pull a 1.2 touch point down for good).
    void aTypedValueAppliesOnlyWhenConfirmed()
    {
        TevkGeneralSupportUI panel(nullptr);
        panel.show();
        // Set before the spy exists, so this change is not counted. 1.2 is chosen to lie between
        // 1, which the typing passes through, and 1.5, which it ends on.
        field(&panel, "m_TouchPointSize")->setValue(1.2);
        QSignalSpy edited(&panel, &TevkGeneralSupportUI::sig_editedParam);
        type(field(&panel, "m_Diamete"), QStringLiteral("1.5"));
        QCOMPARE(field(&panel, "m_Diamete")->value(), 1.5);
        QCOMPARE(field(&panel, "m_TouchPointSize")->value(), 1.2);
        QCOMPARE(TevkSupportParam::Instance()->supportTouchPointRadius(), 0.6f);
        // Three keys and a Return add up to one announcement, so neither the digits nor the
        // confirmation report the size a second time.
        QCOMPARE(edited.count(), 1);
    }

    void theLiftHeightIsColouredAndSent_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("yellow");
        // 3.99 is the last value below the limit that a field with two decimals can hold, and 4.00
        // the first that is no longer yellow; together they pin the comparison as "less than 4".
        QTest::newRow("3.99") << 3.99 << true;
        QTest::newRow("4.00") << 4.0 << false;
        QTest::newRow("0") << 0.0 << true;
        QTest::newRow("-2") << -2.0 << true;
        QTest::newRow("12") << 12.0 << false;
    }
    void theLiftHeightIsColouredAndSent()
    {
        QFETCH(double, height);
        QFETCH(bool, yellow);
        TevkGeneralSupportUI panel(nullptr);
        QSignalSpy sent(&panel, &TevkGeneralSupportUI::sig_modelHeightChanged);
        // Starts from a height other than the tested one, because a spin box reports nothing when
        // it is set to the value it already has. The row with 0 needs this too, as a new panel
        // shows 0.
        panel.setModelHeight(float(height == 4.0 ? 1.0 : 4.0));
        QCOMPARE(sent.count(), 0); // shown, not sent back
        field(&panel, "m_ModelHeight")->setValue(height);
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.first().first().toFloat(), float(height));
        QCOMPARE(isYellow(field(&panel, "m_ModelHeight")), yellow);
    }

    // The field ends at 100, so 150 is shown as 100.00 mm. The cut value is not sent to the models
    // either: showing a height must not move anything, even when the field had to change it.
    void aShownHeightIsHeldToTheField()
    {
        TevkGeneralSupportUI panel(nullptr);
        QSignalSpy sent(&panel, &TevkGeneralSupportUI::sig_modelHeightChanged);
        panel.setModelHeight(150);
        QCOMPARE(field(&panel, "m_ModelHeight")->text(), QStringLiteral("100.00 mm"));
        QVERIFY(!isYellow(field(&panel, "m_ModelHeight")));
        QCOMPARE(sent.count(), 0);
    }

    // Values set behind the panel's back that its fields cannot show are written back as shown.
    void aRefreshWritesBackWhatItClamps()
    {
        TevkGeneralSupportUI panel(nullptr);
        TevkSupportParam* p = TevkSupportParam::Instance();
        // Registered so that the notification reaches this panel; the three sizes set with false
        // wait until the last call, made with true, refreshes the panel once for all of them.
        p->registerParamDelegate(&panel);
        p->setSupportBodyRadius(1.0f, false);
        p->setSupportTouchPointRadius(1.5f, false); // 3 mm on a 2 mm body
        p->setTiltAngle(33.0f, false);
        p->setSupportPointSpace(0.0f, true);
        // Done before the checks, because a failing QCOMPARE returns from the function at once and
        // would leave the destroyed panel registered with the shared parameters.
        p->unRegisterParamDelegate(&panel);
        QCOMPARE(p->supportPointSpace(), 0.5f);
        // The 3 mm touch point is cut to the 2 mm body, which is a radius of 1.0. The tilt of 33
        // ends at its upper bound of 20 in the same refresh.
        QCOMPARE(p->supportTouchPointRadius(), 1.0f);
        QCOMPARE(p->tiltAngle(), 20.0f);
        QCOMPARE(field(&panel, "m_TouchPointSize")->value(), 2.0);
    }

    void theAdvancedRowsFoldOut()
    {
        TevkGeneralSupportUI panel(nullptr);
        // Shown for real, since isVisible below is true only when all the parents are visible too.
        panel.show();
        QSignalSpy checked(&panel, &TevkGeneralSupportUI::sig_advencedChecked);
        auto* advanced = child<QPushButton>(&panel, "pushButton_advanced");
        advanced->click();
        QCOMPARE(panel.height(), 400);
        for (const char* name : {"m_SupportStyle", "m_SupportShape", "m_HeadType", "m_BaseType"})
            QVERIFY2(combo(&panel, name)->isVisible(), name);
        QVERIFY(field(&panel, "m_TitleAngle")->isVisible());
        QVERIFY(child<QLabel>(&panel, "label_baseThickness")->isVisible());
        advanced->click();
        QCOMPARE(panel.height(), 255);
        QVERIFY(!field(&panel, "m_BaseThickness")->isVisible());
        // One signal per click, carrying the new state: true for unfolding, false for folding away
        // again.
        QCOMPARE(checked.count(), 2);
        QCOMPARE(checked.at(0).first().toBool(), true);
        QCOMPARE(checked.at(1).first().toBool(), false);
    }

    // ---- the edit panel

    void theEditPanelLimitsFollowTheBody()
    {
        // Set before the panel is built, because the edit panel takes its sizes from the shared
        // parameters, where earlier cases may have left others.
        TevkSupportParam::Instance()->setSupportBodyRadius(1.0f, false);
        TevkSupportParam::Instance()->setSupportHeadLength(3.0f, false);
        TevkSupportParam::Instance()->setSupportTouchPointRadius(0.5f, false);
        TevkEditSupportUI panel(nullptr);
        QCOMPARE(field(&panel, "m_Diameter")->value(), 2.0);
        // The limits are taken from the body: at 2.0 mm the touch point can be at most 2.0 wide
        // and the head has to be at least 2.0 long. They must move whenever the diameter does, or
        // the fields would accept sizes that break the rules.
        QCOMPARE(field(&panel, "m_TouchPointSize")->maximum(), 2.0);
        QCOMPARE(field(&panel, "m_HeadLength")->minimum(), 2.0);
        QCOMPARE(combo(&panel, "m_mode")->currentText(), QStringLiteral("Normal"));
        QCOMPARE(TevkSupportParam::Instance()->editModeStyle(), TevkSupportParam::Normal);
        QVERIFY(!child<QCheckBox>(&panel, "m_pCBLittleSupport")->isEnabled());
    }

    // A size set behind the panel's back that breaks its bounds is written back as shown.
    void theEditPanelWritesBackWhatItClamps()
    {
        TevkEditSupportUI panel(nullptr);
        TevkSupportParam* p = TevkSupportParam::Instance();
        p->setSupportBodyRadius(1.0f, false);
        p->setSupportHeadLength(1.0f, false);       // shorter than the 2 mm body
        p->setSupportTouchPointRadius(1.5f, false); // 3 mm on a 2 mm body
        // Nothing has told the panel about the new sizes, since they were set without notifying.
        // This call reads them, clamps them to the limits of the 2 mm body and writes the clamped
        // values back.
        panel.updateUIParam();
        QCOMPARE(field(&panel, "m_TouchPointSize")->value(), 2.0);
        QCOMPARE(field(&panel, "m_HeadLength")->value(), 2.0);
        QCOMPARE(p->supportTouchPointRadius(), 1.0f);
        QCOMPARE(p->supportHeadLength(), 2.0f);
    }

    // A narrower body first pulls the touch point down (its signals come from inside the body's
    // handler), then reports itself; sizes travel as radii.
    void aNarrowerBodySignalsInOrder()
    {
        TevkSupportParam::Instance()->setSupportBodyRadius(1.0f, false);
        TevkSupportParam::Instance()->setSupportTouchPointRadius(0.5f, false);
        TevkEditSupportUI panel(nullptr);
        QStringList order;
        // The four signals write into one list because the order between them is what is being
        // tested; separate spies would only give counts.
        connect(&panel, &TevkEditSupportUI::sig_editedParam, this, [&order] { order << "edited"; });
        connect(&panel, &TevkEditSupportUI::sig_touchPointSupportChanging, this,
                [&order](float r) { order << QStringLiteral("touch %1").arg(double(r)); });
        connect(&panel, &TevkEditSupportUI::sig_supportBodyRadiusChanging, this,
                [&order](float r) { order << QStringLiteral("body %1").arg(double(r)); });
        connect(&panel, &TevkEditSupportUI::sig_supportHeadLengthChanging, this,
                [&order](float l) { order << QStringLiteral("head %1").arg(double(l)); });
        // The body drops to 0.8, which is below the 1.0 mm touch point. That field is pulled to
        // 0.8 and announces radius 0.4 first; only then does the body announce its own 0.4.
        field(&panel, "m_Diameter")->setValue(0.8);
        QCOMPARE(order, (QStringList{"edited", "touch 0.4", "edited", "body 0.4"}));
        QCOMPARE(TevkSupportParam::Instance()->supportTouchPointRadius(), 0.4f);
        order.clear();
        // Widening the body to 1.6 leaves the 0.8 mm touch point alone, so just the body reports.
        // The diameters 1.6 and 1.2 arrive as 0.8 and 0.6, but the head length is sent as it is.
        field(&panel, "m_Diameter")->setValue(1.6);
        field(&panel, "m_TouchPointSize")->setValue(1.2);
        field(&panel, "m_HeadLength")->setValue(4.0);
        QCOMPARE(order, (QStringList{"edited", "body 0.8", "edited", "touch 0.6", "edited", "head 4"}));
    }

    // Stepping sends live signals only; the end signal comes when the field's editing finishes.
    void editingFinishedEndsEachSize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("end");
        QTest::newRow("Diameter") << "m_Diameter"
                                  << "body";
        QTest::newRow("TouchPoint Size") << "m_TouchPointSize"
                                         << "touch";
        QTest::newRow("Head Length") << "m_HeadLength"
                                     << "head";
    }
    void editingFinishedEndsEachSize()
    {
        QFETCH(QString, name);
        QFETCH(QString, end);
        TevkSupportParam::Instance()->setSupportBodyRadius(1.0f, false);
        TevkSupportParam::Instance()->setSupportTouchPointRadius(0.5f, false);
        TevkEditSupportUI panel(nullptr);
        panel.show();
        QStringList ends;
        connect(&panel, &TevkEditSupportUI::sig_endEditSupportBodyRadius, this, [&ends] { ends << "body"; });
        connect(&panel, &TevkEditSupportUI::sig_endEditTouchPoint, this, [&ends] { ends << "touch"; });
        connect(&panel, &TevkEditSupportUI::sig_endEditSupportHeadLength, this, [&ends] { ends << "head"; });
        QSignalSpy edited(&panel, &TevkEditSupportUI::sig_editedParam);
        QDoubleSpinBox* f = field(&panel, name.toLatin1().constData());
        // Focus has to stay in this field while it is stepped, because leaving a spin box also
        // emits editingFinished and would end the edit early.
        f->setFocus();
        f->stepDown();
        f->stepDown();
        QVERIFY(ends.isEmpty());
        // A lower bound and not an exact count: a step of the body may also move another size,
        // which announces itself as well.
        QVERIFY(edited.count() >= 2);
        QTest::keyClick(f, Qt::Key_Return);
        // Compares the whole list, so the field has to end its own size once and must not end the
        // other two.
        QCOMPARE(ends, QStringList{end});
    }

    // A typed size reaches the support manager once, when it is confirmed: one resize, not one
    // per digit.
    void aTypedSizeIsSentOnce()
    {
        TevkSupportParam::Instance()->setSupportBodyRadius(1.0f, false);
        // A radius of 0.6 is a 1.2 mm touch point, wider than the 1 mm that typing "1.5" passes
        // through. If the first digit were applied, the touch point would shrink and send a
        // signal, and the checks below would notice both.
        TevkSupportParam::Instance()->setSupportTouchPointRadius(0.6f, false);
        TevkEditSupportUI panel(nullptr);
        panel.show();
        QSignalSpy body(&panel, &TevkEditSupportUI::sig_supportBodyRadiusChanging);
        QSignalSpy touch(&panel, &TevkEditSupportUI::sig_touchPointSupportChanging);
        type(field(&panel, "m_Diameter"), QStringLiteral("1.5"));
        QCOMPARE(body.count(), 1);
        QCOMPARE(body.first().first().toFloat(), 0.75f);
        QCOMPARE(touch.count(), 0);
        QCOMPARE(field(&panel, "m_TouchPointSize")->value(), 1.2);
    }

    void backToNormalDropsSecondarySupports()
    {
        TevkEditSupportUI panel(nullptr);
        QSignalSpy mode(&panel, &TevkEditSupportUI::sig_ChangeEditMode);
        auto* little = child<QCheckBox>(&panel, "m_pCBLittleSupport");
        // Secondary supports are only available in the Advanced mode; in Normal the check box is
        // disabled and a click on it would do nothing.
        combo(&panel, "m_mode")->setCurrentText(QStringLiteral("Advanced"));
        QCOMPARE(TevkSupportParam::Instance()->editModeStyle(), TevkSupportParam::Advanced);
        QVERIFY(little->isEnabled());
        little->click();
        QVERIFY(TevkSupportParam::Instance()->generateLittleSupport());
        // While secondary supports are on, the size fields are locked, so switching back has to
        // unlock them as well as clear the box.
        QVERIFY(!field(&panel, "m_Diameter")->isEnabled());
        // Leaving Advanced must undo everything the box did: the check mark, the shared flag and
        // the locked fields. If the flag stayed set, the next supports would still be secondary
        // ones, with no enabled box to turn that off.
        combo(&panel, "m_mode")->setCurrentText(QStringLiteral("Normal"));
        QVERIFY(!little->isChecked());
        QVERIFY(!little->isEnabled());
        QVERIFY(!TevkSupportParam::Instance()->generateLittleSupport());
        QVERIFY(field(&panel, "m_Diameter")->isEnabled());
        QVERIFY(field(&panel, "m_HeadLength")->isEnabled());
        QVERIFY(field(&panel, "m_TouchPointSize")->isEnabled());
        QCOMPARE(TevkSupportParam::Instance()->editModeStyle(), TevkSupportParam::Normal);
        QCOMPARE(mode.count(), 2);
        QCOMPARE(mode.at(0).first().toString(), QStringLiteral("Advanced"));
        QCOMPARE(mode.at(1).first().toString(), QStringLiteral("Normal"));
    }

    void theHelpButtonOpensTheHelpPage()
    {
        UrlCatcher catcher;
        // Sends https addresses to the catcher for this process, so the test opens no browser and
        // needs no network.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "openUrl");
        TevkEditSupportUI panel(nullptr);
        child<QPushButton>(&panel, "settingInfo")->click();
        // Removed before the checks. The catcher is a local object, and a failing check returns at
        // once, which would leave the handler pointing at a destroyed receiver.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.opened, QList<QUrl>{TevkEditSupportUI::helpUrl()});
        QCOMPARE(catcher.opened.first().scheme(), QStringLiteral("https"));
    }

    // ---- the container

    // Its size follows the shown panel; Edit and Apply switch the workspace's mode and tell the
    // support manager, each exactly once.
    void theContainerSlidesBetweenThePanels()
    {
        Panels p;
        p.container.show();
        // The container takes the size of the panel it shows: 255 high with the advanced rows
        // folded, 400 with them open, and 236 by 220 for the edit panel.
        QCOMPARE(p.container.size(), QSize(224, 255));
        QCOMPARE(p.container.getType(), 4);
        child<QPushButton>(p.general(), "pushButton_advanced")->click();
        QCOMPARE(p.container.size(), QSize(224, 400));
        child<QPushButton>(p.general(), "pushButton_advanced")->click();
        QCOMPARE(p.container.size(), QSize(224, 255));

        child<QPushButton>(p.general(), "m_pBtnEditSupport")->click();
        // The size changes at once, while the panels take time to slide. That is why the size is
        // compared directly and the positions below are polled with QTRY_COMPARE.
        QCOMPARE(p.container.size(), QSize(236, 220));
        QCOMPARE(p.modes, QList<int>{6});
        QCOMPARE(p.supports.calls, QStringList{"startEditSupport"});
        QTRY_COMPARE(p.edit()->pos(), QPoint(0, 0));
        // The hidden panel is parked just outside: the settings panel one width to the left, at
        // -224, and after Apply the edit panel one width to the right, at 236.
        QTRY_COMPARE(p.general()->pos(), QPoint(-224, 0));

        child<QPushButton>(p.edit(), "m_pBtnApplyEditSupport")->click();
        QCOMPARE(p.container.size(), QSize(224, 255));
        // The extra parentheses are needed because a macro splits its arguments at commas, even
        // those inside braces.
        QCOMPARE(p.modes, (QList<int>{6, 5}));
        QCOMPARE(p.supports.calls, (QStringList{"startEditSupport", "applyEditSupport"}));
        QTRY_COMPARE(p.general()->pos(), QPoint(0, 0));
        QTRY_COMPARE(p.edit()->pos(), QPoint(236, 0));
        QVERIFY(p.instances.calls.isEmpty());
    }

    // Remove in the settings panel removes the selected models' supports, Remove All in the edit
    // panel every model's; both are the instance manager's.
    void removalsGoToTheInstanceManager()
    {
        Panels p;
        // The two buttons differ by one letter: "m_pBtnDeleteAllSupport" acts on the selected
        // models, "m_pBtnDeleteAllSupports" on all of them. Clicking both in one test shows that
        // they are not crossed.
        child<QPushButton>(p.general(), "m_pBtnDeleteAllSupport")->click();
        child<QPushButton>(p.edit(), "m_pBtnDeleteAllSupports")->click();
        QCOMPARE(p.instances.calls, (QStringList{"onRemoveAllSupportsOnSelectedModel", "onRemoveAllSupports"}));
        QVERIFY(p.supports.calls.isEmpty());
    }

    // A typed lift height moves the models once, then shows without being sent again.
    void aLiftHeightMovesTheModelsOnce()
    {
        Panels p;
        // A model has to be selected first, because the lift height field is disabled without one
        // and would not take the keys.
        p.container.onSelectedModel(NotifySelectModelArgs{});
        p.container.show();
        type(field(p.general(), "m_ModelHeight"), QStringLiteral("5"));
        // Neither the digits on the way (1 of 15) nor Return's second announcement move them again.
        type(field(p.general(), "m_ModelHeight"), QStringLiteral("15"));
        QCOMPARE(p.instances.calls, (QStringList{"updateModelHeight 5", "updateModelHeight 15"}));
        QVERIFY(!isYellow(field(p.general(), "m_ModelHeight")));
        p.instances.calls.clear();
        // A height that arrives this way is passed on to the instance manager once and shown as
        // well. The field's own change must not send it a second time, hence the single entry
        // expected.
        p.container.onModelHeightChanged(2);
        QCOMPARE(p.instances.calls, QStringList{"updateModelHeight 2"});
        QCOMPARE(field(p.general(), "m_ModelHeight")->value(), 2.0);
        QVERIFY(isYellow(field(p.general(), "m_ModelHeight")));
    }

    // The edit panel's sizes and mode reach the support manager, and each panel refreshes the
    // other, so both always show the same sizes.
    void editsReachTheSupportManagerAndTheOtherPanel()
    {
        TevkSupportParam::Instance()->setSupportBodyRadius(1.0f, false);
        TevkSupportParam::Instance()->setSupportTouchPointRadius(0.5f, false);
        Panels p;
        // One edit gives two requests, the touch point first, since a 1.0 mm touch point does not
        // fit on a 0.8 mm body. The settings panel has to show both new sizes, not just the edited
        // one.
        field(p.edit(), "m_Diameter")->setValue(0.8);
        QCOMPARE(p.supports.calls,
                 (QStringList{"editTouchPointSizeChanging 0.4", "editSupportBodyRadiusChanging 0.4"}));
        QCOMPARE(field(p.general(), "m_Diamete")->value(), 0.8);
        QCOMPARE(field(p.general(), "m_TouchPointSize")->value(), 0.8);
        // The other direction: an edit in the settings panel has to refresh the edit panel.
        field(p.general(), "m_HeadLength")->setValue(6.0);
        QCOMPARE(field(p.edit(), "m_HeadLength")->value(), 6.0);
        p.supports.calls.clear();
        // These signals are emitted by hand, so this part tests only the container's wiring and
        // not when the panel would send them.
        emit p.edit()->sig_endEditSupportBodyRadius();
        emit p.edit()->sig_editTouchHeadRate(0.5f, 0.7f);
        emit p.edit()->sig_supportShowStateChanged();
        emit p.edit()->sig_editCustomerGenetateChange();
        combo(p.edit(), "m_mode")->setCurrentText(QStringLiteral("Advanced"));
        QCOMPARE(p.supports.calls, (QStringList{"endEditSupportBodyRadius", "editSupportTouchAndHeadRate 0.5 0.7",
                                                "editSupportShowStateChanged", "editCustomerGenerateChanged",
                                                "changeEditMode Advanced"}));
        QVERIFY(p.instances.calls.isEmpty());
        // The edit mode lives in the shared parameters, so it is put back to Normal for the cases
        // that follow.
        combo(p.edit(), "m_mode")->setCurrentText(QStringLiteral("Normal"));
    }

    void generateIsRelayed()
    {
        Panels p;
        // Listens on the container and not on the panel, because code outside connects to the
        // container. A count of 1 also rules out a doubled connection.
        QSignalSpy generate(&p.container, &TevkSupportUIContainer::sig_startGenerateSupport);
        child<QPushButton>(p.general(), "m_pBtnGenerateSupport")->click();
        QCOMPARE(generate.count(), 1);
    }

    // A whole support selected in the view: both panels show its sizes.
    void aSelectedSupportShowsItsSizesInBothPanels()
    {
        Panels p;
        NotifySelectedSupportArgs args;
        // The selection carries radii and the fields show diameters, so 0.4 and 0.6 are expected
        // as 0.8 and 1.2. The head length of 2.5 is shown unchanged, and the rate of 0.6 selects
        // "60%".
        args.touchPointRadius = 0.4f;
        args.headLength = 2.5f;
        args.bodyRadius = 0.6f;
        args.touchHeadRate = 0.6f;
        p.container.onSelectedOneWholeSupports(args);
        // The casts give both entries the same type; a braced list of two different pointer types
        // could not be looped over.
        for (QWidget* panel : {static_cast<QWidget*>(p.general()), static_cast<QWidget*>(p.edit())}) {
            QCOMPARE(panel->findChild<QDoubleSpinBox*>(panel == p.general() ? "m_Diamete" : "m_Diameter")->value(),
                     1.2);
            QCOMPARE(field(panel, "m_TouchPointSize")->value(), 0.8);
            QCOMPARE(field(panel, "m_HeadLength")->value(), 2.5);
        }
        QCOMPARE(combo(p.general(), "m_HeadType")->currentText(), QStringLiteral("60%"));
        QCOMPARE(TevkSupportParam::Instance()->currentTouchHeadRate(), 0.6f);
    }

    // The selection decides what can be used: nothing without a model; Remove and the lift height
    // only with a selected one; Generate (which says when nothing is selected) and Edit always.
    void theSelectionEnablesThePanels()
    {
        Panels p;
        p.container.onNotHaveModel();
        QVERIFY(!p.container.isEnabled());
        p.container.onHaveModel();
        QVERIFY(p.container.isEnabled());
        NotifySelectModelArgs selected;
        // The three coordinates differ, so using the wrong axis would show: only the z value, 7.5,
        // is the lift height.
        selected.position = QVector3D(1, 2, 7.5f);
        p.container.onSelectedModel(selected);
        QVERIFY(child<QPushButton>(p.general(), "m_pBtnGenerateSupport")->isEnabled());
        QCOMPARE(field(p.general(), "m_ModelHeight")->value(), 7.5);
        // Dragging a model refreshes the height in the same way, and 3 is below 4 mm, so the field
        // turns yellow as it does for a typed value.
        p.container.onMovedModel(QVector3D(0, 0, 3));
        QCOMPARE(field(p.general(), "m_ModelHeight")->value(), 3.0);
        QVERIFY(isYellow(field(p.general(), "m_ModelHeight")));
        p.container.onDeselectedModel();
        QVERIFY(child<QPushButton>(p.general(), "m_pBtnGenerateSupport")->isEnabled());
        QVERIFY(!child<QPushButton>(p.general(), "m_pBtnDeleteAllSupport")->isEnabled());
        QVERIFY(!field(p.general(), "m_ModelHeight")->isEnabled());
        QVERIFY(child<QPushButton>(p.general(), "m_pBtnEditSupport")->isEnabled());
        QVERIFY(p.instances.calls.isEmpty()); // shown heights are not sent back
    }

    // Pictures for the notes, only when TEVK_SCREENSHOT_DIR is set.
    void screenshots()
    {
        // QSKIP returns from the function, so nothing below runs and the case is reported as
        // skipped, not failed.
        if (qEnvironmentVariableIsEmpty("TEVK_SCREENSHOT_DIR"))
            QSKIP("no screenshot folder");
        Panels p;
        QFile sheet(QStringLiteral(":/theme.qss"));
        // The pictures use the program's own style sheet when the resource can be opened, and the
        // default look otherwise.
        if (sheet.open(QIODevice::ReadOnly))
            p.container.setStyleSheet(QString::fromUtf8(sheet.readAll()));
        p.container.show();
        TevkTestScreens::saveScreenshot(&p.container, QStringLiteral("support-settings"));
        child<QPushButton>(p.general(), "pushButton_advanced")->click();
        TevkTestScreens::saveScreenshot(&p.container, QStringLiteral("support-settings-advanced"));
        child<QPushButton>(p.general(), "pushButton_advanced")->click();
        child<QPushButton>(p.general(), "m_pBtnEditSupport")->click();
        // Waits for the slide to end; otherwise the picture would show the panel halfway in.
        QTRY_COMPARE(p.edit()->pos(), QPoint(0, 0));
        TevkTestScreens::saveScreenshot(&p.container, QStringLiteral("support-edit"));
    }
};

// Two classes in this source file carry Q_OBJECT, so the code moc generates for them is included
// at the end, after their definitions, which it needs to see.
TEVK_TEST_MAIN(TestSupportPanels)
#include "tst_support_panels.moc"
