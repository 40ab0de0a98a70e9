// The picture tile of the model form: placeholder, upload of a local file with its progress,
// fetch of a service picture, the cover badge, and the right-click menu that only emits.
#include "ImgShowUI.h"
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkStoreHttpOper.h"
#include "TevkStoreImpl.h"
#include "TevkTestEnv.h"
#include "helper_libmodels.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

using Reports = QList<QPair<qint64, qint64>>;

namespace {
// A label without a picture gives a null image and so an invalid colour, which is what the row
// "not a picture" below expects. The integer halves pick pixel (23, 18) of a 47 by 37 picture.
QColor centre(QLabel* label)
{
    const QImage image = label->pixmap(Qt::ReturnByValue).toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

// Watches for a popup menu while a press is handled; chooses its first action when asked to.
class MenuWatch : public QObject
{
public:
    bool choose = false;
    bool seen = false;
    // Grows by the whole menu at each tick that finds one open, so a compare with a single entry
    // also shows that the menu came up once.
    QStringList actions;
    explicit MenuWatch(bool chooseFirst) : choose(chooseFirst)
    {
        auto* timer = new QTimer(this);
        // A press may not return until the menu it opened is closed, and looking afterwards would
        // then be too late. Timers still fire inside a menu's own event loop, which is why the
        // watch polls.
        connect(timer, &QTimer::timeout, this, [this] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            seen = true;
            for (QAction* a : menu->actions())
                actions << a->text();
            if (choose && !menu->actions().isEmpty())
                menu->actions().first()->trigger();
            // Without the close the next tick, 10 ms later, would read the same menu and add its
            // texts again.
            menu->close();
        });
        timer->start(10);
    }
};
} // namespace

