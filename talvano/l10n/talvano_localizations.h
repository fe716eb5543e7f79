#pragma once

#include "talvano/l10n/app_locale.h"
#include "talvano/l10n/message_argument.h"
#include "talvano/l10n/message_catalogue.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace talvano {

// The texts of one application instance (one per window). Every accessor returns
// its message in the locale of the instance's last load, so a reference taken
// before a language change shows the new language afterwards. Before the first
// load, and for a locale without a catalogue, the texts are English.
class TalvanoLocalizations {
public:
    // Which language rule a window follows.
    enum class Window {
        main,      // the language code of the "lang" setting, else the system's language
        secondary, // chat and file-transfer windows: always Russian
    };

    TalvanoLocalizations() = default;
    TalvanoLocalizations(const TalvanoLocalizations&) = delete;
    TalvanoLocalizations& operator=(const TalvanoLocalizations&) = delete;

    // Initialises the catalogue for the locale (once per locale) and makes the
    // locale current; a locale the program has no catalogue for leaves English texts.
    TalvanoLocalizations& load(const AppLocale& locale);

    // The locale a window runs in. langCode is the main window's language code,
    // systemLocaleName e.g. "ru_RU"; the main window falls back to its part before "_".
    static AppLocale windowLocale(Window window, const std::optional<QString>& langCode,
                                  const QString& systemLocaleName);
    // Loads the window's locale; the shell calls it on every build of a window's root.
    TalvanoLocalizations& forWindow(Window window, const std::optional<QString>& langCode,
                                    const QString& systemLocaleName = QLocale::system().name());

    // The current locale name ("ru", "en_US", …), also used to format dates.
    const QString& localeName() const { return _catalogue.defaultLocale(); }
    const MessageCatalogue& catalogue() const { return _catalogue; }
    // dateTime in an ICU pattern such as "dd MMM yyyy HH:mm", month names of the current locale.
    QString formatDate(const QDateTime& dateTime, const QString& pattern) const {
        return _catalogue.formatDate(dateTime, pattern);
    }

    // Settings pages and the settings side menu
    QString UDP() const;
    QString aboutSettingsDeveloper() const;
    QString aboutSettingsSiteURL() const;
    QString appSettingsAftercallTimeAfterOutgoingCalls() const;
    QString appSettingsAuthName() const;
    QString appSettingsAutoAnswer() const;
    QString appSettingsAutoAnswer15() const;
    QString appSettingsAutoAnswer5() const;
    QString appSettingsAutoAnswerImm() const;
    QString appSettingsAutoAnswerNone() const;
    QString appSettingsAutoRec() const;
    QString appSettingsAwaySec() const;
    QString appSettingsDisplayName() const;
    QString appSettingsLanguage() const;
    QString appSettingsLanguageEnglish() const;
    QString appSettingsLanguageRussian() const;
    QString appSettingsLogLevel() const;
    QString appSettingsPresence() const;
    QString appSettingsRecordsPath() const;
    QString appSettingsRegExpires() const;
    QString appSettingsRegisterName() const;
    QString appSettingsSipProxy() const;
    QString appSettingsSipSettings() const;
    QString appSettingsTransport() const;
    QString audioVideoSettingsAutoVolume() const;
    QString audioVideoSettingsCapture() const;
    QString audioVideoSettingsMicSense() const;
    QString audioVideoSettingsNoiseCancellation() const;
    QString audioVideoSettingsNoiseGen() const;
    QString audioVideoSettingsPlayback() const;
    QString autoRegistration() const;
    QString codecsSettingsNoSelected() const;
    QString codecsSettingsReset() const;
    QString commonSettingsPleaseChooseDirectoryForRecords() const;
    QString defaultString() const;
    QString enableSystemNotifications() const;
    QString homeChangeCurrentUser() const;
    QString homeErrorExitingAppPleaseTryAgain() const;
    QString homePersonalAccount() const;
    QString kaKeepAliveInterval() const;
    QString loading() const;
    QString loggingHeader() const;
    QString loggingLevel0() const;
    QString loggingLevel1() const;
    QString loggingLevel2() const;
    QString loggingLevel3() const;
    QString loggingLevel4() const;
    QString loggingLevel5() const;
    QString presence() const;
    QString rtpLocalPortRange() const;
    QString secs() const;
    QString settingsAboutopenFolderWithLogs() const;
    QString settingsDeviceForRinging() const;
    QString settingsVideoDevice() const;
    QString sideMenuAbout() const;
    QString sideMenuAudioVideo() const;
    QString sideMenuCodecs() const;
    QString sideMenuCommon() const;
    QString sideMenuLogout() const;
    QString sideMenuRereg() const;
    QString sideMenuSubs() const;
    QString sipOptions() const;
    QString trayExit() const;
    QString udpNatKeepaliveType() const;

