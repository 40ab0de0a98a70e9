// The 3D text panel: defaults, the font file name of each style, when a change is announced and
// how the thickness limits the depth.
#include "TevkFontWidget.h"
#include "TevkTestEnv.h"
#include "TevkTestScreens.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

namespace {

// TevkFontProperty is not a registered meta type, so the announcements are collected directly.
struct Announcements
{
    // The lambda writes into this object through `this`, so the collector must stay at one address
    // while connected. Only what is announced after construction is recorded.
    explicit Announcements(TevkFontWidget& w)
    {
        // The context ends the connection with this collector, which may go before the panel.
        QObject::connect(&w, &TevkFontWidget::changeFontProperty, &context,
                         [this](const TevkFontProperty& p) { properties.append(p); });
    }
    QObject context;
    QVector<TevkFontProperty> properties;
};

// Borrowed pointers to the panel's child widgets, valid only while the panel lives. Build it on a
// fresh panel, before any slider moves, because the value labels are recognised by their starting
// text.
struct Controls
{
    explicit Controls(TevkFontWidget& w)
    {
        content = w.findChild<QLineEdit*>("fontContentEdit");
        delMode = w.findChild<QPushButton*>("m_pDelModeBtn");
        combo = w.findChild<QComboBox*>();
        size = w.findChild<QDoubleSpinBox*>();
        // The two sliders are told apart only by their order among the panel's children: thickness
        // first, then depth. value() gives null for a missing index instead of failing.
        const auto sliders = w.findChildren<QSlider*>();
        thickness = sliders.value(0);
        depth = sliders.value(1);
        // Any box not labelled "italic" is taken as bold, so a third check box in the panel could
        // end up in the bold pointer.
        for (QCheckBox* box : w.findChildren<QCheckBox*>())
            (box->text() == "italic" ? italic : bold) = box;
        // At the defaults the labels read "3.00 mm" and "1.50 mm", so the exact text picks out
        // thickness and the other label ending in " mm" becomes depth. Labels without that ending
        // are ignored.
        for (QLabel* label : w.findChildren<QLabel*>()) {
            if (label->text().endsWith(" mm"))
                (label->text() == "3.00 mm" ? thicknessValue : depthValue) = label;
        }
    }
    // setText() does not emit editingFinished by itself, so the signal is emitted by hand to stand
    // for the user finishing the entry.
    void type(const QString& text)
    {
        content->setText(text);
        emit content->editingFinished();
    }
    // Null until found, so a failed lookup can be detected before the pointer is used.
    QLineEdit* content = nullptr;
    QPushButton* delMode = nullptr;
    QComboBox* combo = nullptr;
    QDoubleSpinBox* size = nullptr;
    QSlider* thickness = nullptr;
    QSlider* depth = nullptr;
    QCheckBox* italic = nullptr;
    QCheckBox* bold = nullptr;
    QLabel* thicknessValue = nullptr;
    QLabel* depthValue = nullptr;
};

} // namespace

// Each test slot builds its own panel, so no style, text or slider value carries over from one to
// the next.
class TestFontWidget : public QObject
{
    Q_OBJECT
private slots:
    void defaults();
    void fileNameOfEachStyle_data();
    void fileNameOfEachStyle();
    void nothingIsAnnouncedWithoutContent();
    void slidersAnnounceOnRelease();
    void thicknessPullsTheDepthDown();
    void deleteModeButton();
    void screenshot();
};

void TestFontWidget::defaults()
{
    TevkFontWidget w;
    Controls c(w);
    // Checked first, because QVERIFY leaves the test on failure and the lines below dereference
    // these pointers.
    QVERIFY(c.content && c.delMode && c.combo && c.size && c.thickness && c.depth && c.italic && c.bold);
    QVERIFY(c.thicknessValue && c.depthValue);
    QCOMPARE(w.getType(), 6);
    QCOMPARE(w.width(), 250);
    QCOMPARE(c.thicknessValue->text(), QString("3.00 mm"));
    QCOMPARE(c.depthValue->text(), QString("1.50 mm"));
    // Sliders count tenths of a millimetre: the 3.00 mm thickness gives a depth limit of 30.
    QCOMPARE(c.depth->maximum(), 30);
    QCOMPARE(c.combo->count(), 1);
    QCOMPARE(c.combo->currentText(), QString("Arial"));
    QCOMPARE(c.delMode->size(), QSize(100, 23));
    QVERIFY(c.delMode->isCheckable());
    const TevkFontProperty p = w.currentProperty();
    QCOMPARE(p.thicknessMm, 3.0f);
    QCOMPARE(p.depthMm, 1.5f);
    QCOMPARE(p.size, 1.0f);
    QVERIFY(p.content.isEmpty());
    QVERIFY(p.fontFileName.isEmpty());

    // This call rewrites both labels without the unit, after which a new Controls could no longer
    // find them.
    w.setSliderLabelValue();
    QCOMPARE(c.thicknessValue->text(), QString("3.00"));
    QCOMPARE(c.depthValue->text(), QString("1.50"));
}

void TestFontWidget::fileNameOfEachStyle_data()
{
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("file");
    QTest::newRow("regular") << false << false << "arial.ttf";
    QTest::newRow("italic") << true << false << "ariali.ttf";
    QTest::newRow("bold") << false << true << "arialbd.ttf";
    QTest::newRow("bold italic") << true << true << "arialbi.ttf";
}

