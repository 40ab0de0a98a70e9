/*
 * Feeds received frames to TevkReplyDecoder and turns the decoded results into Qt signals. The
 * object passes itself as the sink, so the decoder's calls come back through the private overrides
 * and are emitted before the receive method returns. receiveData lets the decoder choose by
 * command class; the other methods go straight to one decoder. All of them take the byte count
 * from readable().
 */
#include "TevkPrinterReceiver.h"

#include "TevkPrinterTypes.h"
#include "TevkReplyDecoder.h"

TevkPrinterReceiver::TevkPrinterReceiver(QObject* parent) : QObject(parent)
{
    TevkPrinterTypes::registerMetaTypes();
}

int TevkPrinterReceiver::readable(const GeneralTransferFrame& frame)
{
    if (!frame.payload)
        return 0;
    int size = frame.payloadLength();
    // The length field is only the sender's claim: with 272 announced and 100 bytes in the buffer
    // this gives 100, and the decoder then rejects a record that needs 272.
    if (!frame.payloadBuffer.isNull())
        size = qMin(size, frame.payloadBuffer.size());
    return size;
}

// The frame's bytes belong to the record (shared by its copies): they are released with the
// last copy, whichever path the decoding took.
void TevkPrinterReceiver::receiveData(GeneralTransferFrame frame)
{
    TevkReplyDecoder::decode(frame.commandClass, frame.command, frame.length, frame.payload, readable(frame), *this);
}

void TevkPrinterReceiver::receiveEthnetCommand(GeneralTransferFrame frame)
{
    TevkReplyDecoder::decodeEthernet(frame.command, frame.payload, readable(frame), *this);
}

void TevkPrinterReceiver::receiveWifiCommand(GeneralTransferFrame frame)
{
    TevkReplyDecoder::decodeWifi(frame.command, frame.payload, readable(frame), *this);
}

void TevkPrinterReceiver::receiveGeneralCommand(GeneralTransferFrame frame)
{
    TevkReplyDecoder::decodeGeneral(frame.command, frame.payload, readable(frame), *this);
}

void TevkPrinterReceiver::receiveUserCommand(GeneralTransferFrame frame)
{
    TevkReplyDecoder::decodeUser(frame.command, frame.payload, readable(frame), *this);
}

void TevkPrinterReceiver::receiveFactoryCommand(GeneralTransferFrame frame)
{
    TevkReplyDecoder::decodeFactory(frame.command, frame.payload, readable(frame), *this);
}

void TevkPrinterReceiver::parseQueryCommand(GeneralTransferFrame frame)
{
    TevkReplyDecoder::decodeStatus(frame.payload, readable(frame), *this);
}

void TevkPrinterReceiver::receiveUpdateCommand(GeneralTransferFrame frame)
{
    TevkReplyDecoder::decodeUpdate(frame.command, frame.payload, readable(frame), *this);
}
