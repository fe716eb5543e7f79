#include "talvano/l10n/talvano_localizations.h"

namespace talvano {

using namespace Qt::Literals::StringLiterals;

TalvanoLocalizations& TalvanoLocalizations::load(const AppLocale& locale) {
    const QString localeName = MessageCatalogue::canonicalizedLocale(locale.name());
    // A locale without a catalogue still becomes current: its texts are the English defaults.
    _catalogue.initializeMessages(localeName);
    _catalogue.setDefaultLocale(localeName);
    return *this;
}

AppLocale TalvanoLocalizations::windowLocale(Window window, const std::optional<QString>& langCode,
                                             const QString& systemLocaleName) {
    if (window == Window::secondary) {
        return AppLocale{u"ru"_s, {}, {}};
    }
    if (langCode) {
        return AppLocale{*langCode, {}, {}};
    }
    return AppLocale{systemLocaleName.section(u'_', 0, 0), {}, {}};
}

TalvanoLocalizations& TalvanoLocalizations::forWindow(Window window, const std::optional<QString>& langCode,
                                                      const QString& systemLocaleName) {
    return load(windowLocale(window, langCode, systemLocaleName));
}

QString TalvanoLocalizations::UDP() const {
    return _catalogue.message(u"UDP"_s);
}
QString TalvanoLocalizations::aboutSettingsDeveloper() const {
    return _catalogue.message(u"aboutSettingsDeveloper"_s);
}
QString TalvanoLocalizations::aboutSettingsSiteURL() const {
    return _catalogue.message(u"aboutSettingsSiteURL"_s);
}
QString TalvanoLocalizations::appSettingsAftercallTimeAfterOutgoingCalls() const {
    return _catalogue.message(u"appSettingsAftercallTimeAfterOutgoingCalls"_s);
}
QString TalvanoLocalizations::appSettingsAuthName() const {
    return _catalogue.message(u"appSettingsAuthName"_s);
}
QString TalvanoLocalizations::appSettingsAutoAnswer() const {
    return _catalogue.message(u"appSettingsAutoAnswer"_s);
}
QString TalvanoLocalizations::appSettingsAutoAnswer15() const {
    return _catalogue.message(u"appSettingsAutoAnswer15"_s);
}
QString TalvanoLocalizations::appSettingsAutoAnswer5() const {
    return _catalogue.message(u"appSettingsAutoAnswer5"_s);
}
QString TalvanoLocalizations::appSettingsAutoAnswerImm() const {
    return _catalogue.message(u"appSettingsAutoAnswerImm"_s);
}
QString TalvanoLocalizations::appSettingsAutoAnswerNone() const {
    return _catalogue.message(u"appSettingsAutoAnswerNone"_s);
}
QString TalvanoLocalizations::appSettingsAutoRec() const {
    return _catalogue.message(u"appSettingsAutoRec"_s);
}
QString TalvanoLocalizations::appSettingsAwaySec() const {
    return _catalogue.message(u"appSettingsAwaySec"_s);
}
QString TalvanoLocalizations::appSettingsDisplayName() const {
    return _catalogue.message(u"appSettingsDisplayName"_s);
}
QString TalvanoLocalizations::appSettingsLanguage() const {
    return _catalogue.message(u"appSettingsLanguage"_s);
}
QString TalvanoLocalizations::appSettingsLanguageEnglish() const {
    return _catalogue.message(u"appSettingsLanguageEnglish"_s);
}
QString TalvanoLocalizations::appSettingsLanguageRussian() const {
    return _catalogue.message(u"appSettingsLanguageRussian"_s);
}
QString TalvanoLocalizations::appSettingsLogLevel() const {
    return _catalogue.message(u"appSettingsLogLevel"_s);
}
QString TalvanoLocalizations::appSettingsPresence() const {
    return _catalogue.message(u"appSettingsPresence"_s);
}
QString TalvanoLocalizations::appSettingsRecordsPath() const {
    return _catalogue.message(u"appSettingsRecordsPath"_s);
}
QString TalvanoLocalizations::appSettingsRegExpires() const {
    return _catalogue.message(u"appSettingsRegExpires"_s);
}
QString TalvanoLocalizations::appSettingsRegisterName() const {
    return _catalogue.message(u"appSettingsRegisterName"_s);
}
QString TalvanoLocalizations::appSettingsSipProxy() const {
    return _catalogue.message(u"appSettingsSipProxy"_s);
}
QString TalvanoLocalizations::appSettingsSipSettings() const {
    return _catalogue.message(u"appSettingsSipSettings"_s);
}
QString TalvanoLocalizations::appSettingsTransport() const {
    return _catalogue.message(u"appSettingsTransport"_s);
}
QString TalvanoLocalizations::audioVideoSettingsAutoVolume() const {
    return _catalogue.message(u"audioVideoSettingsAutoVolume"_s);
}
QString TalvanoLocalizations::audioVideoSettingsCapture() const {
    return _catalogue.message(u"audioVideoSettingsCapture"_s);
}
QString TalvanoLocalizations::audioVideoSettingsMicSense() const {
    return _catalogue.message(u"audioVideoSettingsMicSense"_s);
}
QString TalvanoLocalizations::audioVideoSettingsNoiseCancellation() const {
    return _catalogue.message(u"audioVideoSettingsNoiseCancellation"_s);
}
QString TalvanoLocalizations::audioVideoSettingsNoiseGen() const {
    return _catalogue.message(u"audioVideoSettingsNoiseGen"_s);
}
QString TalvanoLocalizations::audioVideoSettingsPlayback() const {
    return _catalogue.message(u"audioVideoSettingsPlayback"_s);
}
QString TalvanoLocalizations::autoRegistration() const {
    return _catalogue.message(u"autoRegistration"_s);
}
QString TalvanoLocalizations::codecsSettingsNoSelected() const {
    return _catalogue.message(u"codecsSettingsNoSelected"_s);
}
QString TalvanoLocalizations::codecsSettingsReset() const {
    return _catalogue.message(u"codecsSettingsReset"_s);
}
QString TalvanoLocalizations::commonSettingsPleaseChooseDirectoryForRecords() const {
    return _catalogue.message(u"commonSettingsPleaseChooseDirectoryForRecords"_s);
}
QString TalvanoLocalizations::defaultString() const {
    return _catalogue.message(u"defaultString"_s);
}
QString TalvanoLocalizations::enableSystemNotifications() const {
    return _catalogue.message(u"enableSystemNotifications"_s);
}
QString TalvanoLocalizations::homeChangeCurrentUser() const {
    return _catalogue.message(u"homeChangeCurrentUser"_s);
}
QString TalvanoLocalizations::homeErrorExitingAppPleaseTryAgain() const {
    return _catalogue.message(u"homeErrorExitingAppPleaseTryAgain"_s);
}
QString TalvanoLocalizations::homePersonalAccount() const {
    return _catalogue.message(u"homePersonalAccount"_s);
}
QString TalvanoLocalizations::kaKeepAliveInterval() const {
    return _catalogue.message(u"kaKeepAliveInterval"_s);
}
QString TalvanoLocalizations::loading() const {
    return _catalogue.message(u"loading"_s);
}
QString TalvanoLocalizations::loggingHeader() const {
    return _catalogue.message(u"loggingHeader"_s);
}
QString TalvanoLocalizations::loggingLevel0() const {
    return _catalogue.message(u"loggingLevel0"_s);
}
QString TalvanoLocalizations::loggingLevel1() const {
    return _catalogue.message(u"loggingLevel1"_s);
}
QString TalvanoLocalizations::loggingLevel2() const {
    return _catalogue.message(u"loggingLevel2"_s);
}
QString TalvanoLocalizations::loggingLevel3() const {
    return _catalogue.message(u"loggingLevel3"_s);
}
QString TalvanoLocalizations::loggingLevel4() const {
    return _catalogue.message(u"loggingLevel4"_s);
}
QString TalvanoLocalizations::loggingLevel5() const {
    return _catalogue.message(u"loggingLevel5"_s);
}
QString TalvanoLocalizations::presence() const {
    return _catalogue.message(u"presence"_s);
}
QString TalvanoLocalizations::rtpLocalPortRange() const {
    return _catalogue.message(u"rtpLocalPortRange"_s);
}
QString TalvanoLocalizations::secs() const {
    return _catalogue.message(u"secs"_s);
}
QString TalvanoLocalizations::settingsAboutopenFolderWithLogs() const {
    return _catalogue.message(u"settingsAboutopenFolderWithLogs"_s);
}
QString TalvanoLocalizations::settingsDeviceForRinging() const {
    return _catalogue.message(u"settingsDeviceForRinging"_s);
}
QString TalvanoLocalizations::settingsVideoDevice() const {
    return _catalogue.message(u"settingsVideoDevice"_s);
}
QString TalvanoLocalizations::sideMenuAbout() const {
    return _catalogue.message(u"sideMenuAbout"_s);
}
QString TalvanoLocalizations::sideMenuAudioVideo() const {
    return _catalogue.message(u"sideMenuAudioVideo"_s);
}
QString TalvanoLocalizations::sideMenuCodecs() const {
    return _catalogue.message(u"sideMenuCodecs"_s);
}
QString TalvanoLocalizations::sideMenuCommon() const {
    return _catalogue.message(u"sideMenuCommon"_s);
}
QString TalvanoLocalizations::sideMenuLogout() const {
    return _catalogue.message(u"sideMenuLogout"_s);
}
QString TalvanoLocalizations::sideMenuRereg() const {
    return _catalogue.message(u"sideMenuRereg"_s);
}
QString TalvanoLocalizations::sideMenuSubs() const {
    return _catalogue.message(u"sideMenuSubs"_s);
}
QString TalvanoLocalizations::sipOptions() const {
    return _catalogue.message(u"sipOptions"_s);
}
QString TalvanoLocalizations::trayExit() const {
    return _catalogue.message(u"trayExit"_s);
}
QString TalvanoLocalizations::udpNatKeepaliveType() const {
    return _catalogue.message(u"udpNatKeepaliveType"_s);
}
QString TalvanoLocalizations::apiCaptchaIsRequiredCannotAutologin() const {
    return _catalogue.message(u"apiCaptchaIsRequiredCannotAutologin"_s);
}
QString TalvanoLocalizations::apiErrorRetrievingAuthenticationTokens() const {
    return _catalogue.message(u"apiErrorRetrievingAuthenticationTokens"_s);
}
QString TalvanoLocalizations::apiSystemErrorDuringAuthenticationPleaseContactDeveloper() const {
    return _catalogue.message(u"apiSystemErrorDuringAuthenticationPleaseContactDeveloper"_s);
}
QString TalvanoLocalizations::attention() const {
    return _catalogue.message(u"attention"_s);
}
QString TalvanoLocalizations::authLoginHeader() const {
    return _catalogue.message(u"authLoginHeader"_s);
}
QString TalvanoLocalizations::automaticUnregistrationTitle() const {
    return _catalogue.message(u"automaticUnregistrationTitle"_s);
}
QString TalvanoLocalizations::cardUrlNotSet() const {
    return _catalogue.message(u"cardUrlNotSet"_s);
}
QString TalvanoLocalizations::contactsFormName() const {
    return _catalogue.message(u"contactsFormName"_s);
}
QString TalvanoLocalizations::contactsPINPhone() const {
    return _catalogue.message(u"contactsPINPhone"_s);
}
QString TalvanoLocalizations::emptyNumberError() const {
    return _catalogue.message(u"emptyNumberError"_s);
}
QString TalvanoLocalizations::errorDataLoading() const {
    return _catalogue.message(u"errorDataLoading"_s);
}
QString TalvanoLocalizations::errorLoadingCard() const {
    return _catalogue.message(u"errorLoadingCard"_s);
}
QString TalvanoLocalizations::errorMakingCall() const {
    return _catalogue.message(u"errorMakingCall"_s);
}
QString TalvanoLocalizations::hideKeyboard() const {
    return _catalogue.message(u"hideKeyboard"_s);
}
QString TalvanoLocalizations::homeOpenSideMenu() const {
    return _catalogue.message(u"homeOpenSideMenu"_s);
}
QString TalvanoLocalizations::itIsImpossibleToMakeACallOnOneself() const {
    return _catalogue.message(u"itIsImpossibleToMakeACallOnOneself"_s);
}
QString TalvanoLocalizations::loginApiEndpoint() const {
    return _catalogue.message(u"loginApiEndpoint"_s);
}
QString TalvanoLocalizations::loginAuth() const {
    return _catalogue.message(u"loginAuth"_s);
}
QString TalvanoLocalizations::loginCaptcha() const {
    return _catalogue.message(u"loginCaptcha"_s);
}
QString TalvanoLocalizations::loginDomain() const {
    return _catalogue.message(u"loginDomain"_s);
}
QString TalvanoLocalizations::loginPassword() const {
    return _catalogue.message(u"loginPassword"_s);
}
QString TalvanoLocalizations::loginProxyField() const {
    return _catalogue.message(u"loginProxyField"_s);
}
QString TalvanoLocalizations::loginRemember() const {
    return _catalogue.message(u"loginRemember"_s);
}
QString TalvanoLocalizations::loginUnableToAuthenticateUsingSavedDataCaptchaIsRequired() const {
    return _catalogue.message(u"loginUnableToAuthenticateUsingSavedDataCaptchaIsRequired"_s);
}
QString TalvanoLocalizations::loginUsername() const {
    return _catalogue.message(u"loginUsername"_s);
}
QString TalvanoLocalizations::loginValidCaptchaIsNeeded() const {
    return _catalogue.message(u"loginValidCaptchaIsNeeded"_s);
}
QString TalvanoLocalizations::menuAddressBook() const {
    return _catalogue.message(u"menuAddressBook"_s);
}
QString TalvanoLocalizations::menuCloseRightPanel() const {
    return _catalogue.message(u"menuCloseRightPanel"_s);
}
QString TalvanoLocalizations::menuHistory() const {
    return _catalogue.message(u"menuHistory"_s);
}
QString TalvanoLocalizations::menuOpenRightPanel() const {
    return _catalogue.message(u"menuOpenRightPanel"_s);
}
QString TalvanoLocalizations::menuRefresh() const {
    return _catalogue.message(u"menuRefresh"_s);
}
QString TalvanoLocalizations::notificationServiceError() const {
    return _catalogue.message(u"notificationServiceError"_s);
}
QString TalvanoLocalizations::notificationServiceIsNotSupported() const {
    return _catalogue.message(u"notificationServiceIsNotSupported"_s);
}
QString TalvanoLocalizations::operatorQueue() const {
    return _catalogue.message(u"operatorQueue"_s);
}
QString TalvanoLocalizations::rabbitUrlNotSET() const {
    return _catalogue.message(u"rabbitUrlNotSET"_s);
}
QString TalvanoLocalizations::showKeyboard() const {
    return _catalogue.message(u"showKeyboard"_s);
}
QString TalvanoLocalizations::sipRegisterErrorAuth() const {
    return _catalogue.message(u"sipRegisterErrorAuth"_s);
}
QString TalvanoLocalizations::sipRegisterErrorGeneric() const {
    return _catalogue.message(u"sipRegisterErrorGeneric"_s);
}
QString TalvanoLocalizations::sipRegisterErrorHost() const {
    return _catalogue.message(u"sipRegisterErrorHost"_s);
}
QString TalvanoLocalizations::sipRegisterErrorNetwork() const {
    return _catalogue.message(u"sipRegisterErrorNetwork"_s);
}
QString TalvanoLocalizations::sipRegisterServiceUnavailable() const {
    return _catalogue.message(u"sipRegisterServiceUnavailable"_s);
}
QString TalvanoLocalizations::talvano() const {
    return _catalogue.message(u"talvano"_s);
}
QString TalvanoLocalizations::trayShow() const {
    return _catalogue.message(u"trayShow"_s);
}
QString TalvanoLocalizations::unknownString() const {
    return _catalogue.message(u"unknownString"_s);
}
QString TalvanoLocalizations::userStateAftercall() const {
    return _catalogue.message(u"userStateAftercall"_s);
}
QString TalvanoLocalizations::userStateAlerting() const {
    return _catalogue.message(u"userStateAlerting"_s);
}
QString TalvanoLocalizations::userStateAway() const {
    return _catalogue.message(u"userStateAway"_s);
}
QString TalvanoLocalizations::userStateBreak() const {
    return _catalogue.message(u"userStateBreak"_s);
}
QString TalvanoLocalizations::userStateOffline() const {
    return _catalogue.message(u"userStateOffline"_s);
}
QString TalvanoLocalizations::userStateOnline() const {
    return _catalogue.message(u"userStateOnline"_s);
}
QString TalvanoLocalizations::userStateOutbound() const {
    return _catalogue.message(u"userStateOutbound"_s);
}
QString TalvanoLocalizations::userStateTalking() const {
    return _catalogue.message(u"userStateTalking"_s);
}
QString TalvanoLocalizations::zendraNoToken() const {
    return _catalogue.message(u"zendraNoToken"_s);
}
QString TalvanoLocalizations::zendraUrlNotSet() const {
    return _catalogue.message(u"zendraUrlNotSet"_s);
}
QString TalvanoLocalizations::ConferenceGrid() const {
    return _catalogue.message(u"ConferenceGrid"_s);
}
QString TalvanoLocalizations::ConferenceOneBig() const {
    return _catalogue.message(u"ConferenceOneBig"_s);
}
QString TalvanoLocalizations::ConferenceOneBigWithSmall() const {
    return _catalogue.message(u"ConferenceOneBigWithSmall"_s);
}
QString TalvanoLocalizations::ConferenceWaitingAnotherParticipants() const {
    return _catalogue.message(u"ConferenceWaitingAnotherParticipants"_s);
}
QString TalvanoLocalizations::activeCallsStartTransfer() const {
    return _catalogue.message(u"activeCallsStartTransfer"_s);
}
QString TalvanoLocalizations::buttonReload() const {
    return _catalogue.message(u"buttonReload"_s);
}
QString TalvanoLocalizations::callBusy() const {
    return _catalogue.message(u"callBusy"_s);
}
QString TalvanoLocalizations::callConnecting() const {
    return _catalogue.message(u"callConnecting"_s);
}
QString TalvanoLocalizations::callFailure() const {
    return _catalogue.message(u"callFailure"_s);
}
QString TalvanoLocalizations::callOnHold() const {
    return _catalogue.message(u"callOnHold"_s);
}
QString TalvanoLocalizations::callOver() const {
    return _catalogue.message(u"callOver"_s);
}
QString TalvanoLocalizations::cancel() const {
    return _catalogue.message(u"cancel"_s);
}
QString TalvanoLocalizations::chat() const {
    return _catalogue.message(u"chat"_s);
}
QString TalvanoLocalizations::conferenceOutgoingVideoResolution() const {
    return _catalogue.message(u"conferenceOutgoingVideoResolution"_s);
}
QString TalvanoLocalizations::contactsAddToFavs() const {
    return _catalogue.message(u"contactsAddToFavs"_s);
}
QString TalvanoLocalizations::contactsChooseCallToTransfer() const {
    return _catalogue.message(u"contactsChooseCallToTransfer"_s);
}
QString TalvanoLocalizations::contactsDomainTab() const {
    return _catalogue.message(u"contactsDomainTab"_s);
}
QString TalvanoLocalizations::contactsPersonalTab() const {
    return _catalogue.message(u"contactsPersonalTab"_s);
}
QString TalvanoLocalizations::contactsUsersTab() const {
    return _catalogue.message(u"contactsUsersTab"_s);
}
QString TalvanoLocalizations::dialNoRecentCalls() const {
    return _catalogue.message(u"dialNoRecentCalls"_s);
}
QString TalvanoLocalizations::dialVolumeOfDynamic() const {
    return _catalogue.message(u"dialVolumeOfDynamic"_s);
}
QString TalvanoLocalizations::dialVolumeOfMicrophone() const {
    return _catalogue.message(u"dialVolumeOfMicrophone"_s);
}
QString TalvanoLocalizations::dtmfTitle() const {
    return _catalogue.message(u"dtmfTitle"_s);
}
QString TalvanoLocalizations::emailNoSubject() const {
    return _catalogue.message(u"emailNoSubject"_s);
}
QString TalvanoLocalizations::enterNumberForTrasnfer() const {
    return _catalogue.message(u"enterNumberForTrasnfer"_s);
}
QString TalvanoLocalizations::fileTransferCannotSendFile() const {
    return _catalogue.message(u"fileTransferCannotSendFile"_s);
}
QString TalvanoLocalizations::fileTransferOnlyOneFileTransferAtATime() const {
    return _catalogue.message(u"fileTransferOnlyOneFileTransferAtATime"_s);
}
QString TalvanoLocalizations::historyAll() const {
    return _catalogue.message(u"historyAll"_s);
}
QString TalvanoLocalizations::historyEntryAudioRecSpeed() const {
    return _catalogue.message(u"historyEntryAudioRecSpeed"_s);
}
QString TalvanoLocalizations::historyEntryAudioRecVolume() const {
    return _catalogue.message(u"historyEntryAudioRecVolume"_s);
}
QString TalvanoLocalizations::historyIncoming() const {
    return _catalogue.message(u"historyIncoming"_s);
}
QString TalvanoLocalizations::historyMissing() const {
    return _catalogue.message(u"historyMissing"_s);
}
QString TalvanoLocalizations::historyNothingFoundInChosenDateRagne() const {
    return _catalogue.message(u"historyNothingFoundInChosenDateRagne"_s);
}
QString TalvanoLocalizations::historyNothingMoreFoundInChosenDateRange() const {
    return _catalogue.message(u"historyNothingMoreFoundInChosenDateRange"_s);
}
QString TalvanoLocalizations::historyOutgoing() const {
    return _catalogue.message(u"historyOutgoing"_s);
}
QString TalvanoLocalizations::mixerChangingVideoStreamsPleaseWait() const {
    return _catalogue.message(u"mixerChangingVideoStreamsPleaseWait"_s);
}
QString TalvanoLocalizations::mixerErrorChangingMediaStreams() const {
    return _catalogue.message(u"mixerErrorChangingMediaStreams"_s);
}
QString TalvanoLocalizations::mixerMe() const {
    return _catalogue.message(u"mixerMe"_s);
}
QString TalvanoLocalizations::mixerMyCamera() const {
    return _catalogue.message(u"mixerMyCamera"_s);
}
QString TalvanoLocalizations::mixerVideoError() const {
    return _catalogue.message(u"mixerVideoError"_s);
}
QString TalvanoLocalizations::number() const {
    return _catalogue.message(u"number"_s);
}
QString TalvanoLocalizations::numberSearch() const {
    return _catalogue.message(u"numberSearch"_s);
}
QString TalvanoLocalizations::ok() const {
    return _catalogue.message(u"ok"_s);
}
QString TalvanoLocalizations::sendFile() const {
    return _catalogue.message(u"sendFile"_s);
}
QString TalvanoLocalizations::showHistoryFrom() const {
    return _catalogue.message(u"showHistoryFrom"_s);
}
QString TalvanoLocalizations::showHistoryTo() const {
    return _catalogue.message(u"showHistoryTo"_s);
}
QString TalvanoLocalizations::statusAfterCallWork() const {
    return _catalogue.message(u"statusAfterCallWork"_s);
}
QString TalvanoLocalizations::statusAway() const {
    return _catalogue.message(u"statusAway"_s);
}
QString TalvanoLocalizations::statusIncomingCall() const {
    return _catalogue.message(u"statusIncomingCall"_s);
}
QString TalvanoLocalizations::statusOffline() const {
    return _catalogue.message(u"statusOffline"_s);
}
QString TalvanoLocalizations::statusOnline() const {
    return _catalogue.message(u"statusOnline"_s);
}
QString TalvanoLocalizations::statusTalking() const {
    return _catalogue.message(u"statusTalking"_s);
}
QString TalvanoLocalizations::statusTechnicalBreak() const {
    return _catalogue.message(u"statusTechnicalBreak"_s);
}
QString TalvanoLocalizations::transferAttended() const {
    return _catalogue.message(u"transferAttended"_s);
}
QString TalvanoLocalizations::transferBlind() const {
    return _catalogue.message(u"transferBlind"_s);
}
QString TalvanoLocalizations::transferTip() const {
    return _catalogue.message(u"transferTip"_s);
}
QString TalvanoLocalizations::awaitingForFileTransferApproval() const {
    return _catalogue.message(u"awaitingForFileTransferApproval"_s);
}
QString TalvanoLocalizations::chatDeletionApprove() const {
    return _catalogue.message(u"chatDeletionApprove"_s);
}
QString TalvanoLocalizations::deleteChat() const {
    return _catalogue.message(u"deleteChat"_s);
}
QString TalvanoLocalizations::downloadPath() const {
    return _catalogue.message(u"downloadPath"_s);
}
QString TalvanoLocalizations::errorRecievingFile() const {
    return _catalogue.message(u"errorRecievingFile"_s);
}
QString TalvanoLocalizations::errorSendingFile() const {
    return _catalogue.message(u"errorSendingFile"_s);
}
QString TalvanoLocalizations::fileOpen() const {
    return _catalogue.message(u"fileOpen"_s);
}
QString TalvanoLocalizations::fileReceivingWasCancelled() const {
    return _catalogue.message(u"fileReceivingWasCancelled"_s);
}
QString TalvanoLocalizations::fileRecievingSuccessfullyFinished() const {
    return _catalogue.message(u"fileRecievingSuccessfullyFinished"_s);
}
QString TalvanoLocalizations::fileSendingSuccessfullyFinished() const {
    return _catalogue.message(u"fileSendingSuccessfullyFinished"_s);
}
QString TalvanoLocalizations::fileSendingWasCancelled() const {
    return _catalogue.message(u"fileSendingWasCancelled"_s);
}
QString TalvanoLocalizations::fileSize() const {
    return _catalogue.message(u"fileSize"_s);
}
QString TalvanoLocalizations::fileTransferChangeFolder() const {
    return _catalogue.message(u"fileTransferChangeFolder"_s);
}
QString TalvanoLocalizations::fileTransferFileExists() const {
    return _catalogue.message(u"fileTransferFileExists"_s);
}
QString TalvanoLocalizations::fileTransferSendingFile() const {
    return _catalogue.message(u"fileTransferSendingFile"_s);
}
QString TalvanoLocalizations::fileTransferconnectingToServer() const {
    return _catalogue.message(u"fileTransferconnectingToServer"_s);
}
QString TalvanoLocalizations::fileTransferreceivingFile() const {
    return _catalogue.message(u"fileTransferreceivingFile"_s);
}
QString TalvanoLocalizations::notificationDefaultCloseAction() const {
    return _catalogue.message(u"notificationDefaultCloseAction"_s);
}
QString TalvanoLocalizations::openChat() const {
    return _catalogue.message(u"openChat"_s);
}
QString TalvanoLocalizations::openFolderWithFile() const {
    return _catalogue.message(u"openFolderWithFile"_s);
}
QString TalvanoLocalizations::peerDisconnected() const {
    return _catalogue.message(u"peerDisconnected"_s);
}
QString TalvanoLocalizations::repeat() const {
    return _catalogue.message(u"repeat"_s);
}
QString TalvanoLocalizations::systemError() const {
    return _catalogue.message(u"systemError"_s);
}
QString TalvanoLocalizations::unreadMessages() const {
    return _catalogue.message(u"unreadMessages"_s);
}
QString TalvanoLocalizations::activeCallsTurnOffRec() const {
    return _catalogue.message(u"activeCallsTurnOffRec"_s);
}
QString TalvanoLocalizations::activeCallsTurnOnRec() const {
    return _catalogue.message(u"activeCallsTurnOnRec"_s);
}
QString TalvanoLocalizations::campaignCancelCall() const {
    return _catalogue.message(u"campaignCancelCall"_s);
}
QString TalvanoLocalizations::campaignError() const {
    return _catalogue.message(u"campaignError"_s);
}
QString TalvanoLocalizations::campaignFillingCallResult() const {
    return _catalogue.message(u"campaignFillingCallResult"_s);
}
QString TalvanoLocalizations::campaignFinished() const {
    return _catalogue.message(u"campaignFinished"_s);
}
QString TalvanoLocalizations::campaignLoading() const {
    return _catalogue.message(u"campaignLoading"_s);
}
QString TalvanoLocalizations::campaignWaitingForUserAction() const {
    return _catalogue.message(u"campaignWaitingForUserAction"_s);
}
QString TalvanoLocalizations::operatorControlBreak() const {
    return _catalogue.message(u"operatorControlBreak"_s);
}
QString TalvanoLocalizations::operatorControlCallFrom() const {
    return _catalogue.message(u"operatorControlCallFrom"_s);
}
QString TalvanoLocalizations::operatorControlStopPause() const {
    return _catalogue.message(u"operatorControlStopPause"_s);
}
QString TalvanoLocalizations::operatorControlTalkingWith() const {
    return _catalogue.message(u"operatorControlTalkingWith"_s);
}
QString TalvanoLocalizations::operatorDeclineCall() const {
    return _catalogue.message(u"operatorDeclineCall"_s);
}
QString TalvanoLocalizations::operatorReadyForAcceptCalls() const {
    return _catalogue.message(u"operatorReadyForAcceptCalls"_s);
}
QString TalvanoLocalizations::operatorStateBreak() const {
    return _catalogue.message(u"operatorStateBreak"_s);
}
QString TalvanoLocalizations::operatorStopAcdCall() const {
    return _catalogue.message(u"operatorStopAcdCall"_s);
}
QString TalvanoLocalizations::operatorWwaitingForAcdCall() const {
    return _catalogue.message(u"operatorWwaitingForAcdCall"_s);
}
QString TalvanoLocalizations::operatorWwaitingForOperator() const {
    return _catalogue.message(u"operatorWwaitingForOperator"_s);
}
QString TalvanoLocalizations::opertorAcceptCall() const {
    return _catalogue.message(u"opertorAcceptCall"_s);
}
QString TalvanoLocalizations::transfer() const {
    return _catalogue.message(u"transfer"_s);
}
QString TalvanoLocalizations::unknownNumber() const {
    return _catalogue.message(u"unknownNumber"_s);
}
QString TalvanoLocalizations::aboutSettingsVersion(const MessageArgument& version) const {
    return _catalogue.message(u"aboutSettingsVersion"_s, {version.text()});
}
QString TalvanoLocalizations::automaticUnregistrationDesc(const MessageArgument& account) const {
    return _catalogue.message(u"automaticUnregistrationDesc"_s, {account.text()});
}
QString TalvanoLocalizations::campaignCallingUsername(const QString& name) const {
    return _catalogue.message(u"campaignCallingUsername"_s, {name});
}
QString TalvanoLocalizations::chatWithName(const MessageArgument& name) const {
    return _catalogue.message(u"chatWithName"_s, {name.text()});
}
QString TalvanoLocalizations::contactsSearchResultsCount(const MessageArgument& count) const {
    return _catalogue.message(u"contactsSearchResultsCount"_s, {count.text()});
}
QString TalvanoLocalizations::currentbytesOfTotalbytesReceived(const QString& current,
                                                               const QString& total) const {
    return _catalogue.message(u"currentbytesOfTotalbytesReceived"_s, {current, total});
}
QString TalvanoLocalizations::currentbytesOfTotalbytesSent(const QString& current,
                                                           const QString& total) const {
    return _catalogue.message(u"currentbytesOfTotalbytesSent"_s, {current, total});
}
QString TalvanoLocalizations::dialTotalCalls(qint64 calls) const {
    return _catalogue.message(u"dialTotalCalls"_s, {QString::number(calls)});
}
QString TalvanoLocalizations::emptyError(const QString& field) const {
    return _catalogue.message(u"emptyError"_s, {field});
}
QString TalvanoLocalizations::fileTransferAcceptFileFromUserUsername(const QString& sender) const {
    return _catalogue.message(u"fileTransferAcceptFileFromUserUsername"_s, {sender});
}
QString TalvanoLocalizations::historyNothingFoundForQuery(const QString& query, const MessageArgument& from,
                                                          const MessageArgument& to) const {
    return _catalogue.message(u"historyNothingFoundForQuery"_s, {query, from.text(), to.text()});
}
QString TalvanoLocalizations::historyNothingMoreFoundForQuery(const QString& query,
                                                              const MessageArgument& from,
                                                              const MessageArgument& to) const {
    return _catalogue.message(u"historyNothingMoreFoundForQuery"_s, {query, from.text(), to.text()});
}
QString TalvanoLocalizations::loginErrorLoadingDataFromApiErorrCodeField(qint64 code) const {
    return _catalogue.message(u"loginErrorLoadingDataFromApiErorrCodeField"_s, {QString::number(code)});
}
QString TalvanoLocalizations::loginFieldPleaseCheckValue(const QString& field) const {
    return _catalogue.message(u"loginFieldPleaseCheckValue"_s, {field});
}
QString TalvanoLocalizations::mixerConferenceOfNumberParticipants(const MessageArgument& participants) const {
    return _catalogue.message(u"mixerConferenceOfNumberParticipants"_s, {participants.text()});
}
QString TalvanoLocalizations::portRangeFromStartToEnd(const MessageArgument& start, qint64 end) const {
    return _catalogue.message(u"portRangeFromStartToEnd"_s, {start.text(), QString::number(end)});
}
QString TalvanoLocalizations::subsSettingsChosenStats(const MessageArgument& chosen, qint64 maximum) const {
    return _catalogue.message(u"subsSettingsChosenStats"_s, {chosen.text(), QString::number(maximum)});
}
QString TalvanoLocalizations::transferOfFilename(const QString& fileName) const {
    return _catalogue.message(u"transferOfFilename"_s, {fileName});
}
QString TalvanoLocalizations::youHaveNoMessagesFromName(const QString& name) const {
    return _catalogue.message(u"youHaveNoMessagesFromName"_s, {name});
}
QString TalvanoLocalizations::youHaveUnreadcountMessagesFromChatWithName(qint64 unread,
                                                                         const MessageArgument& chat) const {
    return _catalogue.message(u"youHaveUnreadcountMessagesFromChatWithName"_s,
                              {QString::number(unread), chat.text()});
}
QString TalvanoLocalizations::zendraApiError(qint64 statusCode) const {
    return _catalogue.message(u"zendraApiError"_s, {QString::number(statusCode)});
}

} // namespace talvano