// Runs once per data row. The boxes must start unchecked, since a row clicks only the styles it
// wants.
void TestFontWidget::fileNameOfEachStyle()
{
    QFETCH(bool, italic);
    QFETCH(bool, bold);
    QFETCH(QString, file);
    TevkFontWidget w;
    Controls c(w);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (italic)
        c.italic->click();
    if (bold)
        c.bold->click();
    // Attached after the style clicks, so the single announcement expected below comes from the
    // typed text.
    Announcements a(w);
    c.type("Hi");
    QCOMPARE(a.properties.size(), 1);
    // This reference is read only before the next announcement, as appending to the vector may
    // move its elements.
    const TevkFontProperty& p = a.properties.first();
    QCOMPARE(p.fontFileName, file);
    QCOMPARE(p.content, QString("Hi"));
    QCOMPARE(p.thicknessMm, 3.0f);
    QCOMPARE(p.depthMm, 1.5f);
    QCOMPARE(p.size, 1.0f);

    // With content, each style click announces at once.
    c.italic->click();
    QCOMPARE(a.properties.size(), 2);
    // The new size is announced from the value change alone, with no editingFinished needed.
    c.size->setValue(2.5);
    QCOMPARE(a.properties.size(), 3);
    QCOMPARE(a.properties.last().size, 2.5f);
}

void TestFontWidget::nothingIsAnnouncedWithoutContent()
{
    TevkFontWidget w;
    Controls c(w);
    Announcements a(w);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    c.italic->click();
    c.bold->click();
    c.size->setValue(3.0);
    c.thickness->setValue(50);
    // setValue() does not emit sliderReleased, so the release is emitted by hand to show that it
    // too stays silent without content.
    emit c.thickness->sliderReleased();
    c.type(QString());
    QVERIFY(a.properties.isEmpty());
    // The file name stays empty even though both styles were clicked.
    QVERIFY(w.currentProperty().fontFileName.isEmpty());

    // Clearing the content after text was typed stores it and stays silent.
    c.type("A");
    QCOMPARE(a.properties.size(), 1);
    c.type(QString());
    QCOMPARE(a.properties.size(), 1);
    QVERIFY(w.currentProperty().content.isEmpty());
}

void TestFontWidget::slidersAnnounceOnRelease()
{
    TevkFontWidget w;
    Controls c(w);
    // Typed before the collector exists: the panel needs content to announce, but this
    // announcement must not be counted.
    c.type("T");
    Announcements a(w);
    // Holding the slider down imitates a drag. The label and current property follow each value,
    // while the announcement waits for the release and carries only the last one: 7, then 9, gives
    // one report of 0.9 mm.
    c.depth->setSliderDown(true);
    c.depth->setValue(7);
    c.depth->setValue(9);
    QCOMPARE(c.depthValue->text(), QString("0.90 mm"));
    QCOMPARE(w.currentProperty().depthMm, 0.9f);
    QVERIFY(a.properties.isEmpty());
    c.depth->setSliderDown(false); // the release
    QCOMPARE(a.properties.size(), 1);
    QCOMPARE(a.properties.first().depthMm, 0.9f);

    c.thickness->setSliderDown(true);
    c.thickness->setValue(45);
    QCOMPARE(c.thicknessValue->text(), QString("4.50 mm"));
    QCOMPARE(a.properties.size(), 1);
    c.thickness->setSliderDown(false);
    QCOMPARE(a.properties.size(), 2);
    QCOMPARE(a.properties.last().thicknessMm, 4.5f);
}

void TestFontWidget::thicknessPullsTheDepthDown()
{
    TevkFontWidget w;
    Controls c(w);
    QCOMPARE(c.depth->value(), 15);
    // Thickness 12 lowers the depth maximum from 30 to 12. The depth of 15 no longer fits and is
    // clamped to 12, so its label and the stored property must follow to 1.2 mm.
    c.thickness->setValue(12);
    QCOMPARE(c.depth->maximum(), 12);
    QCOMPARE(c.depth->value(), 12);
    QCOMPARE(c.depthValue->text(), QString("1.20 mm"));
    QCOMPARE(w.currentProperty().depthMm, 1.2f);
    QCOMPARE(w.currentProperty().thicknessMm, 1.2f);
    // Raising it again only raises the limit.
    c.thickness->setValue(80);
    QCOMPARE(c.depth->maximum(), 80);
    // The earlier depth of 15 is not restored.
    QCOMPARE(c.depth->value(), 12);
}

void TestFontWidget::deleteModeButton()
{
    TevkFontWidget w;
    Controls c(w);
    QSignalSpy mode(&w, &TevkFontWidget::changeOperationMode);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The button is checkable, so the first click reports true and the second false.
    QTest::mouseClick(c.delMode, Qt::LeftButton);
    QTest::mouseClick(c.delMode, Qt::LeftButton);
    QCOMPARE(mode.count(), 2);
    QCOMPARE(mode.at(0).at(0).toBool(), true);
    QCOMPARE(mode.at(1).at(0).toBool(), false);
}

void TestFontWidget::screenshot()
{
    // Only when asked: a picture of the panel for review.
    if (qEnvironmentVariableIsEmpty("TEVK_SCREENSHOT_DIR"))
        QSKIP("TEVK_SCREENSHOT_DIR not set");
    TevkFontWidget w;
    Controls c(w);
    // Setting the text without editingFinished is enough here, as only the field's look matters.
    c.content->setText("Tevk");
    c.bold->click();
    w.adjustSize();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TevkTestScreens::saveScreenshot(&w, "font_widget");
}

TEVK_TEST_MAIN(TestFontWidget)
#include "tst_font_widget.moc"
