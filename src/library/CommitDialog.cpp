/*
 * Builds the dialog in code and runs two paths through it. A star click emits sig_setRate, whose
 * slot stores the rating and redraws the row of stars. The post button hands the text and the
 * rating to the shared HttpOper, and the answer comes back through httpRequireResult, for which
 * the dialog is registered as a delegate from its constructor to its destructor.
 */
#include "CommitDialog.h"

#include "TevkMessageBox.h"
#include "TevkStoreJsonParse.h"
#include "TevkStoreUser.h"
#include "TevkUtils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

CommitDialog::CommitDialog(int entityId, QWidget* parent) : QDialog(parent), m_entityId(entityId)
{
    setStyleSheet(TevkUtils::loadStyleSheet(":/qss/qss/library.qss"));
    // Without a window frame there is no system title bar, so the band below supplies the title
    // and the close button.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(2);
    outer->setContentsMargins(0, 0, 0, 3);

    auto* band = new QWidget(this);
    band->setObjectName("m_pWidgetUPCommit");
    band->setMinimumHeight(35);
    auto* bandRow = new QHBoxLayout(band);
    bandRow->setSpacing(0);
    bandRow->setContentsMargins(10, 0, 6, 0);
    auto* title = new QLabel(tr("Leave a Reply"), band);
    title->setObjectName("m_pLabelReviewTitle");
    auto* close = new QPushButton(band);
    close->setObjectName("m_pBtnCloseDialog");
    close->setMaximumSize(10, 10);
    bandRow->addWidget(title);
    bandRow->addStretch();
    bandRow->addWidget(close);
    outer->addWidget(band);

    auto* starRow = new QHBoxLayout;
    starRow->setSpacing(1);
    starRow->setContentsMargins(0, 6, 0, 0);
    auto* score = new QLabel(tr("Click to rate:"), this);
    score->setObjectName("m_pLabelScore");
    starRow->addWidget(score);
    for (int n = 1; n <= 5; ++n) {
        auto* star = new QPushButton(this);
        star->setObjectName(QStringLiteral("m_pBtnRate%1").arg(n));
        star->setMaximumSize(20, 20);
        star->setCheckable(true);
        star->setFlat(true);
        m_stars[n - 1] = star;
        starRow->addWidget(star);
        // The lambda captures n by value, so each button keeps its own rating from 1 to 5, while
        // its place in m_stars is n - 1.
        connect(star, &QPushButton::clicked, this, [this, n] { emit sig_setRate(n); });
    }
    starRow->addStretch();
    outer->addLayout(starRow);

    auto* captionRow = new QHBoxLayout;
    auto* caption = new QLabel(tr("Comment"), this);
    caption->setObjectName("label");
    captionRow->addWidget(caption);
    captionRow->addStretch();
    outer->addLayout(captionRow);

    m_pTextEditView = new QTextEdit(this);
    m_pTextEditView->setObjectName("m_pTextEditView");
    m_pTextEditView->setPlaceholderText(tr("Enter your comment here..."));
    m_pTextEditView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pTextEditView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_pTextEditView);

    auto* postRow = new QHBoxLayout;
    m_pLabelWaiting = new QLabel(this);
    m_pLabelWaiting->setObjectName("m_pLabelWaiting");
    m_pLabelWaiting->setMinimumWidth(20);
    m_pBtnCommitComment = new QPushButton(tr("Post Comment"), this);
    m_pBtnCommitComment->setObjectName("m_pBtnCommitComment");
    m_pBtnCommitComment->setMinimumSize(70, 25);
    postRow->addStretch();
    postRow->addWidget(m_pLabelWaiting);
    postRow->addWidget(m_pBtnCommitComment);
    outer->addLayout(postRow);
    resize(321, 284);

    // Wires the on_..._clicked slots of the post and close buttons by object name, so it must come
    // after both are created and named; renaming either one breaks its link without a compile
    // error.
    QMetaObject::connectSlotsByName(this);
    connect(this, &CommitDialog::sig_setRate, this, &CommitDialog::onsetRate);
    TevkStore::HttpOper::getInstance()->registerHttpDelegate(this);
    m_pLabelWaiting->hide();
    // A label does not take ownership of its movie, so the dialog is made the parent.
    m_movie = new QMovie(":/img/image/wait.gif", QByteArray(), this);
    m_movie->setScaledSize(QSize(20, 20));
    m_pLabelWaiting->setMovie(m_movie);
    // Sent after the connection to onsetRate above, so that the slot checks all five stars at the
    // start.
    emit sig_setRate(5);
}

CommitDialog::~CommitDialog()
{
    // Keeps the shared HttpOper from calling back into a destroyed dialog.
    TevkStore::HttpOper::getInstance()->unRegisterHttpDelegate(this);
}

void CommitDialog::onsetRate(int rate)
{
    m_rate = rate;
    if (rate < 1 || rate > 5)
        return;
    // A click has already toggled the star itself, so the whole row is set again: a rating of 3
    // checks stars 1 to 3 and clears 4 and 5, and a second click on star 3 leaves it checked.
    // setChecked emits no clicked, so this does not loop.
    for (int n = 1; n <= 5; ++n)
        m_stars[n - 1]->setChecked(n <= rate);
}

void CommitDialog::on_m_pBtnCommitComment_clicked()
{
    const QString text = m_pTextEditView->toPlainText();
    if (text.isEmpty())
        return;
    m_pLabelWaiting->show();
    m_movie->start();
    TevkStore::HttpOper::getInstance()->requireAddComment(m_entityId, TevkStore::User::getInstance().customer_id(),
                                                          QString(), text, m_rate);
}

void CommitDialog::on_m_pBtnCloseDialog_clicked()
{
    close();
}

void CommitDialog::httpRequireResult(TevkStore::HttpOper::OperType type, const QByteArray& data)
{
    // Answers to other kinds of request can reach a delegate too and must not close this dialog.
    if (type != TevkStore::HttpOper::AddComment)
        return;
    TevkStore::JsonParse* parser = TevkStore::JsonParse::getInstance();
    // Parsing has to come before getMsg, which supplies the text shown for success and refusal
    // alike.
    const bool ok = parser->parseAddComment(data);
    if (!ok) {
        m_movie->stop();
        m_pLabelWaiting->hide();
    }
    TevkMessageBox::info(this, QPoint(), tr("Information"), parser->getMsg(), tr("OK"));
    if (ok)
        close();
}
