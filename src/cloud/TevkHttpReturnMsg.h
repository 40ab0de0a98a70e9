#pragma once

#include <QMap>
#include <QObject>
#include <QString>

#include <initializer_list>
#include <utility>

namespace TevkStore {

// The service's six-digit result codes of one operation with their English messages. Only the
// subclasses below are made; each is a table and nothing else, so they share this file instead of
// one file each. Whether a reply succeeded never depends on a table (the numeric "code" decides).
class HttpReturnMsg : public QObject
{
public:
    // The message of code; for an empty or unknown code that of defaultCode. A defaultCode that is
    // no key either is added with the empty text, which is returned.
    virtual QString getMsgByCode(const QString& defaultCode, const QString& code);
    int rowCount() const { return m_msgMap.size(); }

protected:
    HttpReturnMsg(std::initializer_list<std::pair<const char*, const char*>> rows);

private:
    QMap<QString, QString> m_msgMap;
};

#define TEVK_RETURN_MSG_TABLE(Name)                                                                                    \
    class Name : public HttpReturnMsg                                                                                  \
    {                                                                                                                  \
    public:                                                                                                            \
        Name();                                                                                                        \
    };

TEVK_RETURN_MSG_TABLE(HttpCustomCreateMsg)
TEVK_RETURN_MSG_TABLE(HttpCustomLoginMsg)
TEVK_RETURN_MSG_TABLE(HttpCustomUserImgMsg)
TEVK_RETURN_MSG_TABLE(HttpReviewIndexMsg)
TEVK_RETURN_MSG_TABLE(HttpProductTotalMsg)
TEVK_RETURN_MSG_TABLE(HttpProductDetailMsg)
TEVK_RETURN_MSG_TABLE(HttpWishListIndexMsg)
TEVK_RETURN_MSG_TABLE(HttpWishListAddMsg)
TEVK_RETURN_MSG_TABLE(HttpWishListDeleteMsg)
TEVK_RETURN_MSG_TABLE(HttpReviewAddMsg)
TEVK_RETURN_MSG_TABLE(HttpCartIndexMsg)
TEVK_RETURN_MSG_TABLE(HttpCartAddMsg)
TEVK_RETURN_MSG_TABLE(HttpCartDeleteMsg)
TEVK_RETURN_MSG_TABLE(HttpProductBalanceMsg)
TEVK_RETURN_MSG_TABLE(HttpProductCategoryMsg)
TEVK_RETURN_MSG_TABLE(HttpOrderRepayMsg)
TEVK_RETURN_MSG_TABLE(HttpProductPurchasedMsg)
TEVK_RETURN_MSG_TABLE(HttpBalancePayRepayMsg)
TEVK_RETURN_MSG_TABLE(HttpBalanceInfoRepayMsg)
TEVK_RETURN_MSG_TABLE(HttpBalanceWithdrawRepayMsg)
TEVK_RETURN_MSG_TABLE(HttpBalanceWithdrawCodeRepayMsg)
TEVK_RETURN_MSG_TABLE(HttpTransactionDetailRepayMsg)
TEVK_RETURN_MSG_TABLE(HttpTransactionsOrBalanceRepayMsg)
TEVK_RETURN_MSG_TABLE(HttpSerchDetailRepayMsg)
TEVK_RETURN_MSG_TABLE(HttpServiceTotalQusetionRepayMsg)
TEVK_RETURN_MSG_TABLE(HttpServiceCommitAdviceRepayMsg)
TEVK_RETURN_MSG_TABLE(HttpProductFreeMsg)
TEVK_RETURN_MSG_TABLE(HttpTempReturnMsg)

#undef TEVK_RETURN_MSG_TABLE

} // namespace TevkStore
