#include "KeyboardDialog.h"

#include "TevkShadowPainter.h"
#include "ui_keyboarddialog.h"

#include <QLabel>
#include <QPainter>

KeyboardDialog::KeyboardDialog(QWidget* parent) : TevkFramelessDialog(parent), ui(new Ui::KeyboardDialog)
{
    ui->setupUi(this);
    // The command-key spellings are set after translation, as plain text, so every language
    // shows the same keys.
    // Found by cell, not by text: a translation may have changed the form's text already.
    static const struct
    {
        const char* cell;
        const char* shown;
    } kSpellings[] = {
        {"label_key_1_0", "command+N"}, {"label_key_1_2", "command+O"},       {"label_key_2_0", "command+S"},
        {"label_key_2_2", "command+A"}, {"label_key_3_2", "command+shift+A"}, {"label_key_4_0", "command+Q"},
        {"label_key_4_2", "command+D"}, {"label_key_5_0", "command+Z"},       {"label_key_6_0", "command+Y"},
        {"label_key_5_2", "fn+delete"},
    };
    for (const auto& s : kSpellings) {
        if (auto* label = ui->m_keyMain->findChild<QLabel*>(QString::fromLatin1(s.cell)))
            label->setText(QString::fromLatin1(s.shown));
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
