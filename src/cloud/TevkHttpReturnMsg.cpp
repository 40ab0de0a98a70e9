/*
 * Turns the service's result codes into messages for the user, with one table per operation. Each
 * derived class only supplies its rows to the base constructor, and getMsgByCode does the lookup
 * for all of them. Codes are compared as text, so their leading zeros count: "3001" does not find
 * "003001". The same code may appear in several tables with its own wording in each.
 */
#include "TevkHttpReturnMsg.h"

namespace TevkStore {

// The rows are copied into QStrings, so nothing refers to the initializer list afterwards. If a
// code is listed twice, the later row wins.
HttpReturnMsg::HttpReturnMsg(std::initializer_list<std::pair<const char*, const char*>> rows)
{
    for (const auto& row : rows)
        m_msgMap.insert(QString::fromLatin1(row.first), QString::fromLatin1(row.second));
}

// The fallback code comes first in the argument list. In the HttpCustomLoginMsg table, default
// "003000" with code "003005" gives the text about the mismatched username and password, while an
// unlisted or empty code gives "Login failed. Please login again." A default missing from the
// table gives an empty text.
QString HttpReturnMsg::getMsgByCode(const QString& defaultCode, const QString& code)
{
    if (!code.isEmpty()) {
        const auto found = m_msgMap.constFind(code);
        if (found != m_msgMap.constEnd())
            return found.value();
    }
    return m_msgMap[defaultCode];
}

namespace {
// Texts used by several tables, kept here so that their wording stays the same everywhere.
const char* const kTimedOut = "Account login timed out. Please login again.";
const char* const kPaid = "Pay successfully!";
const char* const kPayFailed = "Pay failed. Please try again!";
} // namespace

// Defines the constructor of a class whose table holds just the two payment rows. The expansion
// ends with the constructor's body, so its uses take no semicolon, and each named class must
// already be declared with a default constructor.
#define TEVK_PAYMENT_TABLE(Name)                                                                                       \
    Name::Name() : HttpReturnMsg({{"100000", kPaid}, {"004002", kPayFailed}}) {}

// The 003009 text is two adjacent literals joined into one, so the space after the colon in the
// first part has to stay.
HttpCustomCreateMsg::HttpCustomCreateMsg()
    : HttpReturnMsg({{"100000", "Registration is successful, welcome to join the TEVK community."},
                     {"003001", "Registration failed.Please re-register."},
                     {"003007", "Your account already exist. Please login directly."},
                     {"003008", "Please enter a password with at least 8 characters."},
                     {"003009", "Minimum of different classes of characters in password is 3. Classes of characters: "
                                "Lower Case, Upper Case, Digits, Special Characters."},
                     {"003010", "Incorrect verification code."},
                     {"003011", "Get your verification code first."}})
{
}

HttpCustomLoginMsg::HttpCustomLoginMsg()
    : HttpReturnMsg({{"100000", "Login successful."},
                     {"003000", "Login failed. Please login again."},
                     {"003005", "The username and password do not match. Please login again."},
                     {"003006", "Your account doesn't exist. Please sign up first."}})
{
}

HttpCustomUserImgMsg::HttpCustomUserImgMsg()
    : HttpReturnMsg({{"100000", "Update user successfully."},
                     {"003003", "Upload image failed. Please try again."},
                     {"003004", "Upload failed. Please try again."}})
{
}

HttpReviewIndexMsg::HttpReviewIndexMsg()
    : HttpReturnMsg({{"100000", "success"}, {"008000", "No Comments!"}, {"008001", "No More Items."}})
{
}

HttpProductTotalMsg::HttpProductTotalMsg()
    : HttpReturnMsg({{"100000", ""}, {"006010", "Query failed. Please try again."}})
{
}

HttpProductDetailMsg::HttpProductDetailMsg()
    : HttpReturnMsg({{"100000", ""}, {"006003", "Failed to get model details. Please try again!"}})
{
}

HttpWishListIndexMsg::HttpWishListIndexMsg()
    : HttpReturnMsg({{"100000", ""}, {"010000", "No Items Found!"}, {"010002", "No More Items!"}})
{
}

HttpWishListAddMsg::HttpWishListAddMsg()
    : HttpReturnMsg(
          {{"100000", "Add to wishlist successfully."}, {"010003", "Add to wishlist failed. Please try again!"}})
{
}

HttpWishListDeleteMsg::HttpWishListDeleteMsg()
    : HttpReturnMsg(
          {{"100000", "Wishlist deleted successfully."}, {"010004", "Wishlist deleted failed. Please try again!"}})
{
}

HttpReviewAddMsg::HttpReviewAddMsg()
    : HttpReturnMsg({{"100000", "Thanks for your comment."},
                     {"008002", "Comment failed. Please try again."},
                     {"008003", "Comment Completed."}})
{
}

HttpCartIndexMsg::HttpCartIndexMsg()
    : HttpReturnMsg({{"100000", kTimedOut},
                     {"002000", kTimedOut},
                     {"002001", "Shopping cart is empty."},
                     {"002003", "Add to cart failed. Please try again."}})
{
}

// The 002003 row also stands in HttpCartIndexMsg. The tables are independent, so a change of
// wording has to be made in both.
HttpCartAddMsg::HttpCartAddMsg()
    : HttpReturnMsg({{"100000", "Add to cart successfully."},
                     {"002002", "This current model has been put into cart."},
                     {"002003", "Add to cart failed. Please try again."}})
{
}

HttpCartDeleteMsg::HttpCartDeleteMsg()
    : HttpReturnMsg(
          {{"100000", "Delete successfully."}, {"002000", kTimedOut}, {"002004", "Delete failed. Please try again."}})
{
}

HttpProductBalanceMsg::HttpProductBalanceMsg()
    : HttpReturnMsg({{"100000", "Pay with the balance successfully"},
                     {"006009", "Failed to pay with the balance. Please try again!"}})
{
}

HttpProductCategoryMsg::HttpProductCategoryMsg()
    : HttpReturnMsg({{"100000", ""}, {"006001", "No Items Found."}, {"006002", "No More Items."}})
{
}

HttpProductPurchasedMsg::HttpProductPurchasedMsg()
    : HttpReturnMsg({{"100000", ""}, {"006004", "Please purchase model first."}})
{
}

// With a single row, any other code falls back to the caller's default, which finds a text only if
// it is "100000" too.
HttpBalanceInfoRepayMsg::HttpBalanceInfoRepayMsg() : HttpReturnMsg({{"100000", "success"}}) {}

// These nine constructors differ only in the class name. A class that needs another row or wording
// has to leave this list and get a constructor written out like those above, as two definitions
// would not compile.
TEVK_PAYMENT_TABLE(HttpOrderRepayMsg)
TEVK_PAYMENT_TABLE(HttpBalancePayRepayMsg)
TEVK_PAYMENT_TABLE(HttpBalanceWithdrawRepayMsg)
TEVK_PAYMENT_TABLE(HttpBalanceWithdrawCodeRepayMsg)
TEVK_PAYMENT_TABLE(HttpTransactionDetailRepayMsg)
TEVK_PAYMENT_TABLE(HttpTransactionsOrBalanceRepayMsg)
TEVK_PAYMENT_TABLE(HttpSerchDetailRepayMsg)
TEVK_PAYMENT_TABLE(HttpServiceTotalQusetionRepayMsg)
TEVK_PAYMENT_TABLE(HttpServiceCommitAdviceRepayMsg)

#undef TEVK_PAYMENT_TABLE

HttpProductFreeMsg::HttpProductFreeMsg()
    : HttpReturnMsg({{"100000", "Get model successfully!"}, {"006005", "Failed to get model. Please try again!"}})
{
}

// Its 002001 text is the same as in HttpCartIndexMsg, but this table has no 002003 row, so that
// code gets the default's text here.
HttpTempReturnMsg::HttpTempReturnMsg()
    : HttpReturnMsg({{"100000", kTimedOut}, {"002000", kTimedOut}, {"002001", "Shopping cart is empty."}})
{
}

} // namespace TevkStore
