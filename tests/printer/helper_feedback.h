#pragma once

#include "TevkPrinterReceiver.h"

#include <QStringList>

// Writes every signal of a reply decoder into one list, in emission order:
//   "43"            receiveFeedback(int)
//   "34=3600"       receiveFeedback(int, int)
//   "40=3,14"       receiveFeedback(int, int, int)
//   "41:job1"       receiveFeedback(int, QString)
//   "8@<hex>"       receiveFeedback(int, void*, int): the bytes the pointer may be read for
//   "wifi2@<hex>"   typed replies; "wifi2#-1" for the Wi-Fi results that carry an integer
//   "progress=50", "factory3", "factory9=5", "factory6:A;B;"
class FeedbackLog : public QObject
{
    Q_OBJECT
public:
    explicit FeedbackLog(TevkPrinterReceiver* receiver);
    QStringList entries;
    // Reading the data of each pointer signal proves the count is readable (ASan run).
};
