/*
 * Drives the upload window through its real widgets, found by object name, and through the slots
 * that slices and the workspace reach it by. An upload runs in two steps: a click on upload_btn
 * checks the form and emits prepareSceneFile with a project path, then compressFile or
 * onSceneFileFailed brings the answer. The tests play the workspace themselves, writing the
 * project file before they call compressFile, and read the files, zip path and JSON out of
 * compressFromDevice. The one shared state is the picture stub connected in initTestCase; each
 * test builds its own window.
 */
#include "TevkMessageCollection.h"
#include "TevkTestEnv.h"
#include "TevkUpLoadWin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest/QtTest>

// The upload window's form: its checks, its fields, the hand-over to the workspace and the
// packing, and the window itself. The request is tested against the fake service elsewhere.
class TestUpLoadWin : public QObject
{
    Q_OBJECT

private:
    // The search is by object name and by type, so a widget that keeps its name but changes its
    // class also counts as missing. qFatal ends the whole run, which spares the callers a null
    // check.
    template <typename T> static T* child(TevkUpLoadWin& win, const char* name)
    {
        T* widget = win.findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }

    // A form that passes every check.
    static void fillValid(TevkUpLoadWin& win)
    {
        // This overwrites the name field, so call it after onSliceNameChanged, which puts the name
        // of the slice there. Tests that need another name, category or fee set it after this
        // call.
        child<QLineEdit>(win, "modelname_lineedit")->setText("Gear");
        child<QComboBox>(win, "category_combobox")->setCurrentIndex(1);
        child<QTextEdit>(win, "description_lineedit")->setPlainText("A gear.");
        child<QLineEdit>(win, "dollar_lineedit")->setText("1");
        child<QCheckBox>(win, "agree_checkbox")->setChecked(true);
    }

    // WriteOnly truncates, so a second call replaces the old content. The file is closed when it
    // goes out of scope, so the bytes are on disk on return. A failed QVERIFY leaves only this
    // helper; the calling test runs on, marked as failed.
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    static QString errorText(TevkUpLoadWin& win) { return child<QLabel>(win, "error_label")->text(); }

private slots:
    void initTestCase()
    {
        // Sends the standard locations to Qt's test folders, so that a run leaves the user's own
        // settings and data alone.
        QStandardPaths::setTestModeEnabled(true);
        // The stub of the 3D view: fixed pictures, stored when the collection asks.
        connect(TevkMessageCollection::getInstance(), &TevkMessageCollection::collectInfo, this, [] {
            // The size of 8 x 6 and the three plain colours are what descriptionSent looks for in
            // the packed pictures. Keep them distinct, or swapped views would go unnoticed.
            QImage top(8, 6, QImage::Format_RGB32), front(8, 6, QImage::Format_RGB32), all(8, 6, QImage::Format_RGB32);
            top.fill(Qt::red);
            front.fill(Qt::green);
            all.fill(Qt::blue);
            TevkMessageCollection::getInstance()->setTopview(top);
            TevkMessageCollection::getInstance()->setFrontview(front);
            TevkMessageCollection::getInstance()->setPerspectiveView(all);
        });
    }

