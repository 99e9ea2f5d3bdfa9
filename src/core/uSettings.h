#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

enum class TGlobalIDMode
{
    gimDefaultOnlyTopID,
    gimOnlyGlobalID,
    gimBothID,
};

/// How the app behaves on this device; stored in the unencrypted meta database.
struct TSettings
{
    int32_t LockAppTimeout = 0;
    bool TouchIDSupported = false;
    bool UseTouchID = false;
    TGlobalIDMode GlobalIDMode = TGlobalIDMode::gimDefaultOnlyTopID;
    QString GlobalIDModeHeader;
    QString LastBrowsingDir;
    bool UseStyle = false;
    bool SyncIntervalEnabled = false;
    int32_t SyncInterval = 0;
    bool SyncOnLogin = false;
    bool SyncWithoutWifi = false;
    /// Minutes between two looks into the workflow inbox for new items; 0 looks never.
    int32_t InboxCheckInterval = 0;

    bool operator==(const TSettings&) const = default;
};

/// The largest server answer taken by default: the largest document a user would open.
inline constexpr int64_t cDefaultMaxAnswerBytes = int64_t{512} * 1024 * 1024;

/// How to reach the server; stored only in the encrypted data database.
struct TConnectionSettings
{
    QString Server;
    int32_t Port = 0;
    QString Username;
    QString Password;
    bool UseSSL = false;
    /// The largest server answer taken; not stored, raised only by callers that need more.
    int64_t MaxAnswerBytes = cDefaultMaxAnswerBytes;
    /// Whether the user agreed to send the password to this server over plain HTTP; not stored here, the
    /// answer is kept per server (see TdmMain::ClearTextAnswer). Without it such a login is not sent.
    bool ClearTextAllowed = false;

    bool operator==(const TConnectionSettings&) const = default;
};

// Tags of the key/value table `meta`.
inline constexpr auto cTagMetaVersion = "METAVERSION";
inline constexpr auto cTagGlobalHeader = "GLOBALHEADER";
inline constexpr auto cTagLastTab = "LASTTAB";
inline constexpr auto cTagSortOrderPrefix = "SORTORDER";
inline constexpr auto cTagSubMenuItemPrefix = "SUBMENUITEM_";

inline constexpr auto cTagSettingsLockAppTimeout = "SETTINGSLOCKAPPTIMEOUT";
inline constexpr auto cTagSettingsUseTouchID = "SETTINGSUSETOUCHID";
inline constexpr auto cTagSettingsUseStyle = "SETTINGSUSESTYLE";
inline constexpr auto cTagSettingsLastBrowsingDir = "SETTINGSLASTBROWSINGDIR";
inline constexpr auto cTagSettingsSyncIntervalEnabled = "SETTINGSSYNCINTERVALENABLED";
inline constexpr auto cTagSettingsSyncInterval = "SETTINGSSYNCINTERVAL";
inline constexpr auto cTagSettingsSyncOnLogin = "SETTINGSSYNCONLOGIN";
inline constexpr auto cTagSettingsSyncWithoutWifi = "SETTINGSSYNCWITHOUTWIFI";
inline constexpr auto cTagSettingsInboxCheckInterval = "SETTINGSINBOXCHECKINTERVAL";

inline constexpr auto cTagConnectionServer = "SETTINGSCONNECTIONSERVER";
inline constexpr auto cTagConnectionPort = "SETTINGSCONNECTIONPORT";
inline constexpr auto cTagConnectionUseSSL = "SETTINGSCONNECTIONUSESSL";
inline constexpr auto cTagConnectionUsername = "SETTINGSCONNECTIONUSERNAME";
inline constexpr auto cTagConnectionPassword = "SETTINGSCONNECTIONPASSWORD";

// Defaults used when a tag has no row.
inline constexpr int32_t cDefaultLockAppTimeout = 10;
inline constexpr bool cDefaultUseTouchID = false;
inline constexpr bool cDefaultUseStyle = false;
inline constexpr bool cDefaultSyncIntervalEnabled = true;
inline constexpr int32_t cDefaultSyncInterval = 10;
inline constexpr bool cDefaultSyncOnLogin = true;
inline constexpr bool cDefaultSyncWithoutWifi = false;
inline constexpr int32_t cDefaultInboxCheckInterval = 5;
inline constexpr auto cDefaultConnectionServer = "http://127.0.0.1";
inline constexpr int32_t cDefaultConnectionPort = 55001;
inline constexpr bool cDefaultConnectionUseSSL = false;

/// The stored form of a tag: upper case in the user's locale, so lookups ignore letter case.
[[nodiscard]] QString NormalizeMetaTag(const QString& ATag);

// Value encodings of the column `val`.
[[nodiscard]] QString EncodeMetaInteger(int32_t AValue);
/// Decimal with optional sign; anything else raises EConvertError.
[[nodiscard]] int32_t DecodeMetaInteger(const QString& AText);
/// "-1" for true, "0" for false.
[[nodiscard]] QString EncodeMetaBoolean(bool AValue);
/// Any decimal number (zero is false) or "True"/"False" in any case; anything else raises EConvertError.
[[nodiscard]] bool DecodeMetaBoolean(const QString& AText);
/// ISO 8601 in UTC with the milliseconds cut, such as 2024-05-17T08:30:00.000Z.
[[nodiscard]] QString EncodeMetaDateTime(const QDateTime& ALocal);
/// Parses ISO 8601, returns local time without milliseconds; raises EConvertError on bad text.
[[nodiscard]] QDateTime DecodeMetaDateTime(const QString& AText);
