#pragma once

#include <QString>

// Keys of the box "settings" that Settings reads and writes.
namespace talvano::settings_keys {

inline const QString awaySecs = QStringLiteral("awaySecs");
inline const QString presence = QStringLiteral("presence");
inline const QString downloadsPath = QStringLiteral("downloadsPath");
inline const QString accountUrl = QStringLiteral("accountUrl");
inline const QString design = QStringLiteral("design");
inline const QString lang = QStringLiteral("lang");
inline const QString systemNotifications = QStringLiteral("systemNotifications");
inline const QString autoLogin = QStringLiteral("autoLogin");
inline const QString logLevel = QStringLiteral("logLevel");
inline const QString recordsPath = QStringLiteral("recordsPath");
inline const QString rtpStartPortRange = QStringLiteral("rtpStartPortRange");
inline const QString rtpPortRage = QStringLiteral("rtpPortRage");
inline const QString keepAliveType = QStringLiteral("keepAliveType");
inline const QString keepAliveInterval = QStringLiteral("keepAliveInterval");
// Holds seconds despite its name; Settings::regExpiresSec reads and writes it.
inline const QString regExpiresMin = QStringLiteral("regExpiresMin");
inline const QString transport = QStringLiteral("transport");
inline const QString afterCallTimeAfterOutgoing = QStringLiteral("afterCallTimeAfterOutgoing");
inline const QString autoAnswerSecs = QStringLiteral("autoAnswerSecs");
inline const QString autoRecord = QStringLiteral("autoRecord");
inline const QString microSense = QStringLiteral("microSense");
inline const QString noise = QStringLiteral("noise");
inline const QString noiseCancel = QStringLiteral("noiseCancel");
inline const QString autoVolume = QStringLiteral("autoVolume");
// The PBX API host the sign-in page starts with (no scheme, no path).
inline const QString apiHost = QStringLiteral("apiHost");
// The default message-broker account. The password lives in the encrypted secrets box.
inline const QString brokerUser = QStringLiteral("brokerUser");
inline const QString brokerPassword = QStringLiteral("brokerPassword");

} // namespace talvano::settings_keys
