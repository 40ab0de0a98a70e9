// The model information form shared by the edit and upload dialogs: independent trees, the
// licence list and the guideline that the dialogs rely on.
#include "TevkTestEnv.h"
#include "ui_TevkUploadModelWin.h"

#include <QApplication>

namespace {
// The order counts as well as the text. The edit dialog's test pairs licence number n with row n -
// 1, so number 7 selects row 6, and a swap here would go with another licence being sent.
const QStringList kLicences = {
    "Creative Commons - Attribution",
    "Creative Commons - Attribution - Share Alike",
    "Creative Commons - Attribution - No Derivatives",
    "Creative Commons - Attribution - Non-commercial",
    "Creative Commons - Attribution - Non-commercial - share Alike",
    "Creative Commons - Attribution - Non-commercial - No Derivatives",
    "Creative Commons - Public Domain Dedication",
};

QStringList itemsOf(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}
} // namespace

class TestModelForm : public QObject
{
    Q_OBJECT
private slots:
    void twoFormsAreIndependent()
    {
        QWidget a, b;
        Ui_TevkUploadModelWin fa, fb;
        fa.setupUi(&a);
        fb.setupUi(&b);
        QVERIFY(fa.modelname_lineedit != fb.modelname_lineedit);
        // window() climbs to the topmost parent, so this shows which root the line edit hangs
        // under, not merely that the two pointers differ.
        QCOMPARE(fa.modelname_lineedit->window(), &a);
        QCOMPARE(fb.modelname_lineedit->window(), &b);
        fa.modelname_lineedit->setText("first");
        QVERIFY(fb.modelname_lineedit->text().isEmpty());
        // findChildren() searches the whole tree by default. A count of 1 shows that the other
        // setupUi() added nothing to this root.
        QCOMPARE(a.findChildren<QLineEdit*>("modelname_lineedit").size(), 1);
        QCOMPARE(b.findChildren<QLineEdit*>("modelname_lineedit").size(), 1);
    }

    void licenceListInOrderAfterEveryTextStep()
    {
        QWidget root;
        Ui_TevkUploadModelWin form;
        form.setupUi(&root);
        QCOMPARE(itemsOf(form.license_combobox), kLicences);
        // setupUi() has already filled the list. A text step that appended rows instead of
        // replacing their text would leave 21 after these two calls, not 7.
        form.retranslateUi(&root);
        form.retranslateUi(&root);
        QCOMPARE(itemsOf(form.license_combobox), kLicences);
    }

    void rootKeepsAGivenName_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unnamed") << QString() << "TevkUploadModelWin";
        QTest::newRow("named") << "contentWidget"
                               << "contentWidget";
    }
    void rootKeepsAGivenName()
    {
        QFETCH(QString, given);
        QWidget root;
        // The name has to be set before setupUi(), which supplies its own name only when the root
        // has none.
        root.setObjectName(given);
        Ui_TevkUploadModelWin form;
        form.setupUi(&root);
        QTEST(root.objectName(), "expected");
        QCOMPARE(root.size(), QSize(687, 617));
    }

    void guidelineIsEightLinesAndCannotBeTyped()
    {
        QWidget root;
        Ui_TevkUploadModelWin form;
        form.setupUi(&root);
        root.show();
        // A hidden widget cannot hold the focus, so without a shown window the focus check below
        // would pass for the wrong reason.
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        const QString text = form.plainTextEdit->toPlainText();
        QVERIFY(text.endsWith('\n'));
        const QStringList lines = text.split('\n');
        // split() keeps the empty part after the last break, which makes eight breaks give nine
        // parts.
        QCOMPARE(lines.size(), 9); // eight lines, each ended by a break
        QCOMPARE(lines.at(0), "TevkHub is a digital model sharing platform created by TEVK. ");
        // Exactly four spaces of indent: the first test takes four or more, the second rules out a
        // fifth.
        for (int i = 2; i < 8; ++i)
            QVERIFY2(lines.at(i).startsWith("    ") && !lines.at(i).startsWith("     "), qPrintable(lines.at(i)));
        QCOMPARE(lines.at(7),
                 "    Free models will be available online for at least 90 days after the review is approved.");

        form.plainTextEdit->setFocus();
        QVERIFY(!form.plainTextEdit->hasFocus());
        // keyClicks() sends its events straight to the widget even without focus, so this tests
        // read-only behaviour separately from the focus refusal above.
        QTest::keyClicks(form.plainTextEdit, "typed");
        QCOMPARE(form.plainTextEdit->toPlainText(), text);
    }

    void categoryStartsEmptyAndNothingIsConnected()
    {
        QWidget root;
        Ui_TevkUploadModelWin form;
        form.setupUi(&root);
        QCOMPARE(form.category_combobox->count(), 0);
        QVERIFY(form.error_label->text().isEmpty());
        // The dialogs connect what they use; a click on the bare form changes nothing of it.
        root.show();
        form.close_btn->click();
        form.cancel_btn->click();
        QVERIFY(root.isVisible());
        // The picture container starts with this layout installed and nothing in it.
        QVERIFY(form.m_pWidgetEditPicture->layout() == form.horizontalLayout_6);
        QCOMPARE(form.horizontalLayout_6->count(), 0);
    }
};

TEVK_TEST_MAIN(TestModelForm)
#include "tst_model_form.moc"
