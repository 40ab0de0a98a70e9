#pragma once

#include <QString>
#include <QtTest/QtTest>

// Gives each test executable a home of its own: HOME, the XDG folders and QSettings all point
// into a fresh temporary folder, and QStandardPaths runs in test mode, so that no test reads
// or writes the real user's settings or folders. Call before the application object exists.
namespace TevkTestEnv {
void isolate(const char* testName);
// The temporary home made by isolate().
QString home();
} // namespace TevkTestEnv

// QTEST_MAIN with the isolated home. Use in place of QTEST_MAIN / QTEST_GUILESS_MAIN.
#define TEVK_TEST_MAIN(TestObject)                                                                 \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        TevkTestEnv::isolate(#TestObject);                                                         \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
