// The licence table and the licence dialog: names, icons and deeds by number, the sentence, the
// icons packed to the left, and that only agreeing emits.
#include "LicenseShowUI.h"
#include "TevkStoreLicense.h"
#include "TevkTestEnv.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBrowser>

namespace {
// Finds the six icon buttons by object name. Icon n sits at index n - 1, so pushButton_icon6 is
// buttons[5].
QVector<QPushButton*> iconButtons(QWidget& dialog)
{
    QVector<QPushButton*> buttons;
    for (int i = 1; i <= 6; ++i)
        buttons << dialog.findChild<QPushButton*>(QStringLiteral("pushButton_icon%1").arg(i));
    return buttons;
}

// Turns visible buttons back into icon numbers in rising order, the order the expected lists use.
// A button counts as visible only while the dialog itself is shown, so a hidden dialog gives an
// empty list.
QVector<int> shownIcons(QWidget& dialog)
{
    QVector<int> shown;
    const QVector<QPushButton*> buttons = iconButtons(dialog);
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isVisible())
            shown << i + 1;
    return shown;
}
} // namespace

// The first two tests ask the licence table directly; the others open a LicenseShowUI over a
// library widget of their own. No state is shared between them, so there is no init or cleanup.
class TestStoreLicense : public QObject
{
    Q_OBJECT
private slots:
    void table_data();
    void table();
    void iconPaths();
    void dialogShows_data();
    void dialogShows();
    void shownIconsSitSideBySideAtTheLeft();
    void reopeningReplacesEverything();
    void agreeingEmitsOnceAndHides();
    void closingEmitsNothing_data();
    void closingEmitsNothing();
};

// Icon 1 is the logo, 2 Attribution, 3 Non-commercial, 4 Share Alike, 5 Public Domain and 6 No
// Derivatives. Licence 6, for example, shows 1, 2, 3 and 6, and its deed path is by-nc-nd.
void TestStoreLicense::table_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVector<int>>("icons");
    QTest::addColumn<QString>("deed");
    const QString cc = QStringLiteral("https://creativecommons.org");
    // Number 0 is a listed licence with a name but without icons or deed. Numbers outside 0 to 7
    // have no name either.
    QTest::newRow("0") << 0 << "Unknown" << QVector<int>{} << QString();
    QTest::newRow("1") << 1 << "Creative Commons - Attribution" << QVector<int>{1, 2} << cc + "/licenses/by/4.0/";
    QTest::newRow("2") << 2 << "Creative Commons - Attribution - Share Alike" << QVector<int>{1, 2, 4}
                       << cc + "/licenses/by-sa/4.0/";
    QTest::newRow("3") << 3 << "Creative Commons - Attribution - No Derivatives" << QVector<int>{1, 2, 6}
                       << cc + "/licenses/by-nd/4.0/";
    QTest::newRow("4") << 4 << "Creative Commons - Attribution - Non-commercial" << QVector<int>{1, 2, 3}
                       << cc + "/licenses/by-nc/4.0/";
    // The small "share" differs from row 2 and belongs to the expected name, since the comparison
    // is case-sensitive.
    QTest::newRow("5") << 5 << "Creative Commons - Attribution - Non-commercial - share Alike"
                       << QVector<int>{1, 2, 3, 4} << cc + "/licenses/by-nc-sa/4.0/";
    QTest::newRow("6") << 6 << "Creative Commons - Attribution - Non-commercial - No Derivatives"
                       << QVector<int>{1, 2, 3, 6} << cc + "/licenses/by-nc-nd/4.0/";
    QTest::newRow("7") << 7 << "Creative Commons - Public Domain Dedication" << QVector<int>{1, 5}
                       << cc + "/publicdomain/zero/1.0/deed.en";
    QTest::newRow("8") << 8 << "" << QVector<int>{} << QString();
    QTest::newRow("-1") << -1 << "" << QVector<int>{} << QString();
    // The lowest int would overflow in a lookup that negates the number or subtracts from it
    // before checking the range.
    QTest::newRow("int min") << std::numeric_limits<int>::min() << "" << QVector<int>{} << QString();
}

void TestStoreLicense::table()
{
    QFETCH(int, number);
    QFETCH(QString, name);
    QFETCH(QVector<int>, icons);
    QFETCH(QString, deed);
    // fromLatin1() turns a null pointer into a null string, which compares equal to "", so the
    // rows outside the table accept either from sourceName().
    QCOMPARE(QString::fromLatin1(TevkStoreLicense::sourceName(number)), name);
    QCOMPARE(TevkStoreLicense::icons(number), icons);
    QCOMPARE(TevkStoreLicense::deedUrl(number), deed);
    QCOMPARE(TevkStoreLicense::isListed(number), number >= 0 && number <= 7);
}

void TestStoreLicense::iconPaths()
{
    // Every icon the table names is a picture of the library bundle; 0 and 7 are not icons.
    for (int icon = 1; icon <= 6; ++icon) {
        const QString path = TevkStoreLicense::iconPath(icon);
        QCOMPARE(path, QStringLiteral(":/img/image/licenseicons/license%1.png").arg(icon));
        // Loading the picture shows that the path leads to a readable image in the linked
        // resources, which the comparison of the text alone would not.
        QVERIFY2(!QPixmap(path).isNull(), qPrintable(path));
    }
    QVERIFY(TevkStoreLicense::iconPath(0).isEmpty());
    QVERIFY(TevkStoreLicense::iconPath(7).isEmpty());
}

