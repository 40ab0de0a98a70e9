// The three information dialogs in the frameless frame: the frame's pixels, dragging, and the
// texts each shows.
#include "AboutUsUI.h"
#include "HellowDialog.h"
#include "KeyboardDialog.h"
#include "TevkFramelessFrame.h"
#include "TevkShadowPainter.h"
#include "TevkTestEnv.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextDocument>

#include <memory>

namespace {
// Any name but the first two gives a KeyboardDialog, so a further dialog needs its own branch
// above the last return.
std::unique_ptr<QDialog> makeDialog(const QString& name)
{
    if (name == "HellowDialog")
        return std::make_unique<HellowDialog>();
    if (name == "AboutUsUI")
        return std::make_unique<AboutUsUI>();
    return std::make_unique<KeyboardDialog>();
}

// Here button is the one that changed and held is the set down after the event: a left press
// passes left in both, a move passes NoButton first, and a final release passes NoButton last. The
// global position is worked out at the time of sending, so it follows a window that has already
// moved.
void sendMouse(QWidget* target, QEvent::Type type, const QPoint& local, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, local, target->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Counts the images a painter draws and where, so that strips hidden under the corners show.
class CountingEngine : public QPaintEngine
{
public:
    // Target rectangles in drawing order. Pixmaps and images share the list, so the counts do not
    // depend on which kind the painter uses.
    QList<QRectF> images;
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { images << r; }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { images << r; }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    Type type() const override { return User; }
};

// A paint device without pixels: it reports a chosen size to QPainter and passes the drawing to
// the counting engine.
class CountingDevice : public QPaintDevice
{
public:
    CountingDevice(int w, int h) : m_w(w), m_h(h) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    const QList<QRectF>& images() const { return m_engine.images; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return m_w;
        case PdmHeight:
            return m_h;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        // A ratio of 1 keeps the recorded rectangles in the units the paint calls use.
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt divides this metric by the same scale to get the fractional ratio, so that comes
            // out as 1 too.
            return int(devicePixelRatioFScale());
        default:
            return 1000;
        }
    }

private:
    int m_w;
    int m_h;
    // Mutable because paintEngine() is const but has to return an engine that can be drawn with.
    mutable CountingEngine m_engine;
};

// A label that is not found gives "<missing>", so the comparison fails with a readable text
// instead of using a null pointer.
QString labelText(QWidget* w, const char* name)
{
    auto* label = w->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing>");
}
} // namespace

// Qt Test runs a slot once for each row of the slot with the same name and the ending _data. The
// tests build their own dialogs, so no window state passes from one to the next.
class TestFrameDialogs : public QObject
{
    Q_OBJECT
private slots:
    void framePixels_data();
    void framePixels();
    void narrowFrameHasNoStrips_data();
    void narrowFrameHasNoStrips();
    void tinyFrameStillHasCorners();
    void windowSetUp_data();
    void windowSetUp();
    void dragging_data();
    void dragging();
    void rightPressDuringDragStops();
    void aboutShowsBuildVersion();
    void keyboardCells_data();
    void keyboardCells();
    void keyboardListsOnlyKeysThatAct();
    void whatsNewNotes();
};

// The first column is the name makeDialog takes, the second the height of the title band in
// pixels.
void TestFrameDialogs::framePixels_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("band");
    QTest::newRow("What's New") << "HellowDialog" << 50;
    QTest::newRow("About") << "AboutUsUI" << 50;
    QTest::newRow("Keyboard") << "KeyboardDialog" << 50;
}

