#include "KeyboardDialog.h"

#include "TevkShadowPainter.h"
#include "ui_keyboarddialog.h"

#include <QKeySequence>
#include <QLabel>
#include <QPainter>

KeyboardDialog::KeyboardDialog(QWidget* parent) : TevkFramelessDialog(parent), ui(new Ui::KeyboardDialog)
{
    ui->setupUi(this);
    // The keys as this platform's keyboard names them (Ctrl and Del here, the command and forward
    // delete symbols on a Mac), set after translation so that every language shows the same keys.
    // Found by cell, not by text: a translation may have changed the form's text already.
    static const struct
    {
        const char* cell;
        int key;
    } kKeys[] = {
        {"label_key_1_0", Qt::CTRL | Qt::Key_N},
        {"label_key_1_2", Qt::CTRL | Qt::Key_O},
        {"label_key_2_0", Qt::CTRL | Qt::Key_S},
        {"label_key_2_2", Qt::CTRL | Qt::Key_A},
        {"label_key_3_2", Qt::CTRL | Qt::SHIFT | Qt::Key_A},
        {"label_key_4_0", Qt::CTRL | Qt::Key_Q},
        {"label_key_4_2", Qt::CTRL | Qt::Key_D},
        {"label_key_5_0", Qt::CTRL | Qt::Key_Z},
        {"label_key_6_0", Qt::CTRL | Qt::Key_Y},
        {"label_key_5_2", Qt::Key_Delete},
    };
    for (const auto& k : kKeys) {
        if (auto* label = ui->m_keyMain->findChild<QLabel*>(QString::fromLatin1(k.cell)))
            label->setText(QKeySequence(k.key).toString(QKeySequence::NativeText));
    }
    TevkFramelessFrame::setUp(this);
}

KeyboardDialog::~KeyboardDialog()
{
    delete ui;
}

void KeyboardDialog::on_Key_OK_clicked()
{
    close();
}

void KeyboardDialog::on_m_pBtnAboutusClose_clicked()
{
    close();
}
