// The save-file dialog: cancel, the expected extension, and the replace question asked about the
// final name.
#include "TevkModalAnswerer.h"
#include "TevkSaveFileDialog.h"
#include "TevkTestEnv.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

class TestSaveFileDialog : public QObject
{
    Q_OBJECT
private slots:
    // A failure here makes QtTest skip the test functions, none of which can work without the
    // directory.
    void initTestCase() { QVERIFY(m_scratch.isValid()); }
    void saveDialogCancelled();
    void saveDialogAddsExtension();
    void saveDialogReplaceQuestion_data();
    void saveDialogReplaceQuestion();

private:
    // Shared by the tests and removed with its contents at the end, so each test uses a file name
    // of its own.
    QTemporaryDir m_scratch;
};

void TestSaveFileDialog::saveDialogCancelled()
{
    // Set up before the call, because the modal dialog keeps CROSS_OS_GetSaveFileName() from
    // returning until something closes it.
    TevkModalAnswerer answerer;
    answerer.act([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    QCOMPARE(CROSS_OS_GetSaveFileName(nullptr, "Save", m_scratch.path(), "STL (*.stl)", {"stl"}), QString());
    QVERIFY(answerer.answered());
}

void TestSaveFileDialog::saveDialogAddsExtension()
{
    const QString chosen = m_scratch.filePath("fresh");
    // Supplies the chosen path in place of the dialog. It stays in force until replaced, so it is
    // cleared right after the call.
    CROSS_OS_SetSaveFileDialogAnswer([chosen] { return chosen; });
    const QString result = CROSS_OS_GetSaveFileName(nullptr, "Save", m_scratch.path(), "STL (*.stl)", {"stl"});
    CROSS_OS_SetSaveFileDialogAnswer({});
    // No "fresh.stl" exists in the directory, so no replace question interrupts this case.
    QCOMPARE(result, chosen + ".stl");
}

void TestSaveFileDialog::saveDialogReplaceQuestion_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("kept");
    QTest::newRow("yes") << "yes" << true;
    QTest::newRow("no") << "no" << false;
    // Closing the question without choosing must count as a refusal, not as consent to overwrite.
    QTest::newRow("escape") << "escape" << false;
}

void TestSaveFileDialog::saveDialogReplaceQuestion()
{
    QFETCH(QString, answer);
    QFETCH(bool, kept);
    // The dialog's answer lacks the extension; the file that exists is the one with it, so the
    // question must be about the final name.
    const QString existing = m_scratch.filePath("existing.stl");
    // An empty file is enough, since only its existence matters. Opening it again for the next row
    // does no harm.
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    CROSS_OS_SetSaveFileDialogAnswer([this] { return m_scratch.filePath("existing"); });
    TevkModalAnswerer boxAnswerer;
    QString boxText;
    boxAnswerer.act([&](QWidget* b) {
        auto* box = qobject_cast<QMessageBox*>(b);
        // Inside a lambda this returns from the lambda alone; the checks after the call still run.
        QVERIFY(box);
        // Copied while the box is open, for comparison after it has closed.
        boxText = box->text() + "|" + box->informativeText();
        if (answer == "yes")
            box->button(QMessageBox::Yes)->click();
        else if (answer == "no")
            box->button(QMessageBox::No)->click();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
    const QString result = CROSS_OS_GetSaveFileName(nullptr, "Save", m_scratch.path(), "STL (*.stl)", {"stl"});
    CROSS_OS_SetSaveFileDialogAnswer({});
    QVERIFY(boxAnswerer.answered());
    QCOMPARE(boxText, "The file '" + existing + "' already exists|Do you want to replace the existing file?");
    // Refusing gives the same empty result as cancelling the dialog.
    QCOMPARE(result, kept ? existing : QString());
}

TEVK_TEST_MAIN(TestSaveFileDialog)
#include "tst_save_file_dialog.moc"