void TestFrameDialogs::framePixels()
{
    QFETCH(QString, dialog);
    QFETCH(int, band);
    // The frame alone, as the dialog's paintEvent draws it, before the children paint over it.
    auto d = makeDialog(dialog);
    const int w = d->width();
    const int h = d->height();
    // Magenta is none of the expected colours, so a pixel that was left unpainted fails its check.
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::magenta);
    // Leaving DrawChildren out of the flags keeps the child widgets out of the image.
    d->render(&img, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    {
        QPainter p(&img);
        TevkFramelessFrame::paint(p, w, h, band);
    }
    const QRgb grey = qRgb(189, 189, 189);
    // Grey lines along left, right and bottom, away from the corners.
    QCOMPARE(img.pixel(0, h / 2), grey);
    QCOMPARE(img.pixel(w - 1, h / 2), grey);
    QCOMPARE(img.pixel(w / 2, h - 1), grey);
    // White just inside the border and in the inset panel.
    // The 12-pixel piece is stretched to the 20-pixel band: its grey column becomes two.
    QCOMPARE(img.pixel(1, h / 2), grey);
    QCOMPARE(img.pixel(2, h / 2), qRgb(255, 255, 255));
    QCOMPARE(img.pixel(12, h / 2), qRgb(255, 255, 255));
    // Twelve rows lie below this one, so it is the last row inside an inset of 12.
    QCOMPARE(img.pixel(w / 2, h - 13), qRgb(255, 255, 255));
    // The band: blue inside, down to its last row, white below it.
    QCOMPARE(img.pixel(w / 2, band / 2), qRgb(0, 161, 222));
    // Rows count from 0, so a band of 50 ends at row 49; the next check looks at row 52.
    QCOMPARE(img.pixel(w / 2, band - 1), qRgb(0, 161, 222));
    QCOMPARE(img.pixel(w / 2, band + 2), qRgb(255, 255, 255));

    // And through the dialog's own paintEvent: the band shows where no child covers it.
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.get()));
    // The grab includes the children, so only edge pixels are compared this time. RGB32 makes each
    // pixel opaque, as the qRgb value is.
    const QImage grabbed = d->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Image sizes are in device pixels, so this holds at a pixel ratio of 1.
    QCOMPARE(grabbed.size(), d->size());
    const int gw = grabbed.width();
    const int gh = grabbed.height();
    QCOMPARE(grabbed.pixel(0, gh / 2), grey);
    QCOMPARE(grabbed.pixel(gw - 1, gh / 2), grey);
    QCOMPARE(grabbed.pixel(gw / 2, gh - 1), grey);
}

void TestFrameDialogs::narrowFrameHasNoStrips_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("topStrips");  // one-pixel pieces along the top edge
    QTest::addColumn<int>("sideStrips"); // along the left edge
    // Corners are 20 pixels each way, so the strips fill what 40 leaves over: none at 40, one at
    // 41 and 60 at 100.
    QTest::newRow("40 wide") << 40 << 100 << 0 << 60;
    QTest::newRow("41 wide") << 41 << 100 << 1 << 60;
    QTest::newRow("40 high") << 100 << 40 << 60 << 0;
}

void TestFrameDialogs::narrowFrameHasNoStrips()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, topStrips);
    QFETCH(int, sideStrips);
    CountingDevice device(width, height);
    {
        QPainter p(&device);
        TevkFramelessFrame::paint(p, width, height, 50);
    }
    int top = 0;
    int left = 0;
    int corners = 0;
    for (const QRectF& r : device.images()) {
        // The corner test comes first and goes by exact size. What remains is a top strip if it is
        // one pixel wide at the top edge, or a left strip if it is one pixel high at the left
        // edge; pieces along the right and bottom are not counted.
        if (r.size() == QSizeF(20, 20))
            ++corners;
        else if (r.top() == 0 && r.width() == 1)
            ++top;
        else if (r.left() == 0 && r.height() == 1)
            ++left;
    }
    QCOMPARE(top, topStrips);
    QCOMPARE(left, sideStrips);
    // The four corners in any case.
    QCOMPARE(corners, 4);
}

void TestFrameDialogs::tinyFrameStillHasCorners()
{
    // Smaller than one corner: the corners overlap and still cover every pixel.
    QImage img(10, 10, QImage::Format_ARGB32);
    img.fill(Qt::magenta);
    {
        QPainter p(&img);
        // Calls the shadow painter directly, so no title band or panel can cover a gap between the
        // corners.
        TevkShadowPainter::drawShadow(p, 10, 10);
    }
    // Samples the four outermost pixels and one in the middle, not the whole image.
    for (const QPoint& at : {QPoint(0, 0), QPoint(9, 0), QPoint(0, 9), QPoint(9, 9), QPoint(5, 5)})
        QVERIFY2(img.pixel(at) != QColor(Qt::magenta).rgba(), qPrintable(QString("%1,%2").arg(at.x()).arg(at.y())));
}