// Number 0 shows its bare name, while the other numbers get the full sentence, even those outside
// the table.
void TestStoreLicense::dialogShows_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QVector<int>>("icons");
    QTest::addColumn<QString>("text");
    const QString pre = QStringLiteral("This production is licensed under the ");
    QTest::newRow("unknown shows the word only") << 0 << QVector<int>{} << "Unknown";
    QTest::newRow("3") << 3 << QVector<int>{1, 2, 6} << pre + "Creative Commons - Attribution - No Derivatives license";
    QTest::newRow("7") << 7 << QVector<int>{1, 5} << pre + "Creative Commons - Public Domain Dedication license";
    QTest::newRow("5") << 5 << QVector<int>{1, 2, 3, 4}
                       << pre + "Creative Commons - Attribution - Non-commercial - share Alike license";
    // Outside the table: the sentence with an empty name, so two spaces before "license".
    QTest::newRow("9") << 9 << QVector<int>{} << pre + " license";
    QTest::newRow("-1") << -1 << QVector<int>{} << pre + " license";
}

void TestStoreLicense::dialogShows()
{
    QFETCH(int, number);
    QFETCH(QVector<int>, icons);
    QFETCH(QString, text);
    // Declared before the dialog, so it is destroyed after it. The other way round, the parent
    // would delete a child that lives on the stack.
    QWidget library;
    library.resize(800, 600);
    library.show();
    LicenseShowUI dialog(QStringLiteral("License"), &library);
    // The constructor leaves the dialog hidden; setLicenseContents() fills it and shows it in one
    // call.
    QVERIFY(!dialog.isVisible());
    dialog.setLicenseContents(number);
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.isModal());
    QCOMPARE(shownIcons(dialog), icons);
    // toPlainText() drops any markup, so only the words are compared.
    QCOMPARE(dialog.findChild<QTextBrowser*>("textBrowser")->toPlainText(), text);
}

void TestStoreLicense::shownIconsSitSideBySideAtTheLeft()
{
    QWidget library;
    library.resize(800, 600);
    library.show();
    LicenseShowUI dialog(QStringLiteral("License"), &library);
    // Licence 3 shows icons 1, 2 and 6, so three hidden buttons lie between the second and the
    // last one shown.
    dialog.setLicenseContents(3);
    // Positions are read below, and they are settled only once the window has been laid out and
    // shown.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QVector<QPushButton*> buttons = iconButtons(dialog);
    QPushButton* logo = buttons[0];
    QPushButton* by = buttons[1];
    QPushButton* nd = buttons[5];
    QCOMPARE(logo->size(), QSize(40, 40));
    // The free space between the two buttons. With the logo at 10 and 40 wide, a second button at
    // 56 would give a gap of 6, and the third would then have to follow its neighbour by the same
    // 6.
    const int gap = by->x() - logo->x() - logo->width();
    QVERIFY(gap >= 0 && gap < 10);
    // No room is kept for the hidden Non-commercial, Share Alike and Public domain icons.
    QCOMPARE(nd->x() - by->x() - by->width(), gap);
    QCOMPARE(logo->x(), 10);
}

// The dialog is filled three times without being closed. Going from 5 to 7, icons 2, 3 and 4 must
// be hidden again and 5 must appear; going on to 0, all icons and the sentence must go.
void TestStoreLicense::reopeningReplacesEverything()
{
    QWidget library;
    library.resize(800, 600);
    library.show();
    LicenseShowUI dialog(QStringLiteral("License"), &library);
    dialog.setLicenseContents(5);
    dialog.setLicenseContents(7);
    QCOMPARE(shownIcons(dialog), (QVector<int>{1, 5}));
    dialog.setLicenseContents(0);
    QCOMPARE(shownIcons(dialog), QVector<int>{});
    QCOMPARE(dialog.findChild<QTextBrowser*>("textBrowser")->toPlainText(), QStringLiteral("Unknown"));
    QVERIFY(dialog.isVisible());
}

void TestStoreLicense::agreeingEmitsOnceAndHides()
{
    QWidget library;
    library.resize(800, 600);
    library.show();
    LicenseShowUI dialog(QStringLiteral("License"), &library);
    QSignalSpy agreed(&dialog, &LicenseShowUI::agreeBtnClicked);
    dialog.setLicenseContents(1);
    auto* agree = dialog.findChild<QPushButton*>("pushButton_Agree");
    // In a button text "&&" stands for one visible ampersand, while a single one would mark a
    // shortcut key. text() returns it as written, with both.
    QCOMPARE(agree->text(), QStringLiteral("AGREE && DOWNLOAD"));
    QTest::mouseClick(agree, Qt::LeftButton);
    // The signal and the hiding are checked together: one click must give the owner one signal to
    // act on, and close the dialog.
    QCOMPARE(agreed.count(), 1);
    QVERIFY(!dialog.isVisible());
}

void TestStoreLicense::closingEmitsNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("close button") << "button";
    QTest::newRow("Escape") << "escape";
}

// Both ways out must hide the dialog without the agreement signal. The spy is attached before the
// dialog opens, so a signal sent while it is being filled would be counted too.
void TestStoreLicense::closingEmitsNothing()
{
    QFETCH(QString, how);
    QWidget library;
    library.resize(800, 600);
    library.show();
    LicenseShowUI dialog(QStringLiteral("License"), &library);
    QSignalSpy agreed(&dialog, &LicenseShowUI::agreeBtnClicked);
    dialog.setLicenseContents(2);
    // The click and the key need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (how == QLatin1String("button"))
        QTest::mouseClick(dialog.findChild<QPushButton*>("m_pBtnTevkDialogClose"), Qt::LeftButton);
    else
        QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(agreed.count(), 0);
}

TEVK_TEST_MAIN(TestStoreLicense)
#include "tst_store_license.moc"
