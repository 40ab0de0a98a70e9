#pragma once

#include <QString>
#include <QStringList>

// Addresses of the maker's web pages and of the cloud service's operations, the store's filter
// lists and the settings names of the remembered sign-in. Inline variables: a static of another
// file built from one of these at start-up always sees it constructed first.
//
// The hosts sit under the reserved ".example" domain until the services are deployed, so that
// nothing the program sends can reach a third party's machine.
namespace TevkSharedConstants {

inline const QString WEB_SITE = QStringLiteral("https://www.tevk3d.example");
inline const QString CLOUD_SERVICE = QStringLiteral("http://cloud.tevk3d.example");
inline const QString DEVICE_REGISTRATION_SERVICE = QStringLiteral("http://iot.tevk3d.example");

// Pages of the web site, opened in the user's browser; each with its Chinese-language twin.
inline const QString URL_SUPPORT_SOFTWARE = WEB_SITE + QStringLiteral("/support/Supportsoftware/");
inline const QString URL_SUPPORT_SOFTWARE_CN = WEB_SITE + QStringLiteral("/cn_zh/support/Supportsoftware/");
inline const QString URL_HELP_GENERATE_SUPPORTS =
    WEB_SITE + QStringLiteral("/support/supportsetprint/#GenerateSupports");
inline const QString URL_HELP_GENERATE_SUPPORTS_CN =
    WEB_SITE + QStringLiteral("/cn_zh/support/supportsetprint/#GenerateSupports");
inline const QString URL_VERSION_NOTES = WEB_SITE + QStringLiteral("/tevk_desktop_version_notes/");
inline const QString URL_VERSION_NOTES_CN = WEB_SITE + QStringLiteral("/cn_zh/tevk_desktop_version_notes/");
inline const QString URL_FORGOT_PASSWORD = WEB_SITE + QStringLiteral("/customer/account/forgotpassword/");
inline const QString URL_FORGOT_PASSWORD_CN = WEB_SITE + QStringLiteral("/cn_zh/customer/account/forgotpassword/");
inline const QString URL_CREATE_ACCOUNT = WEB_SITE + QStringLiteral("/customer/account/create/");
inline const QString URL_CREATE_ACCOUNT_CN = WEB_SITE + QStringLiteral("/cn_zh/customer/account/create/");
inline const QString URL_EDIT_ACCOUNT = WEB_SITE + QStringLiteral("/customer/account/edit/");
inline const QString URL_EDIT_ACCOUNT_CN = WEB_SITE + QStringLiteral("/cn_zh/customer/account/edit/");
inline const QString URL_PRINTER_PARAMETERS_HELP = WEB_SITE + QStringLiteral("/support/support_torvu_arguments/");
inline const QString URL_PRINTER_PARAMETERS_HELP_CN =
    WEB_SITE + QStringLiteral("/cn_zh/support/support_torvu_arguments/");
inline const QString URL_FIRMWARE_RELEASE_NOTES = WEB_SITE + QStringLiteral("/firmware_release_notes/");
inline const QString URL_FIRMWARE_RELEASE_NOTES_CN = WEB_SITE + QStringLiteral("/cn_zh/firmware_release_notes/");
inline const QString URL_PIXEL_SHRINK_HELP = WEB_SITE + QStringLiteral("/support/support_shrink/");
inline const QString URL_PIXEL_SHRINK_HELP_CN = WEB_SITE + QStringLiteral("/cn_zh/support/support_shrink/");
inline const QString URL_FLICKER_HELP = WEB_SITE + QStringLiteral("/support/support_flicker/");
inline const QString URL_FLICKER_HELP_CN = WEB_SITE + QStringLiteral("/cn_zh/support/support_flicker/");
inline const QString URL_OFFSET_HELP = WEB_SITE + QStringLiteral("/support/support_offset/");
inline const QString URL_OFFSET_HELP_CN = WEB_SITE + QStringLiteral("/cn_zh/support/support_offset/");
inline const QString URL_MANUAL_SUPPORT_HELP =
    WEB_SITE + QStringLiteral("/us_en/support/generate_support/#manual_edit");
inline const QString URL_MANUAL_SUPPORT_HELP_CN =
    WEB_SITE + QStringLiteral("/cn_zh/support/generate_support/#manual_edit");

// Operations of the cloud service, one constant per request builder of the cloud client.
inline const QString URL_CUSTOMER_CREATE = CLOUD_SERVICE + QStringLiteral("/customer/create");
inline const QString URL_CUSTOMER_LOGIN = CLOUD_SERVICE + QStringLiteral("/customer/login");
inline const QString URL_PRODUCT_RECOMMENDED = CLOUD_SERVICE + QStringLiteral("/product/recommended");
inline const QString URL_PRODUCT_TOTAL = CLOUD_SERVICE + QStringLiteral("/product/total");
inline const QString URL_PRODUCT_DETAIL = CLOUD_SERVICE + QStringLiteral("/product/detail");
inline const QString URL_WISHLIST_INDEX = CLOUD_SERVICE + QStringLiteral("/wishlist/index");
inline const QString URL_WISHLIST_ADD = CLOUD_SERVICE + QStringLiteral("/wishlist/add");
inline const QString URL_WISHLIST_DELETE = CLOUD_SERVICE + QStringLiteral("/wishlist/delete");
inline const QString URL_REVIEW_INDEX = CLOUD_SERVICE + QStringLiteral("/review/index");
inline const QString URL_REVIEW_ADD = CLOUD_SERVICE + QStringLiteral("/review/add");
inline const QString URL_REVIEW_UPDATE = CLOUD_SERVICE + QStringLiteral("/review/update");
inline const QString URL_PRODUCT_PURCHASED = CLOUD_SERVICE + QStringLiteral("/product/purchased");
inline const QString URL_CART_INDEX = CLOUD_SERVICE + QStringLiteral("/cart/index");
inline const QString URL_CART_ADD = CLOUD_SERVICE + QStringLiteral("/cart/add");
inline const QString URL_CART_UPDATE = CLOUD_SERVICE + QStringLiteral("/cart/update");
inline const QString URL_CART_DELETE = CLOUD_SERVICE + QStringLiteral("/cart/delete");
inline const QString URL_CART_TOTAL = CLOUD_SERVICE + QStringLiteral("/cart/total");
inline const QString URL_CART_CLEAR = CLOUD_SERVICE + QStringLiteral("/cart/clear");
inline const QString URL_PRODUCT_CATEGORY = CLOUD_SERVICE + QStringLiteral("/product/category");
inline const QString URL_ORDER_PLACE = CLOUD_SERVICE + QStringLiteral("/order/place");
inline const QString URL_PRODUCT_SEARCH = CLOUD_SERVICE + QStringLiteral("/product/search");
inline const QString URL_PRODUCT_FREE = CLOUD_SERVICE + QStringLiteral("/product/free");
inline const QString URL_PRODUCT_ORDERED = CLOUD_SERVICE + QStringLiteral("/product/ordered");
inline const QString URL_PRODUCT_PAYPAL = CLOUD_SERVICE + QStringLiteral("/product/paypal");
inline const QString URL_PRODUCT_BALANCE = CLOUD_SERVICE + QStringLiteral("/product/balance");
inline const QString URL_BALANCE_INDEX = CLOUD_SERVICE + QStringLiteral("/balance/index");
inline const QString URL_BALANCE_DETAIL = CLOUD_SERVICE + QStringLiteral("/balance/detail");
inline const QString URL_BALANCE_LIST_TRANSACTION = CLOUD_SERVICE + QStringLiteral("/balance/listTransaction");
inline const QString URL_BALANCE_WITHDRAW_REQUEST = CLOUD_SERVICE + QStringLiteral("/balance/withdrawRequest");
inline const QString URL_BALANCE_SEARCH = CLOUD_SERVICE + QStringLiteral("/balance/search");
inline const QString URL_BALANCE_LIST_SERVICE = CLOUD_SERVICE + QStringLiteral("/balance/listService");
inline const QString URL_BALANCE_ADD_ADVICE = CLOUD_SERVICE + QStringLiteral("/balance/addAdvice");
inline const QString URL_BALANCE_CAPTCHA = CLOUD_SERVICE + QStringLiteral("/balance/captcha");
inline const QString URL_PRINTER_UPGRADE = CLOUD_SERVICE + QStringLiteral("/printer/upgrade");
inline const QString URL_PRINTER_BEFORE_IOT = CLOUD_SERVICE + QStringLiteral("/printer/beforeIot");
inline const QString URL_OPERATE_INDEX = CLOUD_SERVICE + QStringLiteral("/operate/index");
inline const QString URL_OPERATE_UPDATE = CLOUD_SERVICE + QStringLiteral("/operate/update");
inline const QString URL_OPERATE_DELETE = CLOUD_SERVICE + QStringLiteral("/operate/delete");
inline const QString URL_OPERATE_DELETE_IMG = CLOUD_SERVICE + QStringLiteral("/operate/deleteImg");
inline const QString URL_OPERATE_UPLOAD_IMG = CLOUD_SERVICE + QStringLiteral("/operate/uploadImg");
inline const QString URL_OPERATE_DETAIL = CLOUD_SERVICE + QStringLiteral("/operate/detail");
inline const QString URL_OPERATE_SET_COVER = CLOUD_SERVICE + QStringLiteral("/operate/setCover");
inline const QString URL_STATISTICS_DATA = CLOUD_SERVICE + QStringLiteral("/statistics/data");
// Remote-monitoring registration, on the device-registration service.
inline const QString URL_PRINTER_REGISTER = DEVICE_REGISTRATION_SERVICE + QStringLiteral("/mqtt/printerRegister.php");

// Read outside the cloud client: the sign-in dialog, the update check, the print panel and the
// factory inspection panel.
inline const QString URL_LOGIN_DIALOG = CLOUD_SERVICE + QStringLiteral("/customer/login");
inline const QString URL_APP_UPGRADE = CLOUD_SERVICE + QStringLiteral("/customer/app_upgrade");
inline const QString URL_PRINTER_ALIAS = CLOUD_SERVICE + QStringLiteral("/printer/alias");
inline const QString URL_PRINTER_SOFT = CLOUD_SERVICE + QStringLiteral("/printer/soft");
// Followed by a printer's serial number where it is used.
inline const QString URL_PRINTER_PAGE_PREFIX = CLOUD_SERVICE + QStringLiteral("/torvu/");
inline const QString URL_FACTORY_PRINTER_REGISTER =
    DEVICE_REGISTRATION_SERVICE + QStringLiteral("/mqtt/printerRegister.php");

// Operations of the services that no part of the program calls yet.
inline const QString URL_FILE_UPLOAD = CLOUD_SERVICE + QStringLiteral("/file/upload");
inline const QString URL_PRODUCT_CAROUSEL = CLOUD_SERVICE + QStringLiteral("/product/carousel");
inline const QString URL_PRINTER_BEFORE_REGISTER =
    DEVICE_REGISTRATION_SERVICE + QStringLiteral("/mqtt/printerBeforeRegister.php");

// The store's filters: the printer families, then the categories, in the order of their boxes.
inline const QString STORE_PRINTER_TORVU_1 = QStringLiteral("TORVU 1");
inline const QString STORE_PRINTER_TORVU_2 = QStringLiteral("TORVU 2");
inline const QStringList STORE_PRINTERS = {STORE_PRINTER_TORVU_1, STORE_PRINTER_TORVU_2};
inline const QString STORE_NONE = QStringLiteral("NONE");
inline const QString CATEGORY_ALL = QStringLiteral("ALL");
inline const QString CATEGORY_ART = QStringLiteral("ART");
inline const QString CATEGORY_FASHION = QStringLiteral("FASHION");
inline const QString CATEGORY_GADGETS = QStringLiteral("GADGETS");
inline const QString CATEGORY_HOBBY = QStringLiteral("HOBBY");
inline const QString CATEGORY_HOUSEHOLD = QStringLiteral("HOUSEHOLD");
inline const QString CATEGORY_LEARNING = QStringLiteral("LEARNING");
inline const QString CATEGORY_MODELS = QStringLiteral("MODELS");
inline const QString CATEGORY_TOOLS = QStringLiteral("TOOLS");
inline const QString CATEGORY_TOYS_GAMES = QStringLiteral("TOYS&GAMES");
inline const QStringList STORE_CATEGORIES = {CATEGORY_ALL,   CATEGORY_ART,       CATEGORY_FASHION,  CATEGORY_GADGETS,
                                             CATEGORY_HOBBY, CATEGORY_HOUSEHOLD, CATEGORY_LEARNING, CATEGORY_MODELS,
                                             CATEGORY_TOOLS, CATEGORY_TOYS_GAMES};

// Settings of the store's remembered sign-in and of the library's recent jobs.
inline const QString SETTINGS_STORE_GROUP = QStringLiteral("TevkStroe");
inline const QString SETTINGS_USER_NAME = QStringLiteral("user_name");
inline const QString SETTINGS_PASS_WORD = QStringLiteral("pass_word");
inline const QString SETTINGS_AUTO_LOGIN = QStringLiteral("auto_login_flag");
inline const QString SETTINGS_RECENT_SLICES = QStringLiteral("slice");
inline const QString SETTINGS_IS_REMEMBER_PASSWORD = QStringLiteral("isRemeberpassword");

} // namespace TevkSharedConstants