void TestFrameDialogs::windowSetUp_data()
{
    // Runs over the same dialogs; the band column comes along, but windowSetUp does not fetch it.
    framePixels_data();
}

void TestFrameDialogs::windowSetUp()
{
    QFETCH(QString, dialog);
    auto d = makeDialog(dialog);
    // The flags are 0x1, 0x800 and 0x2000, which add up to 0x2801, so all three must be set. The
    // mask hides other flags, so those may differ freely.
    QCOMPARE(int(d->windowFlags() & (Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint)), 0x2801);
    QCOMPARE(d->windowModality(), Qt::ApplicationModal);
    QVERIFY(!d->testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(d->findChild<QPushButton*>("m_pBtnAboutusClose"));
    QCOMPARE(d->findChild<QPushButton*>("m_pBtnAboutusClose")->size(), QSize(15, 15));
}

// The label rows expect an unhandled press to bubble up to the dialog and start a drag. The close
// and OK rows expect the button to keep the press, so the window stays where it is.
void TestFrameDialogs::dragging_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("pressOn"); // object name of the child pressed, or "" for the dialog
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("moves");
    QTest::newRow("left on the band") << "AboutUsUI"
                                      << "" << int(Qt::LeftButton) << true;
    QTest::newRow("left on the notes") << "HellowDialog"
                                       << "label_P5_title" << int(Qt::LeftButton) << true;
    QTest::newRow("left on the title") << "KeyboardDialog"
                                       << "m_pLabelTitle" << int(Qt::LeftButton) << true;
    QTest::newRow("right on the band") << "AboutUsUI"
                                       << "" << int(Qt::RightButton) << false;
    QTest::newRow("left on close") << "HellowDialog"
                                   << "m_pBtnAboutusClose" << int(Qt::LeftButton) << false;
    QTest::newRow("left on OK") << "KeyboardDialog"
                                << "Key_OK" << int(Qt::LeftButton) << false;
}

void TestFrameDialogs::dragging()
{
    QFETCH(QString, dialog);
    QFETCH(QString, pressOn);
    QFETCH(int, button);
    QFETCH(bool, moves);
    auto d = makeDialog(dialog);
    d->move(100, 100);
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.get()));
    // Read back after the window is shown, because a window system may place it somewhere other
    // than the requested point.
    const QPoint start = d->pos();
    QWidget* target = pressOn.isEmpty() ? d.get() : d->findChild<QWidget*>(pressOn);
    QVERIFY(target);
    // For the dialog itself this is a point in the title band, 5 pixels from the top; for a child
    // it is the centre.
    const QPoint at = pressOn.isEmpty() ? QPoint(d->width() / 2, 5) : target->rect().center();
    const auto b = Qt::MouseButton(button);
    // Events go to the widget under the cursor and bubble up as the window system's would.
    sendMouse(target, QEvent::MouseButtonPress, at, b, b);
    sendMouse(target, QEvent::MouseMove, at + QPoint(30, 20), Qt::NoButton, b);
    sendMouse(target, QEvent::MouseButtonRelease, at + QPoint(30, 20), b, Qt::NoButton);
    // Whether the window moved at all is checked for each row, the exact distance only where a
    // move is expected.
    QCOMPARE(d->pos() != start, moves);
    if (moves)
        QCOMPARE(d->pos(), start + QPoint(30, 20));
    // After the release a move without a press does nothing.
    const QPoint after = d->pos();
    // The event claims that the left button is held although no new press came, so only the drag's
    // own state can keep the window still.
    sendMouse(d.get(), QEvent::MouseMove, QPoint(90, 10), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(d->pos(), after);
}

