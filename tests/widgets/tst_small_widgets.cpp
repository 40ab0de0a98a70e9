// The loading bar, the unit combo box and the image view.
#include "TevkComboBox.h"
#include "TevkImageView.h"
#include "TevkLoadingBar.h"
#include "TevkTestEnv.h"
#include "TevkTextButton.h"
#include "helper_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegExpValidator>

using namespace WidgetsTestHelper;

class TestSmallWidgets : public QObject
{
    Q_OBJECT
private slots:
    void loadingBarProgress_data();
    void loadingBarProgress();
    void loadingBarCancelButton();
    void comboValidatorTakesEffectAtNextUnit();
    void comboUnitPicture();
    void imageViewCentresScaledImage_data();
    void imageViewCentresScaledImage();
    void textButtonTakesHouseLook();
};

void TestSmallWidgets::loadingBarProgress_data()
{
    QTest::addColumn<qlonglong>("done");
    QTest::addColumn<qlonglong>("total");
    QTest::addColumn<double>("shown");
    QTest::newRow("half") << qlonglong(150) << qlonglong(300) << 0.5;
    QTest::newRow("nothing yet") << qlonglong(0) << qlonglong(1000) << 0.0;
    // Byte counts of a large download: narrowing to int would keep only the low 32 bits.
    QTest::newRow("a quarter") << qlonglong(1) << qlonglong(4) << 0.25;
    // Cut to 32 bits, the total would become 1705032704 and the bar would show about 0.88 instead
    // of 0.25.
    QTest::newRow("over 4 GiB") << qlonglong(1500000000) << qlonglong(6000000000) << 0.25;
    // One more than the largest int, so a narrowed value would turn negative.
    QTest::newRow("just over int") << qlonglong(2147483648LL) << qlonglong(2147483648LL) << 1.0;
}

void TestSmallWidgets::loadingBarProgress()
{
    QFETCH(qlonglong, done);
    QFETCH(qlonglong, total);
    QFETCH(double, shown);
    TevkLoadingBar dialog(0, 100, false);
    dialog.setProgress(done, total);
    auto* bar = dialog.findChild<QProgressBar*>("progressBar");
    // A QProgressBar with minimum and maximum both 0 shows a busy indicator, and the share
    // computed below would divide by zero.
    QVERIFY(bar->maximum() > 0);
    // Compares the filled share and not the raw value, so the dialog is free to choose its own
    // scale.
    QCOMPARE(double(bar->value() - bar->minimum()) / (bar->maximum() - bar->minimum()), shown);
    QCOMPARE(dialog.GetValue(), bar->value());
}

void TestSmallWidgets::loadingBarCancelButton()
{
    TevkLoadingBar dialog;
    auto* layout = dialog.findChild<QHBoxLayout*>("horizontalLayout");
    auto* cancel = dialog.findChild<QPushButton*>("pushButton");
    QCOMPARE(cancel->text(), QString("Cancel"));
    dialog.useCancelButton(false);
    // isHidden() is used because the dialog has not been shown yet: isVisible() would be false
    // whether or not the button was hidden.
    QVERIFY(cancel->isHidden());
    // The button also leaves the layout, and switching it on again must put it back in last place.
    QCOMPARE(layout->indexOf(cancel), -1);
    dialog.useCancelButton(true);
    QVERIFY(!cancel->isHidden());
    QCOMPARE(layout->indexOf(cancel), layout->count() - 1);
    // show() does not block, unlike exec(), so the click can be made from here.
    dialog.show();
    cancel->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
}

// A validator is taken up when a unit label call makes a new line edit; the one already in place
// keeps its state.
void TestSmallWidgets::comboValidatorTakesEffectAtNextUnit()
{
    TevkComboBox box;
    box.addItems({"0.05", "0.1"});
    QRegExpValidator validator(QRegExp("[0-9]{1,2}\\.[0-9]{1,3}"));
    box.mmlabelshow();
    QLineEdit* first = box.lineEdit();
    QVERIFY(first);
    QVERIFY(first->isReadOnly()); // no validator yet: pick from the list only
    box.setRegExpValidator(&validator);
    // Setting the validator neither replaces the current editor nor changes it.
    QCOMPARE(box.lineEdit(), first);
    QCOMPARE(first->validator(), nullptr);
    box.secondlabelshow();
    QLineEdit* second = box.lineEdit();
    // The combo box has put a new editor in place and the old one may be gone, so from here on its
    // address is compared but never followed.
    QVERIFY(second != first);
    QVERIFY(!second->isReadOnly());
    QVERIFY(box.isEditable());
    QCOMPARE(second->validator(), &validator);
}

