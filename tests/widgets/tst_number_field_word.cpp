// Where the word of a refused number stands: it stays until the next action, so it must not hide
// the field that Tab has just moved to, nor any other control of the panel.
#include "TevkNumberField.h"

#include "TevkTestEnv.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

class TestNumberFieldWord : public QObject
{
    Q_OBJECT

private slots:
    void theWordCoversNoControl_data()
    {
        QTest::addColumn<QRect>("panelPlace");    // in a window of 900 x 500
        QTest::addColumn<bool>("viewBehind");     // a focusable view fills the window behind the panel
        QTest::addColumn<bool>("besideThePanel"); // the word stands left of the panel
        // The workspace: the parameter panels stand at the window's right edge, over the 3D view.
        QTest::newRow("panel over a view at the right") << QRect(600, 150, 280, 220) << true << true;
        // A dialog: no room left of the panel, room right of its fields.
        QTest::newRow("panel at the window's left") << QRect(0, 0, 280, 220) << false << false;
        QTest::newRow("panel at the left over a view") << QRect(0, 150, 280, 220) << true << false;
    }
    void theWordCoversNoControl()
    {
        QFETCH(QRect, panelPlace);
        QFETCH(bool, viewBehind);
        QFETCH(bool, besideThePanel);
        QWidget window;
        window.resize(900, 500);
        if (viewBehind) {
            auto* view = new QWidget(&window);
            view->setFocusPolicy(Qt::StrongFocus);
            view->setGeometry(0, 0, 900, 500);
        }
        auto* panel = new QWidget(&window);
        panel->setGeometry(panelPlace);
        auto* form = new QFormLayout(panel);
        QList<QLineEdit*> fields;
        for (const char* label : {"Thickness:", "Exposure Time:", "Cool Down Time:", "Shrink:", "LED Power:"}) {
            auto* field = new QLineEdit(QStringLiteral("4.1"), panel);
            field->setFixedWidth(120);
            TevkNumberField::attach(field, 0.1, 25.5, 1)->setPanel(panel);
            form->addRow(QString::fromLatin1(label), field);
            fields << field;
        }
        form->addRow(new QPushButton(QStringLiteral("<< Advanced"), panel));
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));

        QLineEdit* exposure = fields.at(1);
        exposure->setFocus();
        QTRY_VERIFY(exposure->hasFocus());
        exposure->selectAll();
        QTest::keyClicks(exposure, QStringLiteral("30"));
        QTest::keyClick(exposure, Qt::Key_Tab);
        QTRY_VERIFY(fields.at(2)->hasFocus());
        QCOMPARE(exposure->text(), QStringLiteral("4.1"));

        auto* word = window.findChild<QLabel*>(QStringLiteral("numberFieldRefusal"));
        QVERIFY(word && word->isVisible());
        QVERIFY(!TevkNumberField::of(exposure)->shownRefusal().isEmpty());
        const QRect at = word->geometry();
        QVERIFY2(window.rect().contains(at),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height())));
        for (QWidget* control : window.findChildren<QWidget*>()) {
            if (control == word || control->focusPolicy() == Qt::NoFocus || control->geometry() == window.rect())
                continue;
            const QRect area(control->mapTo(&window, QPoint(0, 0)), control->size());
            QVERIFY2(!area.intersects(at), qPrintable(control->metaObject()->className()));
        }
        QCOMPARE(at.right() < panelPlace.left(), besideThePanel);
        // It stands at the row of the field it speaks of.
        const int fieldTop = exposure->mapTo(&window, QPoint(0, 0)).y();
        QVERIFY(std::abs(at.top() - fieldTop) <= exposure->height());
    }
};

TEVK_TEST_MAIN(TestNumberFieldWord)
#include "tst_number_field_word.moc"