// A second button pauses a running drag, and letting go of it ends the drag for good, even with
// the left button still down.
void TestFrameDialogs::rightPressDuringDragStops()
{
    AboutUsUI d;
    d.move(50, 50);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    sendMouse(&d, QEvent::MouseButtonPress, QPoint(100, 5), Qt::LeftButton, Qt::LeftButton);
    sendMouse(&d, QEvent::MouseMove, QPoint(110, 5), Qt::NoButton, Qt::LeftButton);
    const QPoint dragged = d.pos();
    // The cursor went from x 100 to 110, so the window goes from 50 to 60.
    QCOMPARE(dragged, QPoint(60, 50));
    sendMouse(&d, QEvent::MouseButtonPress, QPoint(100, 5), Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    // Both buttons are held now; the cursor is 30 pixels from the press point, so a drag still
    // active would show.
    sendMouse(&d, QEvent::MouseMove, QPoint(130, 5), Qt::NoButton, Qt::LeftButton | Qt::RightButton);
    QCOMPARE(d.pos(), dragged);
    // Releasing the right button ends the drag: the left one alone no longer moves the window.
    sendMouse(&d, QEvent::MouseButtonRelease, QPoint(100, 5), Qt::RightButton, Qt::LeftButton);
    sendMouse(&d, QEvent::MouseMove, QPoint(140, 5), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(d.pos(), dragged);
}

void TestFrameDialogs::aboutShowsBuildVersion()
{
    // Even when the application's version string says otherwise: the label has one source.
    QCoreApplication::setApplicationVersion("VERSION:0.0.0.0");
    AboutUsUI d;
    // The literal and the build's macro must both match the label, so a new version number has to
    // be entered here as well.
    QCOMPARE(labelText(&d, "m_pLabelSoftVersion"), QStringLiteral("2.6.1.11"));
    QCOMPARE(labelText(&d, "m_pLabelSoftVersion"), QStringLiteral(TEVK_VERSION_NUMBER));
    QCOMPARE(labelText(&d, "m_pLabelTitle"), QStringLiteral("About TEVK Desktop"));
    QCOMPARE(d.size(), QSize(417, 288));
    QCOMPARE(d.styleSheet(), QStringLiteral("QDialog{border: 2px solid #FF0000;}"));
    // The application version is shared by the whole process, so it is set back for the tests that
    // follow.
    QCoreApplication::setApplicationVersion(QStringLiteral("VERSION:" TEVK_VERSION_NUMBER));
}

// A key cell has its action in the next column: row 5 holds Del in column 2 and "Delete Selected"
// in column 3.
void TestFrameDialogs::keyboardCells_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text"); // a key cell's key in portable form, else the cell's text
    QTest::addColumn<bool>("key");
    QTest::newRow("new") << 1 << 0 << "Ctrl+N" << true;
    QTest::newRow("open") << 1 << 2 << "Ctrl+O" << true;
    QTest::newRow("save") << 2 << 0 << "Ctrl+S" << true;
    QTest::newRow("select all") << 2 << 2 << "Ctrl+A" << true;
    QTest::newRow("deselect all") << 3 << 2 << "Ctrl+Shift+A" << true;
    QTest::newRow("cancel") << 4 << 0 << "Ctrl+Q" << true;
    QTest::newRow("duplicate") << 4 << 2 << "Ctrl+D" << true;
    QTest::newRow("undo") << 5 << 0 << "Ctrl+Z" << true;
    QTest::newRow("delete") << 5 << 2 << "Del" << true;
    QTest::newRow("redo") << 6 << 0 << "Ctrl+Y" << true;
    // M and U name keys as well, but they are compared as plain text, so the last column is false.
    QTest::newRow("position") << 1 << 4 << "M" << false;
    QTest::newRow("upload") << 6 << 4 << "U" << false;
    QTest::newRow("operation heading") << 3 << 0 << "Operation" << false;
    QTest::newRow("delete action") << 5 << 3 << "Delete Selected" << false;
    // An empty cell must still hold a label, because keyboardCells requires a widget at each
    // position it looks up.
    QTest::newRow("empty beside heading") << 0 << 1 << "" << false;
}

void TestFrameDialogs::keyboardCells()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(bool, key);
    KeyboardDialog d;
    QCOMPARE(d.size(), QSize(576, 461));
    auto* grid = d.findChild<QGridLayout*>("gridLayout");
    QVERIFY(grid);
    QCOMPARE(grid->columnCount(), 6);
    // Gives null for a position with nothing in it, hence the check before the widget is used.
    QLayoutItem* item = grid->itemAtPosition(row, column);
    QVERIFY(item && item->widget());
    auto* label = qobject_cast<QLabel*>(item->widget());
    QVERIFY(label);
    if (!key) {
        QCOMPARE(label->text(), text);
        return;
    }
    // Read as this platform spells keys, the cell names the key the workspace acts on: no key
    // of another platform's keyboard (command, fn).
    const QKeySequence shown = QKeySequence::fromString(label->text(), QKeySequence::NativeText);
    QVERIFY2(!shown.isEmpty(), qPrintable(label->text()));
    // Compares parsed sequences, so the expected text can stay in portable form while the cell is
    // spelt the platform's way.
    QCOMPARE(shown, QKeySequence::fromString(text, QKeySequence::PortableText));
    // Parsing forgives differences such as letter case; turning the key back into text also pins
    // the exact spelling.
    QCOMPARE(label->text(), shown.toString(QKeySequence::NativeText));
}

