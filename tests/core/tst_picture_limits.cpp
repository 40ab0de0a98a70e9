// Decoding a picture to fit a box: the size that comes out for pictures smaller and larger than the
// box, in formats that scale while decoding and formats scaled afterwards. (The refusals of
// oversized bodies and headers are tried on the store's and the library's downloads.)
#include "TevkPictureLimits.h"
#include "TevkTestEnv.h"

#include <QBuffer>
#include <QImage>

namespace {
QByteArray encoded(QSize size, const char* format)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}
} // namespace

class TestPictureLimits : public QObject
{
    Q_OBJECT

private slots:
    void fitsInBox_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("no box") << QByteArray("PNG") << QSize(800, 400) << QSize() << QSize(800, 400);
        QTest::newRow("smaller than the box")
            << QByteArray("PNG") << QSize(100, 50) << QSize(200, 150) << QSize(100, 50);
        QTest::newRow("wide, scaled after decoding")
            << QByteArray("PNG") << QSize(800, 400) << QSize(200, 150) << QSize(200, 100);
        QTest::newRow("scaled while decoding")
            << QByteArray("JPEG") << QSize(800, 600) << QSize(200, 150) << QSize(200, 150);
        // A strip whose scaled height rounds to nothing still shows as one row (or column).
        QTest::newRow("thin strip") << QByteArray("PNG") << QSize(4000, 10) << QSize(200, 150) << QSize(200, 1);
        QTest::newRow("thin strip, scaled while decoding")
            << QByteArray("JPEG") << QSize(4000, 10) << QSize(200, 150) << QSize(200, 1);
        QTest::newRow("thin column") << QByteArray("PNG") << QSize(10, 4000) << QSize(200, 150) << QSize(1, 150);
    }
    void fitsInBox()
    {
        QFETCH(QByteArray, format);
        QFETCH(QSize, size);
        QFETCH(QSize, box);
        QFETCH(QSize, decoded);
        const QImage image = TevkPictureLimits::decode(encoded(size, format.constData()), box);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), decoded);
    }
};

TEVK_TEST_MAIN(TestPictureLimits)
#include "tst_picture_limits.moc"
