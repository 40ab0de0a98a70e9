// The dialog that edits an uploaded model: the picture row against the fake service (limits,
// uploads, deletion, cover), the field checks of Submit and the service's answers.
#include "EditModelUI.h"
#include "ImgShowUI.h"
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkStoreUploadModel.h"
#include "TevkTestEnv.h"
#include "TevkTestScreens.h"
#include "helper_libmodels.h"
#include "ui_TevkUploadModelWin.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

using LibModels::boxes;

namespace {
// The details of model 5 with count pictures p0..p(count-1), p0 the cover.
QByteArray detail(const QString& base, int count, double price = 2.5, const QString& desc = "old summary")
{
    // Pictures are numbered from 0. With count 0 both the cover and the picture list are empty.
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << QString("\"%1/p%2.png\"").arg(base).arg(i);
    const QString cover = count ? QString("%1/p0.png").arg(base) : QString();
    // The price is filled in first, then the three strings in a single arg() call, so a percent
    // sign followed by a digit inside one of them is not taken for another placeholder. desc goes
    // in as it stands and must already be valid inside a JSON string.
    return LibModels::reply(1, "100000",
                            QString("{\"id\":5,\"model_name\":\"gear\",\"model_price\":%1,\"lic\":2,"
                                    "\"model_description\":\"%2\",\"cover_img\":\"%3\",\"imgs_path\":[%4]}")
                                .arg(price)
                                .arg(desc, cover, paths.join(','))
                                .toUtf8());
}

// The comparison adds 1 for a matching path and 0 otherwise.
int requestsTo(const TevkFakeHttpService& service, const QByteArray& path)
{
    int n = 0;
    for (const auto& r : service.requests())
        n += r.path == path;
    return n;
}

// Starts with a real PNG and pads it with zero bytes up to the wanted size, so size limits can be
// tested with a file that still begins as an image. A size below that of the PNG gives the whole
// PNG. The file goes away with dir, which therefore has to outlive the upload.
QString makeFile(QTemporaryDir& dir, const QString& name, qint64 bytes)
{
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    const QByteArray head = LibModels::png(Qt::green);
    file.write(head);
    if (bytes > head.size())
        file.write(QByteArray(int(bytes - head.size()), '\0'));
    return file.fileName();
}
} // namespace