    void checks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("free");
        QTest::addColumn<QString>("fee");
        QTest::addColumn<bool>("agree");
        QTest::addColumn<QString>("error"); // empty: accepted, the workspace is asked for the project
        // The guideline box is ticked here, so the message can only come from the fields. Missing
        // fields are joined with a slash in form order; several take "are", a single one takes
        // "is".
        QTest::newRow("all empty") << "" << 0 << "" << false << "" << true
                                   << "Model Name/Category/Description/License Fee are required";
        QTest::newRow("only the category") << "Gear" << 0 << "s" << false << "1" << true << "Category is required";
        // Blanks alone count as nothing entered, for the name here and for the summary in the next
        // row, line breaks included.
        QTest::newRow("name of spaces") << "   " << 1 << "s" << false << "1" << true << "Model Name is required";
        QTest::newRow("summary of spaces") << "Gear" << 1 << " \n " << true << "" << true << "Description is required";
        QTest::newRow("two missing") << "" << 1 << "" << true << "" << true << "Model Name/Description are required";
        // Set from outside the field, as the slice's name is, past the validator.
        const QString badName =
            "The model name may have at most 48 characters and none of % & ' , ; = ? $ * / \\ < > | : \"";
        // The two sides of the length limit: 48 characters pass, 49 are refused.
        QTest::newRow("name of 48") << QString(48, 'x') << 1 << "s" << false << "1" << true << "";
        QTest::newRow("name of 49") << QString(49, 'x') << 1 << "s" << false << "1" << true << badName;
        QTest::newRow("name with &") << "Tom & Jerry" << 1 << "s" << false << "1" << true << badName;
        QTest::newRow("name with :") << "v2:final" << 1 << "s" << false << "1" << true << badName;
        QTest::newRow("name with '") << "Ann's gear" << 1 << "s" << false << "1" << true << badName;
        QTest::newRow("name with ;") << "a;b" << 1 << "s" << false << "1" << true << badName;
        QTest::newRow("free needs no fee") << "Gear" << 1 << "s" << true << "" << true << "";
        // The lowest fee that passes. The rows after it show the accepted shapes: whole dollars,
        // one decimal and two decimals.
        QTest::newRow("0.99") << "Gear" << 1 << "s" << false << "0.99" << true << "";
        QTest::newRow("1") << "Gear" << 1 << "s" << false << "1" << true << "";
        QTest::newRow("10.5") << "Gear" << 1 << "s" << false << "10.5" << true << "";
        QTest::newRow("12.34") << "Gear" << 1 << "s" << false << "12.34" << true << "";
        // Well formed but under the minimum, so it gets a message of its own. A plain 0, two rows
        // on, is reported as invalid and not as too low.
        QTest::newRow("0.5") << "Gear" << 1 << "s" << false << "0.5" << true
                             << "The price of model is 0.99 dollars at least!";
        QTest::newRow("0") << "Gear" << 1 << "s" << false << "0" << true << "Price is invalid!";
        // A leading zero before another digit is refused, as are a third decimal, letters and a
        // decimal comma in the rows below.
        QTest::newRow("01") << "Gear" << 1 << "s" << false << "01" << true << "Price is invalid!";
        QTest::newRow("1.234") << "Gear" << 1 << "s" << false << "1.234" << true << "Price is invalid!";
        QTest::newRow("abc") << "Gear" << 1 << "s" << false << "abc" << true << "Price is invalid!";
        QTest::newRow("0,99") << "Gear" << 1 << "s" << false << "0,99" << true << "Price is invalid!";
        // Unlike the name and the summary, a fee of one blank is not treated as missing: it
        // reaches the price check and fails there.
        QTest::newRow("one space") << "Gear" << 1 << "s" << false << " " << true << "Price is invalid!";
        QTest::newRow("guideline unchecked") << "Gear" << 1 << "s" << false << "1" << false
                                             << "Make sure to read the guideline of the community before uploading";
    }
    // Fills the form from one row, clicks upload once and compares the message, the request to the
    // workspace and the state of the buttons. An empty expected error means the form was accepted.
    void checks()
    {
        QFETCH(QString, name);
        QFETCH(int, category);
        QFETCH(QString, summary);
        QFETCH(bool, free);
        QFETCH(QString, fee);
        QFETCH(bool, agree);
        QFETCH(QString, error);
        QTemporaryDir dir;
        TevkUpLoadWin win;
        win.setTemporaryFolder(dir.path());
        // Announced before the name is set, because it fills the name field itself. The job file
        // is never created here, so the accepted rows also show that the click does not look for
        // it; that happens in compressFile.
        win.onSliceNameChanged(dir.filePath("plate.kstl"), "TORVU 2");
        child<QLineEdit>(win, "modelname_lineedit")->setText(name);
        child<QComboBox>(win, "category_combobox")->setCurrentIndex(category);
        child<QTextEdit>(win, "description_lineedit")->setPlainText(summary);
        if (free)
            child<QCheckBox>(win, "free_btn")->click();
        // setText bypasses a line edit's validator, so texts such as "abc" get as far as the check
        // made on upload.
        child<QLineEdit>(win, "dollar_lineedit")->setText(fee);
        child<QCheckBox>(win, "agree_checkbox")->setChecked(agree);
        QSignalSpy asked(&win, &TevkUpLoadWin::prepareSceneFile);
        child<QPushButton>(win, "upload_btn")->click();
        QCOMPARE(errorText(win), error);
        QCOMPARE(asked.count(), error.isEmpty() ? 1 : 0);
        // A refused form stays usable; an accepted one is locked, Cancel included, until the
        // project file is there.
        QCOMPARE(child<QPushButton>(win, "upload_btn")->isEnabled(), !error.isEmpty());
        QCOMPARE(child<QLineEdit>(win, "modelname_lineedit")->isEnabled(), !error.isEmpty());
        QVERIFY(!child<QPushButton>(win, "cancel_btn")->isEnabled());
        // The requested path is the temporary folder plus the job's base name with the project
        // suffix: plate.kstl gives plate.tevk.
        if (error.isEmpty())
            QCOMPARE(asked.first().at(0).toString(), dir.filePath("plate.tevk"));
    }

    // The number stored with an entry is not its position in the list: Tools stands at index 8 but
    // carries 12, after Household with 13 and Learning with 14. Index 0 is the prompt, with the
    // value 0, which the form refuses.
    void categories()
    {
        TevkUpLoadWin win;
        auto* box = child<QComboBox>(win, "category_combobox");
        QStringList texts;
        QList<int> values;
        for (int i = 0; i < box->count(); ++i) {
            texts << box->itemText(i);
            values << box->itemData(i).toInt();
        }
        QCOMPARE(texts, (QStringList{"Select a category", "Models", "Art", "Fashion", "Gadgets", "Hobby", "Household",
                                     "Learning", "Tools", "Toys"}));
        QCOMPARE(values, (QList<int>{0, 7, 8, 9, 10, 11, 13, 14, 12, 15}));
    }

    // licence is the index in the combo box; the test expects that index plus one in the JSON, so
    // 0 is sent as 1 and 6 as 7. A free model is sent with the price "0".
    void descriptionSent_data()
    {
        QTest::addColumn<bool>("free");
        QTest::addColumn<QString>("fee");
        QTest::addColumn<int>("licence");
        QTest::addColumn<QString>("price");
        QTest::newRow("free") << true << "" << 0 << "0";
        QTest::newRow("fee") << false << "12.34" << 6 << "12.34";
    }
    // Takes one accepted form through both steps and checks everything handed to the packer: the
    // set of entries, the zip path, the JSON description and the pictures.
    void descriptionSent()
    {
        QFETCH(bool, free);
        QFETCH(QString, fee);
        QFETCH(int, licence);
        QFETCH(QString, price);
        QTemporaryDir dir;
        // compressFile needs the job on disk; without it the upload ends with "Slice not found"
        // and nothing is packed.
        writeFile(dir.filePath("plate.kstl"), "job");
        TevkUpLoadWin win;
        win.setTemporaryFolder(dir.path());
        win.onSliceNameChanged(dir.filePath("plate.kstl"), "TORVU 2");
        fillValid(win);
        child<QLineEdit>(win, "modelname_lineedit")->setText("  Gear  ");
        child<QComboBox>(win, "category_combobox")->setCurrentIndex(8); // Tools
        child<QComboBox>(win, "license_combobox")->setCurrentIndex(licence);
        child<QLineEdit>(win, "dollar_lineedit")->setText(fee);
        if (free) {
            // Ticking the free box must leave the fee field empty and locked.
            child<QCheckBox>(win, "free_btn")->click();
            QVERIFY(child<QLineEdit>(win, "dollar_lineedit")->text().isEmpty());
            QVERIFY(!child<QLineEdit>(win, "dollar_lineedit")->isEnabled());
        }
        QSignalSpy asked(&win, &TevkUpLoadWin::prepareSceneFile);
        QSignalSpy packing(&win, &TevkUpLoadWin::compressFromDevice);
        child<QPushButton>(win, "upload_btn")->click();
        QCOMPARE(asked.count(), 1);
        // Stands in for the workspace: the project is written exactly where the signal asked for
        // it, and only then is compressFile called.
        writeFile(asked.first().at(0).toString(), "project");
        win.compressFile();
        QCOMPARE(packing.count(), 1);
        const auto devices = packing.first().at(0).value<QMap<QString, QIODevice*>>();
        // QMap returns its keys sorted, so the expected list must be sorted too: the absolute
        // paths come before the names starting with "scene_", and kstl before tevk. The two files
        // are keyed by full path, the pictures by bare name.
        QCOMPARE(devices.keys(), (QStringList{dir.filePath("plate.kstl"), dir.filePath("plate.tevk"), "scene_all.png",
                                              "scene_front.png", "scene_top.png"}));
        QCOMPARE(packing.first().at(1).toString(), dir.filePath("plate.zip"));
        const QJsonObject info = QJsonDocument::fromJson(packing.first().at(2).toByteArray()).object();
        QCOMPARE(info.value("model_price").toString(), price);
        // The category travels as a string but lic as a number. QJsonValue does not convert
        // between them: toString on a number gives an empty string and toInt on a string gives 0.
        QCOMPARE(info.value("model_category").toString(), "12");
        QCOMPARE(info.value("lic").toInt(), licence + 1);
        QCOMPARE(info.value("model_name").toString(), "  Gear  "); // as typed
        // Each picture entry holds exactly one PNG: the snapshot the collection holds now.
        for (const auto& entry : {qMakePair(QString("scene_top.png"), QColor(Qt::red)),
                                  qMakePair(QString("scene_front.png"), QColor(Qt::green)),
                                  qMakePair(QString("scene_all.png"), QColor(Qt::blue))}) {
            // The cast gives null if the entry is missing or is not held in memory. The buffers
            // are handed over closed, so whoever packs them has to open them.
            auto* buffer = qobject_cast<QBuffer*>(devices.value(entry.first));
            QVERIFY(buffer && !buffer->isOpen());
            QVERIFY(buffer->data().startsWith("\x89PNG"));
            // IEND is the chunk that ends a PNG. A count of 2 would mean that a second picture had
            // been appended to the same buffer, which a decoder could overlook.
            QCOMPARE(buffer->data().count("IEND"), 1);
            const QImage image = QImage::fromData(buffer->data(), "PNG");
            QCOMPARE(image.size(), QSize(8, 6));
            QCOMPARE(image.pixelColor(3, 3), entry.second);
        }
        // Packing: Cancel is the one button that works.
        QVERIFY(child<QPushButton>(win, "cancel_btn")->isEnabled());
        QVERIFY(!child<QPushButton>(win, "upload_btn")->isEnabled());
        QVERIFY(!child<QPushButton>(win, "close_btn")->isEnabled());
        // The category box is usable while packing runs; it is the buttons that keep a second
        // upload from starting.
        QVERIFY(child<QComboBox>(win, "category_combobox")->isEnabled());
    }

    void workspaceAnswersWithoutAFile_data()
    {
        QTest::addColumn<bool>("writeJob");
        // Null and empty differ here: the test branches on isNull, so a success has to be given as
        // QString() and not as "".
        QTest::addColumn<QString>("failure"); // null: the workspace reports a success without a file
        QTest::addColumn<QString>("error");
        QTest::newRow("write failed") << true << "disk full"
                                      << "The project file could not be written: disk full";
        QTest::newRow("no file after all") << true << QString() << "Tevk not found, please add a model first";
        // Neither the job nor the project exists in this row, and the message names the slice, so
        // a missing job takes precedence over a missing project.
        QTest::newRow("job gone") << false << QString() << "Slice not found, please slice a model first";
    }
    // Ends an upload in its first step, by a reported failure or by a success without the file.
    // Either way nothing is packed, the reason is shown and the form can be used again with the
    // typed name kept.
    void workspaceAnswersWithoutAFile()
    {
        QFETCH(bool, writeJob);
        QFETCH(QString, failure);
        QFETCH(QString, error);
        QTemporaryDir dir;
        if (writeJob)
            writeFile(dir.filePath("plate.kcode"), "job");
        TevkUpLoadWin win;
        win.setTemporaryFolder(dir.path());
        win.onSliceNameChanged(dir.filePath("plate.kcode"), "TORVU C");
        fillValid(win);
        QSignalSpy packing(&win, &TevkUpLoadWin::compressFromDevice);
        child<QPushButton>(win, "upload_btn")->click();
        QVERIFY(!child<QPushButton>(win, "upload_btn")->isEnabled());
        if (failure.isNull())
            win.compressFile();
        else
            win.onSceneFileFailed(failure);
        QCOMPARE(packing.count(), 0);
        QCOMPARE(errorText(win), error);
        QVERIFY(child<QPushButton>(win, "upload_btn")->isEnabled());
        QVERIFY(child<QPushButton>(win, "close_btn")->isEnabled());
        QVERIFY(!child<QPushButton>(win, "cancel_btn")->isEnabled());
        QCOMPARE(child<QLineEdit>(win, "modelname_lineedit")->text(), "Gear");
        // A late answer for no upload of this window changes nothing.
        child<QLabel>(win, "error_label")->clear();
        // The label was emptied first, so that a message set by either of these idle calls would
        // show up below.
        win.compressFile();
        win.onSceneFileFailed("late");
        QCOMPARE(packing.count(), 0);
        QCOMPARE(errorText(win), QString());
    }

    // Runs two uploads in one window and announces another slice during each: the first upload
    // fails, the second gets as far as packing.
    void sliceFinishingMidUpload()
    {
        // A new slice announced while an upload runs changes neither the files that upload
        // packs or removes nor, while it runs, the name typed; the next upload takes the new
        // slice, under its own name.
        QTemporaryDir dir;
        writeFile(dir.filePath("plate.kstl"), "job");
        writeFile(dir.filePath("next.kstl"), "new job");
        // A file of 17 bytes that the first upload must neither overwrite nor remove; its size is
        // checked after the failure.
        writeFile(dir.filePath("next.tevk"), "not this upload's");
        TevkUpLoadWin win;
        win.setTemporaryFolder(dir.path());
        win.onSliceNameChanged(dir.filePath("plate.kstl"), "TORVU 2");
        fillValid(win);
        QSignalSpy asked(&win, &TevkUpLoadWin::prepareSceneFile);
        QSignalSpy packing(&win, &TevkUpLoadWin::compressFromDevice);

        child<QPushButton>(win, "upload_btn")->click();
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.last().at(0).toString(), dir.filePath("plate.tevk"));
        writeFile(dir.filePath("plate.tevk"), "project");
        // Arrives while the first upload waits for its project. The name field and projectFilePath
        // must both stay with plate until that upload ends.
        win.onSliceNameChanged(dir.filePath("next.kstl"), "TORVU 2");
        QCOMPARE(child<QLineEdit>(win, "modelname_lineedit")->text(), "Gear");
        QCOMPARE(win.projectFilePath(), dir.filePath("plate.tevk"));
        // The failure ends the upload, removes its own plate.tevk and lets the waiting slice take
        // over: the name becomes "next" and the project path follows it.
        win.onSceneFileFailed("disk full");
        QCOMPARE(child<QLineEdit>(win, "modelname_lineedit")->text(), "next");
        QVERIFY(!QFileInfo::exists(dir.filePath("plate.tevk")));
        QCOMPARE(QFileInfo(dir.filePath("next.tevk")).size(), qint64(17));
        QCOMPARE(win.projectFilePath(), dir.filePath("next.tevk"));

        // The other fields still hold what fillValid entered, so the form passes again with only
        // the name changed.
        child<QPushButton>(win, "upload_btn")->click();
        QCOMPARE(asked.count(), 2);
        QCOMPARE(asked.last().at(0).toString(), dir.filePath("next.tevk"));
        writeFile(dir.filePath("next.tevk"), "project");
        // The same interruption in the second upload, this time before a success: the job,
        // project, zip and model name must all still be those of next.
        win.onSliceNameChanged(dir.filePath("plate.kstl"), "TORVU 2");
        win.compressFile();
        QCOMPARE(packing.count(), 1);
        const auto devices = packing.first().at(0).value<QMap<QString, QIODevice*>>();
        QVERIFY(devices.contains(dir.filePath("next.kstl")));
        QVERIFY(devices.contains(dir.filePath("next.tevk")));
        QVERIFY(!devices.contains(dir.filePath("plate.kstl")));
        QCOMPARE(packing.first().at(1).toString(), dir.filePath("next.zip"));
        const QJsonObject info = QJsonDocument::fromJson(packing.first().at(2).toByteArray()).object();
        QCOMPARE(info.value("model_name").toString(), "next");
    }

    void nameField()
    {
        TevkUpLoadWin win;
        win.show();
        // The name taken from the slice is shown as it is, whatever the validator would refuse.
        win.onSliceNameChanged("/tmp/x/a:b|c.v2.kstl", "TORVU 2");
        auto* name = child<QLineEdit>(win, "modelname_lineedit");
        // Only the last suffix is cut off, so the ".v2" stays part of the name.
        QCOMPARE(name->text(), "a:b|c.v2");
        // The project file stays in the temporary folder whatever the job was called.
        win.setTemporaryFolder("/tmp/up");
        // The folder was set after the slice this time, and the path still combines both. The
        // slice's own folder, /tmp/x, plays no part in it.
        QCOMPARE(win.projectFilePath(), "/tmp/up/a:b|c.v2.tevk");
        // ... but not uploaded under that name.
        fillValid(win);
        // fillValid has just replaced the name with "Gear", so the refused one is put back; every
        // other field is valid.
        name->setText("a:b|c.v2");
        QSignalSpy asked(&win, &TevkUpLoadWin::prepareSceneFile);
        child<QPushButton>(win, "upload_btn")->click();
        QCOMPARE(asked.count(), 0);
        QVERIFY(errorText(win).startsWith("The model name may have at most 48 characters"));
        QVERIFY(child<QPushButton>(win, "upload_btn")->isEnabled());

        name->clear();
        name->setFocus();
        // Typed keys do pass through the validator, one by one: the slash and the quote are
        // dropped and the letters around them stay. Below, the 49th x is dropped in the same way.
        QTest::keyClicks(name, "ab/c\"d");
        QCOMPARE(name->text(), "abcd");
        name->clear();
        QTest::keyClicks(name, QString(49, 'x'));
        QCOMPARE(name->text(), QString(48, 'x'));
    }

    void summaryKeptAt254()
    {
        TevkUpLoadWin win;
        win.show();
        auto* summary = child<QTextEdit>(win, "description_lineedit");
        // 127 + 127 = 254 characters, exactly the limit. The two letters make it visible if text
        // were cut at the cursor or at the end.
        const QString full = QString(127, 'a') + QString(127, 'b');
        summary->setPlainText(full);
        QTextCursor cursor = summary->textCursor();
        cursor.setPosition(127); // between the a's and the b's
        summary->setTextCursor(cursor);
        summary->setFocus();
        // With the field full, typing in the middle must be refused outright. Making room by
        // trimming the end would lose b's, and the cursor must not move either.
        QTest::keyClicks(summary, "XYZ");
        QCOMPARE(summary->toPlainText(), full);
        QCOMPARE(summary->textCursor().position(), 127);
        // A paste that overflows keeps what fits of it; the text before it stays.
        summary->setPlainText(QString(250, 'a'));
        cursor = summary->textCursor();
        cursor.movePosition(QTextCursor::End);
        summary->setTextCursor(cursor);
        // 250 + 6 would be 256, two too many, so "1234" goes in and "56" is left out.
        summary->insertPlainText("123456");
        QCOMPARE(summary->toPlainText(), QString(250, 'a') + "1234");
        QCOMPARE(summary->toPlainText().length(), TevkUpLoadWin::MaxSummaryChars);
    }

    void dragBand_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("drags");
        QTest::newRow("top") << 0 << true;
        QTest::newRow("30 px") << 30 << true;
        QTest::newRow("31 px") << 31 << false;
        QTest::newRow("still blue, 49 px") << 49 << false;
    }
    // Presses at height y, moves the mouse with the button held and compares the window's position
    // before and after. The band that drags includes y = 30 and ends before 31.
    void dragBand()
    {
        QFETCH(int, y);
        QFETCH(bool, drags);
        TevkUpLoadWin win;
        win.move(100, 100);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        const QPoint start = win.pos();
        QTest::mousePress(&win, Qt::LeftButton, Qt::NoModifier, QPoint(300, y));
        // Built by hand so that it carries the held left button and a global position. From (300,
        // y) to (340, y + 25) the pointer travels (40, 25), which is how far a dragged window must
        // move.
        QMouseEvent move(QEvent::MouseMove, QPointF(340, y + 25), QPointF(win.mapToGlobal(QPoint(340, y + 25))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&win, &move);
        QCOMPARE(win.pos() - start, drags ? QPoint(40, 25) : QPoint(0, 0));
    }

    void closingHides()
    {
        // Created on the heap so that a close that deleted the window could be noticed: the
        // QPointer would turn null.
        auto* win = new TevkUpLoadWin;
        QPointer<TevkUpLoadWin> alive(win);
        win->show();
        QVERIFY(!win->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(win->close()); // as the window manager closes it
        // Carries out any pending deleteLater now; otherwise a deletion scheduled by close() would
        // not yet show in the check below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive);
        QVERIFY(!win->isVisible());
        win->show();
        // The window is reused after closing, so its close button must also clear an old message,
        // or it would be there at the next opening.
        child<QLabel>(*win, "error_label")->setText("old");
        child<QPushButton>(*win, "close_btn")->click();
        QVERIFY(!win->isVisible());
        QCOMPARE(errorText(*win), QString());
        delete win;
    }
};

// The moc include after it is needed because the class with Q_OBJECT is declared in this source
// file and not in a header.
TEVK_TEST_MAIN(TestUpLoadWin)
#include "tst_upload_win.moc"
