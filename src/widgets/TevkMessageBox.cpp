#include "TevkMessageBox.h"

#include "TevkDialogPlacement.h"
#include "TevkWindowDrag.h"
#include "ui_TevkMessageBox.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QSettings>

namespace {
const QString kRegsPrefix = QStringLiteral("TEVK/Gui/messageBox/");
const QString kRegsGroup = QStringLiteral("TEVK/Gui/messageBox");
// The program version under which the remembered choices were last cleared, beside them.
const QString kVersionKey = QStringLiteral("USERLAYOUT/MESSAGEBOX/Version");
constexpr int kBoxWidth = 440;

TevkMessageBox::AnswerHook& answerHook()
{
    static TevkMessageBox::AnswerHook hook;
    return hook;
}

QString iconPath(TevkMessageBox::MsgType type)
{
    switch (type) {
    case TevkMessageBox::Choise:
        return QStringLiteral(":/image/msg_choise.png");
    case TevkMessageBox::Error:
        return QStringLiteral(":/image/msg_error.png");
    case TevkMessageBox::Info:
        return QStringLiteral(":/image/msg_info.png");
    case TevkMessageBox::Right:
        return QStringLiteral(":/image/msg_right.png");
    case TevkMessageBox::Warn:
        return QStringLiteral(":/image/msg_warn.png");
    }
    return QString();
}
} // namespace

void TevkMessageBox::setAnswerHook(AnswerHook hook)
{
    answerHook() = std::move(hook);
}

int TevkMessageBox::info(QWidget* parent, QPoint pos, QString title, QString text, QString yesText, QWidget* closeOn)
{
    return run(Info, QString(), parent, pos, title, text, yesText, QString(), QString(), closeOn);
}

int TevkMessageBox::info(QString key, QWidget* parent, QPoint pos, QString title, QString text, QString yesText,
                         QWidget* closeOn)
{
    const QString regsItem = kRegsPrefix + key;
    if (!isShowMessagebox(regsItem))
        return 0;
    return run(Info, regsItem, parent, pos, title, text, yesText, QString(), QString(), closeOn);
}

int TevkMessageBox::error(QWidget* parent, QPoint pos, QString title, QString text, QString yesText, QWidget* closeOn)
{
    return run(Error, QString(), parent, pos, title, text, yesText, QString(), QString(), closeOn);
}

int TevkMessageBox::warning(QWidget* parent, QPoint pos, QString title, QString text, QString yesText, QWidget* closeOn)
{
    return run(Warn, QString(), parent, pos, title, text, yesText, QString(), QString(), closeOn);
}

int TevkMessageBox::submit(QWidget* parent, QPoint pos, QString title, QString text, QString yesText, QWidget* closeOn)
{
    return run(Right, QString(), parent, pos, title, text, yesText, QString(), QString(), closeOn);
}

int TevkMessageBox::choise(QWidget* parent, QPoint pos, QString title, QString text, QString yesText,
                           QString cancelText, QWidget* closeOn, QString noText)
{
    return run(Choise, QString(), parent, pos, title, text, yesText, cancelText, noText, closeOn);
}

int TevkMessageBox::run(MsgType type, const QString& key, QWidget* parent, QPoint pos, const QString& title,
                        const QString& text, const QString& yesText, const QString& cancelText, const QString& noText,
                        QWidget* closeOn)
{
    // On the heap and watched: a parent deleted while the box waits in its nested event loop
    // deletes the box with it, which must neither free a stack object nor be read afterwards.
    QPointer<TevkMessageBox> box = new TevkMessageBox(title, text, parent, yesText, cancelText, noText);
    box->m_str_RegsItem = key;
    if (closeOn)
        connect(closeOn, &QObject::destroyed, box.data(), &QDialog::reject);
    box->setBoxType(type);
    if (!key.isEmpty()) {
        box->m_ui->m_pCBDontShow->setChecked(false);
        box->m_ui->m_pCBWidget->show();
    } else {
        box->m_ui->m_pCBWidget->hide();
    }
    box->setFixedWidth(kBoxWidth);
    // The height follows the message wrapped at the fixed width: the box's own size hint is the
    // height of one long line, so ask the layout for the height at this width.
    QLayout* layout = box->layout();
    layout->activate();
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(kBoxWidth) : box->sizeHint().height();
    box->resize(kBoxWidth, qMax(height, box->minimumHeight()));
    // Placed now, so that the answer hook sees where the box stands, and again as it shows.
    box->m_requestedPos = pos;
    TevkDialogPlacement::place(box, parent, pos);
    const int answer = answerHook() ? answerHook()(*box) : box->exec();
    if (!box)
        return Closed;
    delete box.data();
    return answer;
}