class TestNetImgShow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_service.start());
        TevkCloudAddress::setBase(m_service.baseAddress());
        m_service.setAnswer("GET", "/red.png", {200, LibModels::png(Qt::red), "image/png"});
        m_service.setAnswer("GET", "/late.png", {200, LibModels::png(Qt::blue), "image/png", false, 300});
        // Status and content type both claim a good picture, so only the decoding can turn it
        // down.
        m_service.setAnswer("GET", "/junk.png", {200, "not a picture", "image/png"});
        m_service.setAnswer(
            "POST", "/operate/uploadImg",
            {200, "{\"code\":1,\"msg\":\"ok\",\"msg0\":\"100000\",\"data\":{\"path\":\"http://x/p.png\"}}"});
    }
    // Runs before each data row too, so the request counts below start at zero for every row.
    void init() { m_service.clearRequests(); }

    void placeholderUntilGivenAPicture()
    {
        QWidget row;
        ImgShowUI tile(&row);
        const QImage logo(":/img/image/logo.png");
        QVERIFY(!logo.isNull());
        const QImage shown = tile.pictureLabel()->pixmap(Qt::ReturnByValue).toImage();
        // The trip through QPixmap gives the expected image the format that the label's picture
        // has after its own trip. In differing formats equal pixels could compare as unequal.
        const QImage expected =
            QPixmap::fromImage(logo.scaled(QSize(47, 37), Qt::KeepAspectRatio, Qt::FastTransformation)).toImage();
        QCOMPARE(shown, expected);
        // The tile is not shown here, so isVisible() would be false for any child. isHidden()
        // reads the child's own state.
        QVERIFY(tile.coverBadge()->isHidden());
        QVERIFY(tile.findChild<QProgressBar*>("m_pProgressBarDownloadPro")->isHidden());
        QCOMPARE(tile.size(), QSize(47, 48));
    }

    void coverBadgeFollowsTheFlag()
    {
        ImgShowUI tile;
        tile.setIsMainPicture(true);
        QVERIFY(tile.getIsMainPicture());
        QVERIFY(!tile.coverBadge()->isHidden());
        QCOMPARE(tile.coverBadge()->text(), "Cover");
        // The badge spans rows 32 to 42: it overlaps the lower end of the 37 picture rows and ends
        // just above row 43, where the click on the progress strip lands in rightClickMenu.
        QCOMPARE(tile.coverBadge()->geometry(), QRect(0, 32, 47, 11));
        tile.setIsMainPicture(false);
        QVERIFY(tile.coverBadge()->isHidden());
    }

    void deleteButtonOnlyEmits()
    {
        ImgShowUI tile;
        tile.show();
        QSignalSpy deleted(&tile, &ImgShowUI::sig_deletePicture);
        QSignalSpy cover(&tile, &ImgShowUI::sig_setMainPic);
        QCOMPARE(tile.deleteButton()->geometry(), QRect(0, 0, 13, 13));
        QTest::mouseClick(tile.deleteButton(), Qt::LeftButton);
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(cover.count(), 0);
        QVERIFY(tile.isVisible());
    }

    void rightClickMenu_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("menu");
        QTest::newRow("right on picture") << int(Qt::RightButton) << QPoint(30, 20) << "http://x/a.png" << true;
        // A local picture whose upload has not answered yet has no address to name.
        QTest::newRow("no address yet") << int(Qt::RightButton) << QPoint(30, 20) << QString() << true;
        // Row 43 is inside the 48 rows of the tile but below the 37 of the picture; (30, 20) in
        // the other rows hits the picture.
        QTest::newRow("right on progress strip") << int(Qt::RightButton) << QPoint(30, 43) << "http://x/a.png" << false;
        QTest::newRow("left on picture") << int(Qt::LeftButton) << QPoint(30, 20) << "http://x/a.png" << false;
    }
    void rightClickMenu()
    {
        QFETCH(int, button);
        QFETCH(QPoint, at);
        QFETCH(QString, url);
        QFETCH(bool, menu);
        ImgShowUI tile;
        tile.setImgUrlPath(url, false);
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        QSignalSpy cover(&tile, &ImgShowUI::sig_setMainPic);
        // Made before the press, since its timer has to be running when the menu opens.
        MenuWatch watch(true);
        QTest::mousePress(&tile, Qt::MouseButton(button), Qt::NoModifier, at);
        // Leaves time for several ticks, so in the rows without a menu seen stays false because
        // none came up and not because nobody looked.
        QTest::qWait(50);
        QCOMPARE(watch.seen, menu);
        if (menu) {
            QCOMPARE(watch.actions, QStringList{"Set as Cover"});
            QCOMPARE(cover.count(), 1);
            // Without an address the signal still goes out, with an empty string.
            QCOMPARE(cover.first().at(0).toString(), url);
        } else {
            QCOMPARE(cover.count(), 0);
        }
        QVERIFY(m_service.requests().isEmpty()); // an address recorded without fetch is not asked for
    }

    void uploadsTheFileWithACleanPartName()
    {
        QTemporaryDir dir;
        // A quote or a line break would break the quoted file name in the part header. The upload
        // is expected to drop all three characters, which leaves ab.png.
        const QString path = dir.filePath("a\"b\r\n.png");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray bytes = LibModels::png(Qt::green);
        file.write(bytes);
        file.close();

        ImgShowUI tile;
        QNetworkReply* reply = tile.setImgFilePath(31, path);
        QVERIFY(reply);
        QCOMPARE(tile.getImgFileLocPath(), path);
        // Checked before the event loop runs again: the local file is on show at once, without
        // waiting for the service.
        QCOMPARE(centre(tile.pictureLabel()), QColor(Qt::green));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(m_service.requests().size(), 1);
        const TevkFakeHttpService::Request& sent = m_service.requests().first();
        QCOMPARE(sent.path, QByteArray("/operate/uploadImg"));
        // The blank line ends the headers of the part and the line break ends its value, so this
        // matches 31 as a whole and not as the start of a longer number.
        QVERIFY(sent.body.contains("name=\"modelId\"\r\n\r\n31\r\n"));
        QVERIFY(sent.body.contains("name=\"newImg\";filename=\"ab.png\""));
        QVERIFY(sent.body.contains(bytes));
        QVERIFY(tile.findChild<QProgressBar*>("m_pProgressBarDownloadPro")->isHidden());
        delete reply;
    }

    void progressBarShowsUntilAllIsSent_data()
    {
        QTest::addColumn<Reports>("reports");
        QTest::addColumn<bool>("visible");
        QTest::newRow("halfway") << Reports{{0, 100}, {50, 100}} << true;
        QTest::newRow("done") << Reports{{50, 100}, {100, 100}} << false;
        QTest::newRow("nothing to send") << Reports{{0, 0}} << false;
        // Past what an int holds: the bar's ends are scaled alike, not wrapped.
        QTest::newRow("over 2 GiB") << Reports{{qint64(3) << 30, qint64(6) << 30}} << true;
    }
    void progressBarShowsUntilAllIsSent()
    {
        QFETCH(Reports, reports);
        QFETCH(bool, visible);
        QTemporaryDir dir;
        QFile file(dir.filePath("p.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(LibModels::png(Qt::green));
        file.close();
        ImgShowUI tile;
        tile.show();
        QNetworkReply* reply = tile.setImgFilePath(3, file.fileName());
        // Signals are public members, so the test can report progress in the reply's name. No
        // event loop runs between here and the checks, hence no report of the real upload gets in
        // between.
        for (const auto& r : reports)
            emit reply->uploadProgress(r.first, r.second);
        auto* bar = tile.findChild<QProgressBar*>("m_pProgressBarDownloadPro");
        QCOMPARE(bar->isVisible(), visible);
        // In the largest row this is 3221225472 of 6442450944, both past 2147483647, and the bar
        // must still stand at 0.5.
        const qint64 sent = reports.last().first, total = reports.last().second;
        if (total > 0)
            QCOMPARE(double(bar->value()) / bar->maximum(), double(sent) / total);
        reply->abort();
        delete reply;
    }

    void fetchesAndShowsAServicePicture_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("fetch");
        QTest::addColumn<QColor>("shown"); // invalid: an empty picture
        QTest::newRow("fetched") << "/red.png" << true << QColor(Qt::red);
        QTest::newRow("recorded only") << "/red.png" << false << QColor(0, 0, 0, 0);
        QTest::newRow("not a picture") << "/junk.png" << true << QColor();
    }
    void fetchesAndShowsAServicePicture()
    {
        QFETCH(QString, path);
        QFETCH(bool, fetch);
        QFETCH(QColor, shown);
        ImgShowUI tile;
        // Read from the tile itself, so the test need not know the colours of the logo.
        const QColor placeholder = centre(tile.pictureLabel());
        const QString url = m_service.baseAddress() + path;
        tile.setImgUrlPath(url, fetch);
        QCOMPARE(tile.getImgFileURL(), url);
        if (!fetch) {
            QTest::qWait(100);
            QVERIFY(m_service.requests().isEmpty());
            QCOMPARE(centre(tile.pictureLabel()), placeholder);
            return;
        }
        QTRY_COMPARE(m_service.requests().size(), 1);
        // The service counts the request before the tile has the answer, so the picture needs a
        // wait of its own.
        QTRY_VERIFY(centre(tile.pictureLabel()) != placeholder);
        QCOMPARE(centre(tile.pictureLabel()), shown);
    }

    // A tile destroyed while its picture is on the way: the answer touches nothing, and the
    // request is not left behind in the program's connection for its whole run.
    void lateAnswerAfterTheTileIsGone()
    {
        QNetworkAccessManager* manager = TevkStore::HttpOper::getInstance()->impl()->manager();
        // Replies are children of their manager. Those already there are noted so that the loop
        // below can tell the tile's own reply from them.
        const QList<QNetworkReply*> before = manager->findChildren<QNetworkReply*>();
        auto* tile = new ImgShowUI;
        tile->setImgUrlPath(m_service.baseAddress() + "/late.png", true);
        QPointer<QNetworkReply> reply;
        for (QNetworkReply* each : manager->findChildren<QNetworkReply*>())
            if (!before.contains(each))
                reply = each;
        QVERIFY(reply);
        // Deleting the tile only after the request has arrived makes sure that it is under way.
        QTRY_COMPARE(m_service.requests().size(), 1);
        delete tile;
        QTRY_VERIFY(!reply);
    }

private:
    TevkFakeHttpService m_service;
};

TEVK_TEST_MAIN(TestNetImgShow)
#include "tst_net_img_show.moc"
