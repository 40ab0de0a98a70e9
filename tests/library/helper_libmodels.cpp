/*
 * Builds PNG bytes and JSON replies for tests, and answers message boxes through a hook that notes
 * them in one static list. recordBoxes empties that list and sets the hook; stopRecordingBoxes
 * removes the hook but leaves the list readable.
 */
#include "helper_libmodels.h"

#include "TevkMessageBox.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>

namespace LibModels {
QByteArray png(QColor colour, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QStringList& boxes()
{
    static QStringList list;
    return list;
}

void recordBoxes(int answer)
{
    boxes().clear();
    TevkMessageBox::setAnswerHook([answer](TevkMessageBox& box) {
        const auto* title = box.findChild<QLabel*>(QStringLiteral("m_pMessageboxLabelTitle"));
        const auto* text = box.findChild<QLabel*>(QStringLiteral("m_pMessageboxLabelText"));
        boxes() << (title ? title->text() : QString()) + "|" + (text ? text->text() : QString());
        return answer;
    });
}

void stopRecordingBoxes()
{
    TevkMessageBox::setAnswerHook({});
}

QByteArray reply(int code, const QString& msg0, const QByteArray& data)
{
    // msg0 goes in unescaped, so it must hold no quotes or backslashes, and data must itself be
    // valid JSON.
    return "{\"code\":" + QByteArray::number(code) + ",\"msg\":\"m\",\"msg0\":\"" + msg0.toUtf8() +
           "\",\"data\":" + data + "}";
}
} // namespace LibModels
