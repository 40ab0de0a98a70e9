// The payment-mode dialog: its texts for an amount and a balance, the choice it opens with, and
// which signal each button gives.
#include "PaymentModeSelectWidget.h"
#include "TevkTestEnv.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

// Drives the payment-mode dialog through its own widgets and checks its texts, the selected radio
// button and the signals it sends. QtTest runs init before and cleanup after each data row, so no
// state passes from one dialog to the next. A _data method fills the columns that the test of the
// same name fetches, so column names and types must match the QFETCH lines. Each test opens the
// dialog with setUserBalanceAndConsume before it clicks a button.
class TestStorePaymentMode : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void texts_data();
    void texts();
    void reopeningChoosesThePaymentServiceAgain();
    void payGivesOneSignalForTheChoice_data();
    void payGivesOneSignalForTheChoice();
    void closingGivesOnlyTheCloseSignal();

private:
    // These three look widgets up by object name. findChild gives null when the name or the type
    // does not match, so a widget renamed in the dialog must be renamed in the tests too.
    QLabel* label(const char* name) const { return m_dialog->findChild<QLabel*>(name); }
    QRadioButton* radio(const char* name) const { return m_dialog->findChild<QRadioButton*>(name); }
    QPushButton* button(const char* name) const { return m_dialog->findChild<QPushButton*>(name); }

    QWidget* m_parent = nullptr;
    PaymentModeSelectWidget* m_dialog = nullptr;
};

void TestStorePaymentMode::init()
{
    m_parent = new QWidget;
    m_dialog = new PaymentModeSelectWidget(m_parent);
}

void TestStorePaymentMode::cleanup()
{
    // Deletes just the parent and relies on the dialog being its child, so m_dialog must not be
    // deleted here as well.
    delete m_parent;
}

void TestStorePaymentMode::texts_data()
{
    QTest::addColumn<double>("balance");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("consume");
    QTest::addColumn<QString>("balanceLine");
    QTest::addColumn<QString>("paypalText");
    QTest::addColumn<QString>("balanceText");

    // Amounts are written with two decimals whatever the input: 12.5 becomes 12.50 and 20.0
    // becomes 20.00.
    QTest::newRow("balance covers it") << 20.0 << 12.5 << "Need Pay for: $ 12.50"
                                       << "balance ($ 20.00 )"
                                       << "Paypal pay $ 12.50"
                                       << "Balance pay $ 12.50";
    // The service decides whether the balance is enough; the dialog offers it anyway.
    QTest::newRow("balance too small") << 3.0 << 12.5 << "Need Pay for: $ 12.50"
                                       << "balance ($ 3.00 )"
                                       << "Paypal pay $ 12.50"
                                       << "Balance pay $ 12.50";
    // The smallest amount against an empty balance: 0.01 must not be rounded away, and zero is
    // still written as 0.00.
    QTest::newRow("one cent") << 0.0 << 0.01 << "Need Pay for: $ 0.01"
                              << "balance ($ 0.00 )"
                              << "Paypal pay $ 0.01"
                              << "Balance pay $ 0.01";
}

void TestStorePaymentMode::texts()
{
    QFETCH(double, balance);
    QFETCH(double, amount);
    QFETCH(QString, consume);
    QFETCH(QString, balanceLine);
    QFETCH(QString, paypalText);
    QFETCH(QString, balanceText);

    m_dialog->setUserBalanceAndConsume(balance, amount);
    QVERIFY(m_dialog->isVisible());
    // While open, the dialog must not block the other windows.
    QVERIFY(!m_dialog->isModal());
    QCOMPARE(label("label_consume")->text(), consume);
    QCOMPARE(label("label_Balance")->text(), balanceLine);
    QVERIFY(radio("radioButton_Paypal")->isChecked());
    // paypalChosen() has to agree with the radio button at the opening and again after the change
    // below.
    QVERIFY(m_dialog->paypalChosen());
    QCOMPARE(button("pushButton_Payment")->text(), paypalText);
    QVERIFY(radio("radioButton_Balance")->isEnabled());
    // click() acts like a user's press, so it also sends the clicked signal, which setChecked()
    // would not.
    radio("radioButton_Balance")->click();
    QVERIFY(!radio("radioButton_Paypal")->isChecked());
    QVERIFY(!m_dialog->paypalChosen());
    QCOMPARE(button("pushButton_Payment")->text(), balanceText);
}