void TestSmallWidgets::comboUnitPicture()
{
    TevkComboBox box;
    box.mmlabelshow();
    auto* label = box.lineEdit()->findChild<QLabel*>();
    QVERIFY(label);
    // Through a pixmap on both sides: its premultiplied pixels do not come back exactly as the
    // file holds them on every processor.
    const QImage expected = QPixmap(":/image/unit_mm").toImage();
    // If the resource were missing, both images could be null and the comparison below would pass
    // for nothing.
    QVERIFY(!expected.isNull());
    QCOMPARE(label->pixmap(Qt::ReturnByValue).toImage(), expected);
}

void TestSmallWidgets::imageViewCentresScaledImage_data()
{
    QTest::addColumn<int>("viewWidth");
    QTest::addColumn<int>("left");  // first column of the drawn image in the view
    QTest::addColumn<int>("right"); // last column
    // Scaled to the view height of 40, the 20 x 10 image becomes 80 x 40. It starts at 100 / 2 -
    // 40 = 10 and ends at 89.
    QTest::newRow("narrow image in a wide view") << 100 << 10 << 89;
    // It starts at 60 / 2 - 40 = -10, so the view shows columns 10 to 69 of the scaled image.
    QTest::newRow("sides cut off") << 60 << 0 << 59;
}

void TestSmallWidgets::imageViewCentresScaledImage()
{
    QFETCH(int, viewWidth);
    QFETCH(int, left);
    QFETCH(int, right);
    // Twice as wide as tall, two colours so that the cut is visible.
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    // Colours the right half blue; a picture that was shifted or squeezed would move the border
    // between the colours.
    for (int y = 0; y < 10; ++y)
        for (int x = 10; x < 20; ++x)
            image.setPixel(x, y, qRgb(0, 0, 255));
    TevkImageView view;
    view.resize(viewWidth, 40);
    view.setImage(image);
    const QImage shown = renderOver(&view, Qt::black);
    for (int x = 0; x < viewWidth; ++x) {
        const bool inside = x >= left && x <= right;
        // Drawn at x = viewWidth / 2 - 40, 80 wide: the left half red, the right half blue.
        const int imageX = x - (viewWidth / 2 - 40);
        const QRgb expected = !inside ? qRgb(0, 0, 0) : imageX < 40 ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
        QCOMPARE(shown.pixel(x, 20), expected);
        // The last row as well as a middle one, which shows that the image reaches the bottom of
        // the view.
        QCOMPARE(shown.pixel(x, 39), expected);
    }
    // A view without an image must leave the background as it was.
    TevkImageView empty;
    empty.resize(50, 40);
    QCOMPARE(renderOver(&empty, Qt::black).pixel(25, 20), qRgb(0, 0, 0));
}

void TestSmallWidgets::textButtonTakesHouseLook()
{
    // The style sheet reaches every such button through its class name.
    applyTheme();
    // Takes the pixel in column 4 at half height: central from top to bottom, but near the left
    // edge.
    auto centre = [](TevkTextButton& b) { return b.grab().toImage().pixel(4, b.height() / 2); };
    TevkTextButton plain;
    plain.resize(95, 23);
    QCOMPARE(centre(plain), qRgb(0, 161, 223));
    TevkTextButton toggled;
    toggled.resize(95, 23);
    // Must come before setChecked(), which has no effect on a button that is not checkable.
    toggled.setCheckable(true);
    toggled.setChecked(true);
    QCOMPARE(centre(toggled), qRgb(55, 200, 255));
    TevkTextButton disabled;
    disabled.resize(95, 23);
    disabled.setEnabled(false);
    const QRgb grey = centre(disabled);
    // Any grey will do: the test asks for equal channels, not for a particular shade.
    QVERIFY(qRed(grey) == qGreen(grey) && qGreen(grey) == qBlue(grey));
    // The style sheet belongs to the whole application, so it would otherwise stay on for later
    // tests.
    qApp->setStyleSheet(QString());
}

TEVK_TEST_MAIN(TestSmallWidgets)
#include "tst_small_widgets.moc"