// A test sets the service's answers, hands the model to a new dialog with init(), and then waits
// for the picture row, because the tiles come from the asynchronous details answer. Answers set on
// the shared service stay in force for later tests, which is why tests that change the upload or
// delete answer put the usual one back at their end. Some tests skip the network and pass an
// answer straight to httpRequireResult().
class TestNetEditModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_service.start());
        TevkCloudAddress::setBase(m_service.baseAddress());
        // Nine pictures, p0 to p8, are enough for the fullest row a test asks for.
        for (int i = 0; i < 9; ++i)
            m_service.setAnswer("GET", QString("/p%1.png").arg(i).toUtf8(),
                                {200, LibModels::png(Qt::red), "image/png"});
        m_service.setAnswer("POST", "/operate/uploadImg",
                            {200, LibModels::reply(1, "100000", "{\"path\":\"/new.png\"}")});
        m_service.setAnswer("POST", "/operate/deleteImg", {200, LibModels::reply(1, "100000")});
    }
    void init()
    {
        // Request counts are absolute numbers in the tests, so they have to start from zero for
        // each test and data row.
        m_service.clearRequests();
        LibModels::recordBoxes();
        // The chooser is static, and the tests install lambdas that capture their locals by
        // reference. Dropping it here keeps one from being called after those locals are gone.
        EditModelUI::setFileChooser({});
        m_model.reset(new TevkStore::UploadModel);
        m_model->setId(5);
        m_model->setModelName("gear");
        m_model->setModelDesc("old summary");
        m_model->setModelPrice(2.5f);
        m_model->setLicenstContents(2);
    }
    void cleanup() { LibModels::stopRecordingBoxes(); }

    void addingPictures_data()
    {
        QTest::addColumn<int>("existing");
        QTest::addColumn<QList<int>>("chosenMiB"); // sizes of the chosen files
        QTest::addColumn<int>("uploads");          // uploads that reach the service
        QTest::addColumn<QStringList>("shown");
        const QString tooMany = "Warning|The number of images has exceeded the maximum(9).";
        QTest::newRow("full row: only the warning") << 9 << QList<int>{1} << 0 << QStringList{tooMany};
        // Nine is the limit, so of the four files 9 - 7 = 2 are added, and one warning stands for
        // the rest.
        QTest::newRow("7 and 4 chosen: two added") << 7 << QList<int>{1, 1, 1, 1} << 2 << QStringList{tooMany};
        // Files are taken in order and the first one that is too large ends the loop: f0 uploads,
        // f1 warns, and f2 is skipped although it is small enough.
        QTest::newRow("second too large: first stays, third not added")
            << 2 << QList<int>{4, 7, 1} << 1
            << QStringList{"Warning|f1.png exceeds the maximum allowed size of 5MB.Please try again. "};
        // The entry -6 becomes 6 * 1048576 - 1 = 6291455 bytes, and the row expects one upload and
        // no box.
        QTest::newRow("just under 6 MiB passes") << 2 << QList<int>{-6} << 1 << QStringList{};
    }
    void addingPictures()
    {
        QFETCH(int, existing);
        QFETCH(QList<int>, chosenMiB);
        QFETCH(int, uploads);
        // Has to be set before dlg.init(), as the row is filled from this answer.
        m_service.setAnswer("POST", "/operate/detail", {200, detail(m_service.baseAddress(), existing)});
        QTemporaryDir dir;
        QStringList files;
        for (int i = 0; i < chosenMiB.size(); ++i) {
            // A negative size is "one byte less than that many MiB".
            const qint64 mib = qAbs(chosenMiB[i]);
            files << makeFile(dir, QString("f%1.png").arg(i), chosenMiB[i] < 0 ? mib * 1048576 - 1 : mib * 1048576);
        }
        int asked = 0;
        EditModelUI::setFileChooser([&](QWidget*) {
            ++asked;
            return files;
        });
        EditModelUI dlg("Edit");
        dlg.init(m_model.get());
        dlg.show();
        // The click below must wait for the existing tiles, since the free places are worked out
        // from their number.
        QTRY_COMPARE(dlg.tiles().size(), existing);
        dlg.form()->m_pBtnEditPicUIAddPic->click();
        // A full row is refused before the chooser opens, so the user does not pick files for
        // nothing.
        QCOMPARE(asked, existing >= 9 ? 0 : 1);
        // Compared without waiting: new tiles appear during the click, before the service has
        // answered.
        QCOMPARE(dlg.tiles().size(), existing + uploads);
        QTRY_COMPARE(requestsTo(m_service, "/operate/uploadImg"), uploads);
        // The QTRY above ends as soon as the count is reached, and at once when 0 is expected. The
        // extra wait lets a surplus upload show up before the second comparison.
        QTest::qWait(50);
        QCOMPARE(requestsTo(m_service, "/operate/uploadImg"), uploads);
        QTEST(boxes(), "shown");
        QVERIFY(dlg.tiles().first()->getIsMainPicture());
        // The answered uploads record the service's address in their tiles.
        if (uploads)
            QTRY_COMPARE(dlg.tiles().last()->getImgFileURL(), QString("/new.png"));
        // One data row has seven pictures, so the screenshot is taken once.
        if (existing == 7)
            TevkTestScreens::saveScreenshot(&dlg, "library-edit-model");
    }

    void failedUploadRemovesItsTileWithOneBox()
    {
        m_service.setAnswer("POST", "/operate/detail", {200, detail(m_service.baseAddress(), 1)});
        // The HTTP status is still 200; the failure lies in the code 0 of the body.
        m_service.setAnswer("POST", "/operate/uploadImg", {200, LibModels::reply(0, "")});
        QTemporaryDir dir;
        const QString file = makeFile(dir, "a.png", 100);
        EditModelUI::setFileChooser([&](QWidget*) { return QStringList{file}; });
        EditModelUI dlg("Edit");
        dlg.init(m_model.get());
        dlg.show();
        QTRY_COMPARE(dlg.tiles().size(), 1);
        dlg.form()->m_pBtnEditPicUIAddPic->click();
        // The tile is there before the answer, and the refusal then takes it away: 1, 2 and back
        // to 1.
        QCOMPARE(dlg.tiles().size(), 2);
        QTRY_COMPARE(dlg.tiles().size(), 1);
        QCOMPARE(boxes(), QStringList{"Error|Image Upload Failed! "});
        m_service.setAnswer("POST", "/operate/uploadImg",
                            {200, LibModels::reply(1, "100000", "{\"path\":\"/new.png\"}")});
    }

    void lateUploadAnswerAfterTheRowIsRebuilt()
    {
        m_service.setAnswer("POST", "/operate/detail", {200, detail(m_service.baseAddress(), 1)});
        // The answer is a refusal held back for 300 ms, which leaves time to rebuild the row
        // before it arrives.
        m_service.setAnswer("POST", "/operate/uploadImg",
                            {200, LibModels::reply(0, ""), "application/json", false, 300});
        QTemporaryDir dir;
        const QString file = makeFile(dir, "a.png", 100);
        EditModelUI::setFileChooser([&](QWidget*) { return QStringList{file}; });
        EditModelUI dlg("Edit");
        dlg.init(m_model.get());
        dlg.show();
        QTRY_COMPARE(dlg.tiles().size(), 1);
        dlg.form()->m_pBtnEditPicUIAddPic->click();
        QCOMPARE(dlg.tiles().size(), 2);
        // A details answer rebuilds the row while the upload is still open.
        dlg.httpRequireResult(TevkStore::HttpOper::UploadModelDetail, detail(m_service.baseAddress(), 1));
        // The rebuilt row holds what the details list, p0 alone; the tile of the running upload is
        // gone.
        QCOMPARE(dlg.tiles().size(), 1);
        QTRY_COMPARE(requestsTo(m_service, "/operate/uploadImg"), 1);
        // Outlasts the 300 ms delay, so the refusal has arrived by the checks below. Its tile no
        // longer exists, so it must neither remove p0 nor show a box.
        QTest::qWait(500);
        QCOMPARE(dlg.tiles().size(), 1);
        QVERIFY(boxes().isEmpty());
        m_service.setAnswer("POST", "/operate/uploadImg",
                            {200, LibModels::reply(1, "100000", "{\"path\":\"/new.png\"}")});
    }

    void deletingPictures()
    {
        m_service.setAnswer("POST", "/operate/detail", {200, detail(m_service.baseAddress(), 3)});
        m_service.setAnswer("POST", "/operate/deleteImg",
                            {200, LibModels::reply(1, "100000"), "application/json", false, 200});
        EditModelUI dlg("Edit");
        dlg.init(m_model.get());
        dlg.show();
        QTRY_COMPARE(dlg.tiles().size(), 3);
        // The pointers are kept to check later that the surviving tiles are the same objects.
        // tiles[2] must not be used once its deletion is answered.
        const QList<ImgShowUI*> tiles = dlg.tiles();

        // The first tile is the cover. The dialog refuses this by itself, without asking the
        // service.
        tiles[0]->deleteButton()->click();
        QCOMPARE(boxes(), QStringList{"Warning|The cover could not be deleted."});
        QCOMPARE(requestsTo(m_service, "/operate/deleteImg"), 0);

        tiles[2]->deleteButton()->click();
        // While the answer is out, the other delete buttons wait.
        QVERIFY(!tiles[1]->deleteButton()->isEnabled());
        // click() does nothing on a disabled button, so the count below stays at one request.
        tiles[1]->deleteButton()->click();
        QTRY_COMPARE(dlg.tiles().size(), 2);
        QCOMPARE(requestsTo(m_service, "/operate/deleteImg"), 1);
        const auto form = TevkFakeHttpService::formMap(m_service.requests().last().body);
        // The picture is named by its full address, just as the details answer gave it.
        QCOMPARE(form.value("imgPath"), m_service.baseAddress() + "/p2.png");
        // The lists compare by pointer: a deletion takes one tile out and does not rebuild the
        // row.
        QCOMPARE(dlg.tiles(), (QList<ImgShowUI*>{tiles[0], tiles[1]}));
        // The answer ends the wait and the remaining delete buttons work again.
        QVERIFY(tiles[1]->deleteButton()->isEnabled());
        m_service.setAnswer("POST", "/operate/deleteImg", {200, LibModels::reply(1, "100000")});
    }

    void coverChoiceReloadsTheRow()
    {
        m_service.setAnswer("POST", "/operate/detail", {200, detail(m_service.baseAddress(), 2)});
        m_service.setAnswer("POST", "/operate/setCover", {200, LibModels::reply(1, "100000")});
        EditModelUI dlg("Edit");
        dlg.init(m_model.get());
        dlg.show();
        QTRY_COMPARE(dlg.tiles().size(), 2);
        QCOMPARE(requestsTo(m_service, "/operate/detail"), 1);
        // The signal is emitted on the tile's behalf, so the test covers the dialog's reaction and
        // not the tile's own controls.
        emit dlg.tiles()[1]->sig_setMainPic(dlg.tiles()[1]->getImgFileURL());
        // The first details request came from opening the dialog. The second shows that an
        // accepted cover makes the dialog load the row again.
        QTRY_COMPARE(requestsTo(m_service, "/operate/detail"), 2);
        QCOMPARE(requestsTo(m_service, "/operate/setCover"), 1);

        m_service.setAnswer("POST", "/operate/setCover", {200, LibModels::reply(0, "")});
        // The tile is fetched from the dialog again because the reload can have replaced the
        // earlier ones.
        emit dlg.tiles()[1]->sig_setMainPic(dlg.tiles()[1]->getImgFileURL());
        QTRY_COMPARE(boxes(), QStringList{"Error|Failed to set cover photo. Please try again. "});
    }

    // Two messages are told apart. A well-formed amount below 0.99 is too low, while a wrong form
    // is invalid: leading zeros, a third decimal, letters or too many digits. Zero counts as
    // invalid, not as too low.
    void priceRule_data()
    {
        QTest::addColumn<QString>("fee");
        QTest::addColumn<QString>("error");
        const QString low = "The price of model is 0.99 dollars at least!";
        const QString invalid = "Price is invalid!";
        QTest::newRow("0.5") << "0.5" << low;
        QTest::newRow("0") << "0" << invalid;
        QTest::newRow("abc") << "abc" << invalid;
        QTest::newRow("1.999") << "1.999" << invalid;
        QTest::newRow("012") << "012" << invalid;
        // Shaped like 0.99 with another character in place of the dot, so it catches a check that
        // accepts any character there.
        QTest::newRow("0x99") << "0x99" << invalid;
        QTest::newRow("0.99") << "0.99" << QString();
        QTest::newRow("1") << "1" << QString();
        QTest::newRow("12.5") << "12.5" << QString();
        QTest::newRow("12.34") << "12.34" << QString();
        // Digits alone are not enough; the length is limited too.
        QTest::newRow("22 digits") << "1234567890123456789012" << invalid;
    }
    void priceRule()
    {
        QFETCH(QString, fee);
        QTEST(EditModelUI::priceError(fee), "error");
    }

    void submitChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("free");
        QTest::addColumn<QString>("fee");
        QTest::addColumn<int>("licence"); // the model's licence number
        QTest::addColumn<bool>("agree");
        QTest::addColumn<QString>("error"); // empty: the update is sent
        // Missing fields are gathered into one message, in the order name, description, fee.
        QTest::newRow("all missing") << ""
                                     << "" << false << "" << 2 << true
                                     << "Model Name/Description/License Fee are required";
        // A summary of blanks and line breaks counts as missing.
        QTest::newRow("summary missing") << "gear"
                                         << " \n"
                                         << false << "3" << 2 << true << "Description is required";
        // The model is free, so the empty fee is not reported and the name is the sole complaint.
        QTest::newRow("name of spaces") << "   "
                                        << "s" << true << "" << 2 << true << "Model Name is required";
        // Licence number 0 leaves the list without a selection, which Submit reports as missing.
        QTest::newRow("no licence given") << "gear"
                                          << "s" << true << "" << 0 << true << "License is required";
        QTest::newRow("low fee") << "gear"
                                 << "s" << false << "0.5" << 2 << true
                                 << "The price of model is 0.99 dollars at least!";
        QTest::newRow("guideline not read")
            << "gear"
            << "s" << false << "3" << 2 << false << "Make sure to read the guideline of the community before uploading";
        // Blanks are ignored when checking for missing text, but the fields are sent with them: "
        // gear " arrives as typed.
        QTest::newRow("sent") << " gear "
                              << "s " << false << "12.5" << 7 << true << QString();
        // Formatting this fee with the usual six significant digits would send 12345.7.
        QTest::newRow("fee with cents, sent as typed") << "gear"
                                                       << "s" << false << "12345.67" << 3 << true << QString();
        // A float holds about seven significant digits, so this fee survives only if the typed
        // text itself is sent.
        QTest::newRow("long fee, sent as typed") << "gear"
                                                 << "s" << false << "98765432101.99" << 3 << true << QString();
        // "abc" would fail the price check, but for a free model it is not looked at and the price
        // sent is 0.
        QTest::newRow("free ignores the fee") << "gear"
                                              << "s" << true << "abc" << 1 << true << QString();
    }
    void submitChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, summary);
        QFETCH(bool, free);
        QFETCH(QString, fee);
        QFETCH(int, licence);
        QFETCH(bool, agree);
        QFETCH(QString, error);
        m_service.setAnswer("POST", "/operate/update", {200, LibModels::reply(1, "100000")});
        // Set before dlg.init(), which takes the selected licence from the model.
        m_model->setLicenstContents(licence);
        EditModelUI dlg("Edit");
        dlg.init(m_model.get());
        Ui_TevkUploadModelWin* f = dlg.form();
        f->modelname_lineedit->setText(name);
        f->description_lineedit->setPlainText(summary);
        // Starting from the opposite state, the click ends at the wanted one: for free, unchecked
        // and then checked. click() also emits clicked(), which setChecked() alone does not.
        f->free_btn->setChecked(!free);
        f->free_btn->click();
        QCOMPARE(f->dollar_lineedit->isEnabled(), !free);
        // setText() works on a disabled field too, which is how a free model gets a fee text here.
        f->dollar_lineedit->setText(fee);
        f->agree_checkbox->setChecked(agree);
        f->m_pBtnEditPicUISubmit->click();
        QCOMPARE(f->error_label->text(), error);
        if (!error.isEmpty()) {
            // Gives a request sent by mistake time to arrive, as a count taken at once would be 0
            // anyway.
            QTest::qWait(50);
            QCOMPARE(requestsTo(m_service, "/operate/update"), 0);
            return;
        }
        QTRY_COMPARE(requestsTo(m_service, "/operate/update"), 1);
        const auto form = TevkFakeHttpService::formMap(m_service.requests().last().body);
        QCOMPARE(form.value("modelId"), QString("5"));
        QCOMPARE(form.value("newName"), name);
        QCOMPARE(form.value("newDesc"), summary);
        // A free model sends "0" whatever the fee field holds.
        QCOMPARE(form.value("newPrice"), free ? QString("0") : fee);
        QCOMPARE(form.value("newLic"), QString::number(licence));
    }

    void updateAnswers_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("msg0");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("closes");
        QTest::newRow("100000") << 1 << "100000"
                                << "Message|Model’s information is updated successfully!" << true;
        QTest::newRow("011003") << 1 << "011003"
                                << "Error|Model information update is failed: unable to get model’s information "
                                   "from server. Please try again!"
                                << false;
        QTest::newRow("011010") << 1 << "011010"
                                << "Error|Model information update is failed: please try again after confirming "
                                   "the model price."
                                << false;
        QTest::newRow("011011") << 1 << "011011"
                                << "Error|The model has been reviewed and cannot be updated." << false;
        // A code the dialog does not know, like an empty one below, falls back to the general
        // failure text and keeps the dialog open.
        QTest::newRow("unknown") << 1 << "099999"
                                 << "Error|Failed to update model's information." << false;
        QTest::newRow("no msg0") << 1 << ""
                                 << "Error|Failed to update model's information." << false;
        // Success needs both parts: msg0 is the success code here, but the outer code 0 still
        // makes it a failure.
        QTest::newRow("refused") << 0 << "100000"
                                 << "Error|Failed to update model's information." << false;
    }
    void updateAnswers()
    {
        QFETCH(int, code);
        QFETCH(QString, msg0);
        QFETCH(bool, closes);
        EditModelUI dlg("Edit");
        dlg.init(m_model.get());
        dlg.show();
        QVERIFY(dlg.isVisible());
        // These texts differ from the model's "gear" and "old summary", so filling the form again
        // from the model would be noticed below.
        dlg.form()->modelname_lineedit->setText("typed name");
        dlg.form()->description_lineedit->setPlainText("typed summary");
        // The answer goes straight to the handler, so box and visibility can be checked without
        // waiting.
        dlg.httpRequireResult(TevkStore::HttpOper::UploadModelUpdate, LibModels::reply(code, msg0));
        QCOMPARE(boxes().size(), 1);
        QTEST(boxes().first(), "box");
        QCOMPARE(dlg.isVisible(), !closes);
        if (closes)
            return;
        // A refused update leaves the edits in place for another try.
        QCOMPARE(dlg.form()->modelname_lineedit->text(), QString("typed name"));
        QCOMPARE(dlg.form()->description_lineedit->toPlainText(), QString("typed summary"));
    }

    void summaryKeepsAtMost254Characters()
    {
        EditModelUI dlg("Edit");
        dlg.init(m_model.get());
        QTextEdit* edit = dlg.form()->description_lineedit;
        edit->setPlainText(QString(250, 'a'));
        QTextCursor cursor = edit->textCursor();
        cursor.movePosition(QTextCursor::End);
        // textCursor() returns a copy, so moving it has no effect on the editor until it is set
        // back.
        edit->setTextCursor(cursor);
        // 250 + 10 = 260 characters are 6 too many. The 6 before the cursor are removed, which
        // leaves "0123" and the cursor at 254.
        edit->insertPlainText("0123456789");
        QCOMPARE(edit->toPlainText(), QString(250, 'a') + "0123");
        QCOMPARE(edit->textCursor().position(), 254);
        // In the middle: the characters just typed go, the tail stays.
        cursor.setPosition(10);
        edit->setTextCursor(cursor);
        // The text is already full, so the two new characters make 256. The two before the cursor,
        // at 12, are removed and the cursor returns to 10.
        edit->insertPlainText("xy");
        QCOMPARE(edit->toPlainText(), QString(250, 'a') + "0123");
        QCOMPARE(edit->textCursor().position(), 10);
        // A longer summary from the service arrives with the cursor at the start: its end goes.
        m_model->setModelDesc(QString(254, 'a') + QString(46, 'b'));
        // The summary has 254 + 46 = 300 characters. With nothing before the cursor to remove, the
        // 46 b's at the end are cut.
        dlg.init(m_model.get());
        QCOMPARE(edit->toPlainText(), QString(254, 'a'));
    }

    // Licence numbers start at 1 and rows at 0, so 7 selects row 6. Numbers without a row, 0 and 9
    // here, select nothing (-1). A price of 0 shows as free with an empty fee.
    void initShowsTheModel_data()
    {
        QTest::addColumn<float>("price");
        QTest::addColumn<int>("licence");
        QTest::addColumn<QString>("fee");
        QTest::addColumn<bool>("free");
        QTest::addColumn<int>("selected");
        QTest::newRow("free, no licence") << 0.0f << 0 << "" << true << -1;
        QTest::newRow("priced") << 12.5f << 7 << "12.5" << false << 6;
        // Six significant digits would turn this price into 1.23457e+06, which the fee check would
        // refuse.
        QTest::newRow("large") << 1234567.0f << 1 << "1234567" << false << 0;
        // The nearest float is 12345.669921875, so the shown fee has to be rounded to cents. The
        // 12.5 row shows that no trailing zero is added.
        QTest::newRow("cents") << 12345.67f << 1 << "12345.67" << false << 0;
        QTest::newRow("unknown licence") << 0.99f << 9 << "0.99" << false << -1;
    }
    void initShowsTheModel()
    {
        QFETCH(float, price);
        QFETCH(int, licence);
        m_model->setModelPrice(price);
        m_model->setLicenstContents(licence);
        // The markup is read as rich text, so the editor's plain text is expected without the
        // tags.
        m_model->setModelDesc("<b>bold</b> summary");
        EditModelUI dlg("Edit");
        dlg.init(m_model.get());
        QTEST(dlg.form()->dollar_lineedit->text(), "fee");
        QTEST(dlg.form()->free_btn->isChecked(), "free");
        // What is shown is what Submit sends: it must pass the fee check unchanged.
        if (!dlg.form()->free_btn->isChecked())
            QCOMPARE(EditModelUI::priceError(dlg.form()->dollar_lineedit->text()), QString());
        QCOMPARE(dlg.form()->dollar_lineedit->isEnabled(), !dlg.form()->free_btn->isChecked());
        QTEST(dlg.form()->license_combobox->currentIndex(), "selected");
        QCOMPARE(dlg.form()->modelname_lineedit->text(), QString("gear"));
        QCOMPARE(dlg.form()->description_lineedit->toPlainText(), QString("bold summary"));
        // The dialog is not shown in this test, so isVisible() would be false for any of its
        // widgets. isHidden() tells whether this one was hidden explicitly.
        QVERIFY(dlg.form()->upload_btn->isHidden());
        QVERIFY(dlg.form()->category_combobox->isHidden());
    }

    void nameRefusesFileCharactersAndLength()
    {
        EditModelUI dlg("Edit");
        QLineEdit* name = dlg.form()->modelname_lineedit;
        name->clear();
        // Keys arrive one by one, so a refused character is dropped while the typing goes on: of
        // nine, the slash, colon, question mark and quote are lost.
        QTest::keyClicks(name, "a/b:c?d\"e");
        QCOMPARE(name->text(), QString("abcde"));
        name->clear();
        // Of 50 keys the first 48 are taken and the last two are ignored.
        QTest::keyClicks(name, QString(50, 'x'));
        QCOMPARE(name->text().size(), 48);
    }

private:
    TevkFakeHttpService m_service;
    // The test object owns the model and the dialogs get a bare pointer. They are locals of the
    // tests, so they are gone before init() replaces the model.
    std::unique_ptr<TevkStore::UploadModel> m_model;
};

TEVK_TEST_MAIN(TestNetEditModel)
#include "tst_net_edit_model.moc"
