// Where a printer panel stands in the main window: while it is shown the pages give up its width,
// so that it covers nothing of the workspace (its Slice panel included) or the library page, and
// they take the width back when it closes.
#include "helper_mainwin.h"
#include "helper_workspace.h"

#include "LibraryUI.h"
#include "TevkDeviceInformationBar.h"
#include "TevkLayout.h"
#include "TevkMainDisplayWidget.h"
#include "TevkPrintProcessWid.h"
#include "TevkSliceModelWidget.h"
#include "TevkTestEnv.h"
#include "TevkTestScreens.h"
#include "TevkTitleWidget.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {

QRect globalRect(const QWidget* w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// What of `page` the panel lies over, as text; empty when nothing.
QString covered(const QWidget* panel, const QWidget* page)
{
    const QRect over = globalRect(panel) & globalRect(page);
    if (over.isEmpty())
        return QString();
    return QStringLiteral("the panel %1,%2 %3x%4 lies over %5 by %6x%7")
        .arg(globalRect(panel).x())
        .arg(globalRect(panel).y())
        .arg(panel->width())
        .arg(panel->height())
        .arg(page->objectName().isEmpty() ? page->metaObject()->className() : page->objectName())
        .arg(over.width())
        .arg(over.height());
}

} // namespace

class TestPrinterPanelPlace : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The panel opens its link when shown: to a loopback port where nothing listens.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        TevkPrintProcessWid::setLinkPorts(0, port);
    }

    void coversNoPage()
    {
        RecordingMainWindow w;
        w.setMinimumSize(1200, 830);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TevkMainDisplayWidget* d = w.displayWidget();
        TevkLayout* workspace = d->workspace();
        QTRY_VERIFY(workspace->isVisible());
        TevkDeviceInformationBar* bar = d->deviceBar();
        const QString sn = QStringLiteral("LAN001122334");
        TevkPrintProcessWid* panel = bar->addDevice(sn, QStringLiteral("TORVU 2"));
        panel->initWifiDevice(QHostAddress::LocalHost);
        const int fullWidth = workspace->width();

        // Slice mode with a model on the plate, the printer's panel opened from its button on the bar.
        QTemporaryDir dir;
        const QString box = dir.filePath("box.stl");
        WorkspaceTesting::writeBoxStl(box, QVector3D(10, 10, 10));
        QSignalSpy placed(workspace, &TevkLayout::filesPlaced);
        workspace->loadingFiles({box});
        QVERIFY(QTest::qWaitFor([&] { return placed.count() > 0 && !workspace->isBusy(); }, 20000));
        workspace->findChild<QPushButton*>("ToolSlice")->click();
        QTRY_COMPARE(workspace->operationMode(), 7);
        TevkSliceModelWidget* slicePanel = workspace->sliceModelWidget();
        QTRY_VERIFY(slicePanel->isVisible());
        bar->printerButtons().value(sn)->click();
        QTRY_VERIFY(panel->isVisible());
        QTRY_COMPARE(workspace->width(), fullWidth - panel->width());
        QTest::qWait(50); // the slice panel follows the page's new width at its resize
        QVERIFY(globalRect(d).contains(globalRect(panel)));
        for (const QWidget* page : {static_cast<const QWidget*>(workspace), static_cast<const QWidget*>(slicePanel)}) {
            const QString wrong = covered(panel, page);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        }
        QVERIFY2(globalRect(workspace).contains(globalRect(slicePanel)), "the Slice panel stands whole in its page");
        TevkTestScreens::saveScreenshot(&w, "printer_panel_slice_mode");

        // The library page, the panel still open.
        w.titleWidget()->pageButtons().at(1)->click();
        LibraryUI* library = d->libraryUI();
        QTRY_VERIFY(library->isVisible());
        if (!panel->isVisible())
            bar->printerButtons().value(sn)->click();
        QTRY_VERIFY(panel->isVisible());
        QTRY_VERIFY(covered(panel, library).isEmpty());
        QVERIFY(library->width() > 0);
        TevkTestScreens::saveScreenshot(&w, "printer_panel_library");

        // Closed, the pages take the width back.
        w.titleWidget()->pageButtons().at(2)->click();
        QTRY_VERIFY(workspace->isVisible());
        if (panel->isVisible())
            bar->printerButtons().value(sn)->click();
        QTRY_VERIFY(!panel->isVisible());
        QTRY_COMPARE(workspace->width(), fullWidth);
    }
};

TEVK_TEST_MAIN(TestPrinterPanelPlace)
#include "tst_gl_printer_panel_place.moc"
