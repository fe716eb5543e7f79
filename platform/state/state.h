#pragma once

// State of an application instance: providers in a ProviderContainer.
//
// Declare providers once, as global constants (they hold no state):
//
//   inline const StateProvider<QString> endpointProvider{"endpointProvider", [](Ref&) { return QString(); }};
//   inline const Provider<QString> vatsApiEndpointProvider{"vatsApiEndpointProvider", [](Ref& ref) {
//       return QStringLiteral("https://") + ref.watch(endpointProvider) + QStringLiteral("/webapi");
//   }};                                                   // recomputed when endpointProvider changes
//   inline const NotifierProvider<AppStateNotifier, AppState> appStateControllerProvider{
//       "appStateControllerProvider", [](Ref& ref) { return std::make_unique<AppStateNotifier>(ref); }};
//   inline const NotifierProviderFamily<SingleCallNotifier, QString> callControllerProvider{
//       "callControllerProvider",
//       [](Ref& ref, const QString& callId) { return std::make_unique<SingleCallNotifier>(ref, callId); }};
//   inline const FutureProvider<DomainSettings> domainSettingsProvider{"domainSettingsProvider",
//       [](Ref& ref) { return loadDomainSettings(ref.watch(apiProvider)); }};  // returns a Task
//   (a factory's coroutine gets its inputs as parameters, not as lambda captures)
//   inline const StateProvider<TextSelection> dialNumberCursorOffsetProvider{
//       "dialNumberCursorOffsetProvider", [](Ref&) { return TextSelection{}; }, Lifetime::autoDispose};
//
// A notifier derives from StateNotifier<State>, takes the Ref& and keeps it; it replaces
// its state with setState(newRecord), which tells listeners synchronously when it changed:
//
//   class AppStateNotifier : public StateNotifier<AppState> {
//   public:
//       explicit AppStateNotifier(Ref& ref) : StateNotifier(AppState{}), _ref(ref) {}
//       void finishCampaign() { auto s = state(); s.currentCampaign.reset(); setState(std::move(s)); }
//   private:
//       Ref& _ref;
//   };
//
// Use them through the instance's container:
//
//   ProviderContainer container(logger, timers, {
//       chatStateProvider(chatId).overrideWith([state](Ref& ref) {      // one family member
//           return std::make_unique<ChatStateNotifier>(ref, state); }),
//       apiTimoutProvider.overrideWithValue(std::optional<int>(5)),       // a plain value
//   });
//   QString host = container.read(endpointProvider);                    // made on first read
//   container.notifier(endpointProvider).setState(QStringLiteral("pbx.example"));
//   Call call = container.read(callControllerProvider, callId);         // or callControllerProvider(callId)
//   SingleCallNotifier& one = container.notifier(callControllerProvider, callId);
//   Subscription s = container.listen(appStateControllerProvider,
//       [](const AppState& a) { return a.readyForCalls; },              // fires when this part changes
//       [this](bool previous, bool ready) { markDirty(); }, {.fireImmediately = true});
//   DomainSettings settings = co_await container.future(domainSettingsProvider);
//   container.invalidate(amqpClientProvider);                            // made again
//
// Inside factories and notifiers, Ref offers read, watch, notifier, listen (kept until the
// build is disposed), future, invalidate, onDispose, timers() and logger().
//
// Rules: values are compared with operator== and only changes are delivered; listeners run
// in subscription order, then the providers that watch the changed one are rebuilt; a
// publish made during a delivery is delivered after it, in order (see StateNotifier); a
// factory that reads itself, directly or through others, throws CircularDependencyError;
// a failing factory stores nothing and is tried again on the next read.

#include "platform/state/async_value.h"
#include "platform/state/broadcast.h"
#include "platform/state/override.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_error.h"
#include "platform/state/providers.h"
#include "platform/state/ref.h"
#include "platform/state/state_holder.h"
#include "platform/state/state_notifier.h"
#include "platform/state/subscription.h"
