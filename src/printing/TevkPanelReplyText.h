#pragma once

#include <QByteArray>
#include <QString>

// The texts inside printer replies that the panel reads: plain functions over the reply bytes, so
// a fuzzer drives them without a panel.
class TevkPanelReplyText
{
public:
    struct UpdateIdentity
    {
        QString sn; // empty when missing or not text
        QString printerCode;
        QString version;
        QString parseError; // empty when the text was a JSON object
    };

    // The task of a start or cancel reply: the string value of the text's one JSON member; null
    // when the text is not a JSON object or its first member holds no string.
    static QString taskId(const QByteArray& text);
    // What the printer says about itself in its update information (local 8-bit text, JSON).
    static UpdateIdentity updateIdentity(const QByteArray& text);
};