void TestFrameDialogs::keyboardListsOnlyKeysThatAct()
{
    // "P" had no action behind it: the table lists only keys the program answers.
    KeyboardDialog d;
    QStringList texts;
    for (const QLabel* label : d.findChildren<QLabel*>())
        texts << label->text();
    // The list is searched for whole strings, so a label that merely has a P in it does not count.
    QVERIFY2(!texts.contains("P"), qPrintable(texts.join(',')));
    QVERIFY(!texts.contains("Printer"));
    for (const char* tool : {"M", "R", "S", "G", "L", "U"})
        QVERIFY2(texts.contains(tool), tool);
}

void TestFrameDialogs::whatsNewNotes()
{
    // Twice in a row: nothing is remembered between openings.
    for (int opening = 0; opening < 2; ++opening) {
        HellowDialog d;
        QCOMPARE(d.size(), QSize(815, 613));
        QCOMPARE(labelText(&d, "m_pLabelTitle"), QStringLiteral("What's New?"));
        QCOMPARE(labelText(&d, "label"), QStringLiteral("VERSION 2.4.0 NOTES\nFEATURES AND IMPROVEMENTS"));
        QTextDocument doc;
        // Parsing the label's markup as a document gives the plain text of each paragraph, so the
        // checks do not depend on the tags.
        doc.setHtml(labelText(&d, "label_P5_title"));
        QStringList paragraphs;
        // The block after the last one is invalid, which ends the loop.
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            paragraphs << b.text();
        QCOMPARE(paragraphs.size(), 10);
        // The trailing space is part of the expected text here and in the two checks below.
        QCOMPARE(paragraphs.first(), QStringLiteral("1. Update slice parameters of Torvu C "));
        QCOMPARE(paragraphs.at(2), QStringLiteral("2) Locked the Motor Speed to \"LOW\" "));
        QCOMPARE(paragraphs.last(), QStringLiteral("4. Update the Resin List on slice view "));
        // The paragraph texts say nothing about spacing, so the top margins are checked on their
        // own: 0 for the first paragraph, 12 for the second.
        QCOMPARE(doc.begin().blockFormat().topMargin(), 0.0);
        QCOMPARE(doc.begin().next().blockFormat().topMargin(), 12.0);
        auto* stack = d.findChild<QStackedWidget*>("stackedWidget");
        QVERIFY(stack);
        // Child lookup also finds labels on pages that are not showing, so the text checks alone
        // would not prove which page is in view.
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("page5"));
    }
}

TEVK_TEST_MAIN(TestFrameDialogs)
#include "tst_frame_dialogs.moc"