TevkMessageBox::TevkMessageBox(QString title, QString text, QWidget* parent, QString yesText, QString cancelText,
                               QString noText)
    : QDialog(parent), m_ui(new Ui_TevkMessageBox)
{
    m_ui->setupUi(this);
    TevkWindowDrag::install(this);
    setFocusPolicy(Qt::StrongFocus);

    m_ui->m_pMessageboxBtnCancel->hide();
    m_ui->m_pMessageboxBtnNo->hide();
    m_ui->m_pMessageboxBtnYes->hide();
    m_ui->m_pMessageboxLabelTitle->setText(title);
    m_ui->m_pMessageboxLabelText->setText(text);

    if (!yesText.isEmpty()) {
        m_ui->m_pMessageboxBtnYes->setDefault(true);
        m_ui->m_pMessageboxBtnYes->setText(yesText);
        m_ui->m_pMessageboxBtnYes->show();
    }
    if (!cancelText.isEmpty()) {
        m_ui->m_pMessageboxBtnCancel->setText(cancelText);
        m_ui->m_pMessageboxBtnCancel->show();
    }
    if (!noText.isEmpty()) {
        m_ui->m_pMessageboxBtnNo->setText(noText);
        m_ui->m_pMessageboxBtnNo->show();
    }

    finishWidget();
    m_ui->m_pMessageboxBtnYes->setFocus();
}

TevkMessageBox::~TevkMessageBox() = default;

void TevkMessageBox::finishWidget()
{
    m_ui->m_pMessageboxLabelText->setWordWrap(true);
    m_ui->m_pMessageboxLabelText->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    adjustSize();
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    m_ui->m_pCBWidget->hide();
}

void TevkMessageBox::initWidget()
{
    finishWidget();
}

void TevkMessageBox::setBoxType(MsgType type)
{
    const QString path = iconPath(type);
    if (path.isEmpty())
        return;
    m_ui->m_pMessageboxLabelImg->setPixmap(QPixmap(path));
}

bool TevkMessageBox::isShowMessagebox(const QString& regsItem)
{
    QSettings settings;
    const QString appVersion = QCoreApplication::applicationVersion();
    if (settings.value(kVersionKey).toString() == appVersion) {
        settings.beginGroup(QStringLiteral("USERLAYOUT"));
        settings.beginGroup(QStringLiteral("MESSAGEBOX"));
        return settings.value(regsItem, true).toBool();
    }
    // First keyed message under this version: every remembered choice is forgotten.
    settings.setValue(kVersionKey, appVersion);
    settings.beginGroup(QStringLiteral("USERLAYOUT"));
    settings.beginGroup(QStringLiteral("MESSAGEBOX"));
    settings.beginGroup(kRegsGroup);
    for (const QString& key : settings.childKeys())
        settings.remove(key);
    return true;
}

void TevkMessageBox::updateRegedit()
{
    if (!m_str_RegsItem.isEmpty()) {
        QSettings settings;
        settings.beginGroup(QStringLiteral("USERLAYOUT"));
        settings.beginGroup(QStringLiteral("MESSAGEBOX"));
        settings.setValue(m_str_RegsItem, !m_ui->m_pCBDontShow->isChecked());
    }
    m_str_RegsItem.clear();
}

void TevkMessageBox::on_m_pMessageboxBtnClose_clicked()
{
    updateRegedit();
    done(Closed);
}

void TevkMessageBox::on_m_pMessageboxBtnNo_clicked()
{
    updateRegedit();
    done(No);
}

void TevkMessageBox::on_m_pMessageboxBtnYes_clicked()
{
    updateRegedit();
    done(Yes);
}

void TevkMessageBox::on_m_pMessageboxBtnCancel_clicked()
{
    updateRegedit();
    done(Cancel);
}

void TevkMessageBox::showEvent(QShowEvent* event)
{
    TevkDialogPlacement::place(this, parentWidget(), m_requestedPos);
    QDialog::showEvent(event);
}

void TevkMessageBox::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter answer Yes. Escape is Cancel where the box asks Yes/No/Cancel; elsewhere
    // the left button of a question may be a "No" that acts (New Project's "No" clears the plate),
    // so Escape answers as the title bar's close button, which every caller takes as "leave things
    // as they are".
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !m_ui->m_pMessageboxBtnYes->isHidden()) {
        m_ui->m_pMessageboxBtnYes->click();
    } else if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        const bool hasCancel = !m_ui->m_pMessageboxBtnNo->isHidden() && !m_ui->m_pMessageboxBtnCancel->isHidden();
        (hasCancel ? m_ui->m_pMessageboxBtnCancel : m_ui->m_pMessageboxBtnClose)->click();
    }
    event->accept();
}