    // Application shell
    QString apiCaptchaIsRequiredCannotAutologin() const;
    QString apiErrorRetrievingAuthenticationTokens() const;
    QString apiSystemErrorDuringAuthenticationPleaseContactDeveloper() const;
    QString attention() const;
    QString authLoginHeader() const;
    QString automaticUnregistrationTitle() const;
    QString cardUrlNotSet() const;
    QString contactsFormName() const;
    QString contactsPINPhone() const;
    QString emptyNumberError() const;
    QString errorDataLoading() const;
    QString errorLoadingCard() const;
    QString errorMakingCall() const;
    QString hideKeyboard() const;
    QString homeOpenSideMenu() const;
    QString itIsImpossibleToMakeACallOnOneself() const;
    QString loginApiEndpoint() const;
    QString loginAuth() const;
    QString loginCaptcha() const;
    QString loginDomain() const;
    QString loginPassword() const;
    QString loginProxyField() const;
    QString loginRemember() const;
    QString loginUnableToAuthenticateUsingSavedDataCaptchaIsRequired() const;
    QString loginUsername() const;
    QString loginValidCaptchaIsNeeded() const;
    QString menuAddressBook() const;
    QString menuCloseRightPanel() const;
    QString menuHistory() const;
    QString menuOpenRightPanel() const;
    QString menuRefresh() const;
    QString notificationServiceError() const;
    QString notificationServiceIsNotSupported() const;
    QString operatorQueue() const;
    QString rabbitUrlNotSET() const;
    QString showKeyboard() const;
    QString sipRegisterErrorAuth() const;
    QString sipRegisterErrorGeneric() const;
    QString sipRegisterErrorHost() const;
    QString sipRegisterErrorNetwork() const;
    QString sipRegisterServiceUnavailable() const;
    QString talvano() const;
    QString trayShow() const;
    QString unknownString() const;
    QString userStateAftercall() const;
    QString userStateAlerting() const;
    QString userStateAway() const;
    QString userStateBreak() const;
    QString userStateOffline() const;
    QString userStateOnline() const;
    QString userStateOutbound() const;
    QString userStateTalking() const;
    QString zendraNoToken() const;
    QString zendraUrlNotSet() const;

    // Calls, call history and contacts
    QString ConferenceGrid() const;
    QString ConferenceOneBig() const;
    QString ConferenceOneBigWithSmall() const;
    QString ConferenceWaitingAnotherParticipants() const;
    QString activeCallsStartTransfer() const;
    QString buttonReload() const;
    QString callBusy() const;
    QString callConnecting() const;
    QString callFailure() const;
    QString callOnHold() const;
    QString callOver() const;
    QString cancel() const;
    QString chat() const;
    QString conferenceOutgoingVideoResolution() const;
    QString contactsAddToFavs() const;
    QString contactsChooseCallToTransfer() const;
    QString contactsDomainTab() const;
    QString contactsPersonalTab() const;
    QString contactsUsersTab() const;
    QString dialNoRecentCalls() const;
    QString dialVolumeOfDynamic() const;
    QString dialVolumeOfMicrophone() const;
    QString dtmfTitle() const;
    QString emailNoSubject() const;
    QString enterNumberForTrasnfer() const;
    QString fileTransferCannotSendFile() const;
    QString fileTransferOnlyOneFileTransferAtATime() const;
    QString historyAll() const;
    QString historyEntryAudioRecSpeed() const;
    QString historyEntryAudioRecVolume() const;
    QString historyIncoming() const;
    QString historyMissing() const;
    QString historyNothingFoundInChosenDateRagne() const;
    QString historyNothingMoreFoundInChosenDateRange() const;
    QString historyOutgoing() const;
    QString mixerChangingVideoStreamsPleaseWait() const;
    QString mixerErrorChangingMediaStreams() const;
    QString mixerMe() const;
    QString mixerMyCamera() const;
    QString mixerVideoError() const;
    QString number() const;
    QString numberSearch() const;
    QString ok() const;
    QString sendFile() const;
    QString showHistoryFrom() const;
    QString showHistoryTo() const;
    QString statusAfterCallWork() const;
    QString statusAway() const;
    QString statusIncomingCall() const;
    QString statusOffline() const;
    QString statusOnline() const;
    QString statusTalking() const;
    QString statusTechnicalBreak() const;
    QString transferAttended() const;
    QString transferBlind() const;
    QString transferTip() const;

