#pragma once

#include "platform/state/state.h"
#include "platform/store/box.h"
#include "talvano/models/engine_codec.h"
#include "talvano/state/codec_list_entry.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>

#include <memory>
#include <vector>

namespace talvano {

// The user's codec priority list over the box "codecs". The state is the list in its
// stored order (entry i holds position i); it follows every change of the box. Stored
// positions that are not 0 to n-1 are renumbered when the list is made.
class AppCodecsNotifier : public platform::StateNotifier<std::vector<CodecListEntry>> {
public:
    // The highest priority, held by the first place.
    static constexpr int topPrio = 7;

    AppCodecsNotifier(platform::Ref& ref, platform::Box& box);
    ~AppCodecsNotifier() override;

    // The codecs a fresh list enables, in this order (names as getCodecName gives them);
    // every other codec follows them disabled, in the engine's order.
    static const QStringList& defaultEnabled();
    // The default list made of these codecs: positions 0 to n-1, priorities by place.
    static std::vector<AppCodec> defaultCodecs(const std::vector<EngineCodec>& engineCodecs);

    // Fills an empty box with the default list of the engine's codecs. A box that holds
    // codecs already is left as it is.
    void seedFromEngine(const std::vector<EngineCodec>& engineCodecs);

    // Sets the codec's priority and saves it; false for an unknown key.
    bool changePrio(const platform::StoreKey& key, int prio);
    // The row's checkbox: enabling gives the priority of the codec's place, disabling 0.
    bool setEnabled(const platform::StoreKey& key, bool enabled);
    // The list's reorder callback, with its old and new index (the new index counts the
    // places before the entry is taken out, so it may be the list's length).
    void move(int oldIndex, int newIndex);
    // Gives entry i position i and, when enabled, the priority of place i; saves all.
    void recalculatePrios(const std::vector<CodecListEntry>& list);
    // The reset button: the box holds the default list of the engine's codecs afterwards
    // (of the stored ones when the engine lists none).
    QCoro::Task<void> loadDefaultCodecs();

    // The priority of an enabled codec at a place. Never below 1, so that an enabled
    // codec far down the list stays enabled.
    static int prioForPosition(int position);

private:
    std::vector<CodecListEntry> readBox() const;
    void reload();

    platform::Ref& _ref;
    platform::Box& _box;
    std::unique_ptr<QObject> _context;
};

// The open box "codecs" of the main window; the shell overrides this with the box its
// store opened (with AppCodecAdapter registered). Elsewhere nullptr: appCodecsProvider fails.
inline const platform::Provider<platform::Box*> codecsBoxProvider{
    "codecsBoxProvider", [](platform::Ref&) -> platform::Box* { return nullptr; }};

// The SIP engine's codecs, in its order; the shell overrides this once the engine runs.
// Unset: the engine lists none.
struct EngineCodecList {
    std::function<std::vector<EngineCodec>()> read;
};
inline const platform::Provider<EngineCodecList> engineCodecListProvider{
    "engineCodecListProvider", [](platform::Ref&) { return EngineCodecList{}; }};

std::unique_ptr<AppCodecsNotifier> makeAppCodecsNotifier(platform::Ref& ref);

inline const platform::NotifierProvider<AppCodecsNotifier> appCodecsProvider{"appCodecsProvider",
                                                                             makeAppCodecsNotifier};

} // namespace talvano
