#pragma once

#include <QString>
#include <QStringList>

// Addresses of the maker's web pages, paths of the cloud service's operations, the store's filter
// lists and the settings names of the remembered sign-in. Inline variables: a static of another
// file built from one of these at start-up always sees it constructed first.
//
// The web site sits under the reserved ".example" domain until it is deployed, so that nothing
// the program opens can reach a third party's machine.
namespace TevkSharedConstants {

inline const QString WEB_SITE = QStringLiteral("https://www.tevk3d.example");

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

// Paths of the service operations called outside the cloud client; TevkCloudAddress joins them
// to the configured base address, which is checked for its scheme there.
inline const QString PATH_FILE_UPLOAD = QStringLiteral("/file/upload");
inline const QString PATH_PRINTER_SOFT = QStringLiteral("/printer/soft");
// Followed by a printer's serial number where it is used.
inline const QString PATH_PRINTER_PAGE_PREFIX = QStringLiteral("/torvu/");
// On the device-registration service.
inline const QString PATH_PRINTER_REGISTER = QStringLiteral("/mqtt/printerRegister.php");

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