    // Messaging, file transfer and notifications
    QString awaitingForFileTransferApproval() const;
    QString chatDeletionApprove() const;
    QString deleteChat() const;
    QString downloadPath() const;
    QString errorRecievingFile() const;
    QString errorSendingFile() const;
    QString fileOpen() const;
    QString fileReceivingWasCancelled() const;
    QString fileRecievingSuccessfullyFinished() const;
    QString fileSendingSuccessfullyFinished() const;
    QString fileSendingWasCancelled() const;
    QString fileSize() const;
    QString fileTransferChangeFolder() const;
    QString fileTransferFileExists() const;
    QString fileTransferSendingFile() const;
    QString fileTransferconnectingToServer() const;
    QString fileTransferreceivingFile() const;
    QString notificationDefaultCloseAction() const;
    QString openChat() const;
    QString openFolderWithFile() const;
    QString peerDisconnected() const;
    QString repeat() const;
    QString systemError() const;
    QString unreadMessages() const;

    // Operator workplace
    QString activeCallsTurnOffRec() const;
    QString activeCallsTurnOnRec() const;
    QString campaignCancelCall() const;
    QString campaignError() const;
    QString campaignFillingCallResult() const;
    QString campaignFinished() const;
    QString campaignLoading() const;
    QString campaignWaitingForUserAction() const;
    QString operatorControlBreak() const;
    QString operatorControlCallFrom() const;
    QString operatorControlStopPause() const;
    QString operatorControlTalkingWith() const;
    QString operatorDeclineCall() const;
    QString operatorReadyForAcceptCalls() const;
    QString operatorStateBreak() const;
    QString operatorStopAcdCall() const;
    QString operatorWwaitingForAcdCall() const;
    QString operatorWwaitingForOperator() const;
    QString opertorAcceptCall() const;
    QString transfer() const;
    QString unknownNumber() const;

    // Messages with positional arguments
    QString aboutSettingsVersion(const MessageArgument& version) const;
    QString automaticUnregistrationDesc(const MessageArgument& account) const;
    QString campaignCallingUsername(const QString& name) const;
    QString chatWithName(const MessageArgument& name) const;
    QString contactsSearchResultsCount(const MessageArgument& count) const;
    QString currentbytesOfTotalbytesReceived(const QString& current, const QString& total) const;
    QString currentbytesOfTotalbytesSent(const QString& current, const QString& total) const;
    QString dialTotalCalls(qint64 calls) const;
    QString emptyError(const QString& field) const;
    QString fileTransferAcceptFileFromUserUsername(const QString& sender) const;
    QString historyNothingFoundForQuery(const QString& query, const MessageArgument& from,
                                        const MessageArgument& to) const;
    QString historyNothingMoreFoundForQuery(const QString& query, const MessageArgument& from,
                                            const MessageArgument& to) const;
    QString loginErrorLoadingDataFromApiErorrCodeField(qint64 code) const;
    QString loginFieldPleaseCheckValue(const QString& field) const;
    QString mixerConferenceOfNumberParticipants(const MessageArgument& participants) const;
    QString portRangeFromStartToEnd(const MessageArgument& start, qint64 end) const;
    QString subsSettingsChosenStats(const MessageArgument& chosen, qint64 maximum) const;
    QString transferOfFilename(const QString& fileName) const;
    QString youHaveNoMessagesFromName(const QString& name) const;
    QString youHaveUnreadcountMessagesFromChatWithName(qint64 unread, const MessageArgument& chat) const;
    QString zendraApiError(qint64 statusCode) const;

private:
    MessageCatalogue _catalogue;
};

} // namespace talvano