void TestStorePaymentMode::reopeningChoosesThePaymentServiceAgain()
{
    m_dialog->setUserBalanceAndConsume(20.0, 12.5);
    // Closes with the balance still chosen, so a dialog that kept its last choice would fail the
    // checks below.
    radio("radioButton_Balance")->click();
    button("pushButton_Close")->click();
    // The second amount differs from the first, so a button text left over from the first opening,
    // 12.50, cannot pass for the new one, 7.00.
    m_dialog->setUserBalanceAndConsume(20.0, 7.0);
    QVERIFY(radio("radioButton_Paypal")->isChecked());
    QVERIFY(m_dialog->paypalChosen());
    QCOMPARE(button("pushButton_Payment")->text(), QString("Paypal pay $ 7.00"));
}

void TestStorePaymentMode::payGivesOneSignalForTheChoice_data()
{
    QTest::addColumn<bool>("chooseBalance");
    QTest::newRow("payment service") << false;
    QTest::newRow("balance") << true;
}

void TestStorePaymentMode::payGivesOneSignalForTheChoice()
{
    QFETCH(bool, chooseBalance);
    // The spies are attached before the dialog opens, so a signal sent by the opening itself would
    // be counted too.
    QSignalSpy paypal(m_dialog, &PaymentModeSelectWidget::sig_paypalPaymentmodeSelect);
    QSignalSpy balance(m_dialog, &PaymentModeSelectWidget::sig_balancePaymentModeSelect);
    QSignalSpy closed(m_dialog, &PaymentModeSelectWidget::sig_PaymentmodeSelectWidgetClose);
    m_dialog->setUserBalanceAndConsume(20.0, 12.5);
    if (chooseBalance)
        radio("radioButton_Balance")->click();
    button("pushButton_Payment")->click();
    // Exact counts catch a doubled signal as well as a wrong one: with the balance chosen, 0 here
    // and 1 on the next line.
    QCOMPARE(paypal.size(), chooseBalance ? 0 : 1);
    QCOMPARE(balance.size(), chooseBalance ? 1 : 0);
    // Paying hides the dialog too, but must not be reported as closing it.
    QCOMPARE(closed.size(), 0);
    QVERIFY(!m_dialog->isVisible());
}

void TestStorePaymentMode::closingGivesOnlyTheCloseSignal()
{
    QSignalSpy paypal(m_dialog, &PaymentModeSelectWidget::sig_paypalPaymentmodeSelect);
    QSignalSpy balance(m_dialog, &PaymentModeSelectWidget::sig_balancePaymentModeSelect);
    bool hiddenWhenTold = false;
    // The lambda runs inside the emit, so it records whether the dialog was already hidden at that
    // moment. The flag stays false both when the signal comes too early and when it never comes,
    // so one check covers both.
    connect(m_dialog, &PaymentModeSelectWidget::sig_PaymentmodeSelectWidgetClose, this,
            [&] { hiddenWhenTold = !m_dialog->isVisible(); });
    m_dialog->setUserBalanceAndConsume(20.0, 12.5);
    button("pushButton_Close")->click();
    QVERIFY(hiddenWhenTold);
    // Sizes cannot be negative, so a sum of zero means that neither signal was sent.
    QCOMPARE(paypal.size() + balance.size(), 0);
}

TEVK_TEST_MAIN(TestStorePaymentMode)

#include "tst_store_payment_mode.moc"
