#include "TevkPageWarmer.h"
#include "TevkTestEnv.h"

#include <QtTest>
#include <cstring>
#include <memory>
#include <vector>

// The warmer faults pages in behind the back of the thread that fills them: whatever it does, it
// must never change a byte, also of memory being written at the same moment.
class TestPageWarmer : public QObject
{
    Q_OBJECT

private slots:
    void warmingWhileWritingKeepsTheWrites()
    {
        const std::size_t count = (std::size_t(48) << 20) / sizeof(quint32);
        std::unique_ptr<quint32[]> a(new quint32[count]);
        std::unique_ptr<quint32[]> b(new quint32[count / 3]);
        TevkPageWarmer warmer;
        warmer.add(a.get(), count * sizeof(quint32));
        warmer.add(b.get(), count / 3 * sizeof(quint32));
        warmer.start(3);
        for (std::size_t i = 0; i < count; ++i)
            a[i] = quint32(i * 2654435761u);
        for (std::size_t i = 0; i < count / 3; ++i)
            b[i] = quint32(~i);
        warmer.wait();
        bool same = true;
        for (std::size_t i = 0; i < count && same; ++i)
            same = a[i] == quint32(i * 2654435761u);
        for (std::size_t i = 0; i < count / 3 && same; ++i)
            same = b[i] == quint32(~i);
        QVERIFY(same);
    }

    void warmNowKeepsWhatIsThere()
    {
        const std::size_t bytes = std::size_t(16) << 20;
        std::vector<char> data(bytes);
        for (std::size_t i = 0; i < bytes; ++i)
            data[i] = char(i % 127 + 1);
        const std::vector<char> before = data;
        TevkPageWarmer::warmNow(data.data() + 1, bytes - 1); // not page aligned at either end
        QVERIFY(data == before);
    }

    void idleSmallAndAbandonedWarmersEnd()
    {
        // Nothing queued, a range under the minimum, and a warmer destroyed before it finished:
        // each returns and leaves the memory as it was.
        {
            TevkPageWarmer idle;
            idle.start();
            idle.wait();
        }
        char small[4096] = {1, 2, 3};
        TevkPageWarmer::warmNow(small, sizeof small);
        QCOMPARE(int(small[2]), 3);
        std::vector<char> large(std::size_t(64) << 20, 7);
        {
            TevkPageWarmer abandoned;
            abandoned.add(large.data(), large.size());
            abandoned.start();
        }
        TevkPageWarmer stopped;
        stopped.add(large.data(), large.size());
        stopped.start();
        stopped.stop();
        stopped.stop();
        QCOMPARE(int(large.front()), 7);
        QCOMPARE(int(large.back()), 7);
    }
};

TEVK_TEST_MAIN(TestPageWarmer)
#include "tst_page_warmer.moc"
