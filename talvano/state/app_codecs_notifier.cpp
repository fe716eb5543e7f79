/*
 * Keeps a user-ordered codec list in a key-value box and publishes it sorted by position. Changes
 * are written to the box first and the state is then read back from it, so the state is never
 * edited directly; a watch on the box triggers the same reload for changes made elsewhere. A
 * record's position is its place in the list, and its priority follows from that place, with 0
 * meaning disabled. Default lists are built from the engine's codecs, both for filling an empty
 * box and for the reset, while moving an entry renumbers the whole list.
 */
#include "talvano/state/app_codecs_notifier.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

namespace talvano {

std::unique_ptr<AppCodecsNotifier> makeAppCodecsNotifier(platform::Ref& ref) {
    platform::Box* box = ref.read(codecsBoxProvider);
    if (box == nullptr) {
        throw std::logic_error("appCodecsProvider: no codecs box in this window");
    }
    // The notifier keeps a reference to the box, so the box must outlive it.
    return std::make_unique<AppCodecsNotifier>(ref, *box);
}

AppCodecsNotifier::AppCodecsNotifier(platform::Ref& ref, platform::Box& box)
    : StateNotifier({}), _ref(ref), _box(box), _context(std::make_unique<QObject>()) {
    std::vector<CodecListEntry> list = readBox();
    // Sorted positions must equal their indexes. Stored positions 0, 2, 2 fail at the second entry
    // and become 0, 1, 2.
    bool numbered = true;
    for (std::size_t i = 0; i < list.size(); ++i) {
        numbered = numbered && list[i].codec.newPosition == static_cast<int>(i);
    }
    if (!numbered) {
        // A lookup by place would miss records; keep the stored order and close the gaps.
        _ref.logger().warning(QStringLiteral("Codecs: stored positions are not 0 to %1; renumbering")
                                  .arg(static_cast<int>(list.size()) - 1));
        recalculatePrios(list);
        // The local list still carries the old positions, since recalculatePrios changes only the
        // box.
        list = readBox();
    }
    setState(std::move(list));
    // Watching starts after the first state is set, so the renumbering above does not come back
    // through this callback.
    _box.watch(_context.get(), [this](const platform::BoxEvent&) { reload(); });
}

AppCodecsNotifier::~AppCodecsNotifier() = default;

// The codecs of the box in list order. Values that are not codec records are skipped, so the list
// can be shorter than the box.
std::vector<CodecListEntry> AppCodecsNotifier::readBox() const {
    std::vector<CodecListEntry> list;
    for (const auto& [key, value] : _box.entries()) {
        if (const AppCodec* codec = value.as<AppCodec>()) {
            list.push_back({key, *codec});
        }
    }
    // Key order breaks ties, so duplicates keep a stable place.
    std::stable_sort(list.begin(), list.end(), [](const CodecListEntry& a, const CodecListEntry& b) {
        return a.codec.newPosition < b.codec.newPosition;
    });
    return list;
}

void AppCodecsNotifier::reload() {
    setState(readBox());
}

int AppCodecsNotifier::prioForPosition(int position) {
    // Place 0 gives 7, place 1 gives 6 and place 6 gives 1. Later places also get 1, so from there
    // on only the position tells codecs apart.
    return std::max(topPrio - position, 1);
}

const QStringList& AppCodecsNotifier::defaultEnabled() {
    static const QStringList names = {QStringLiteral("OPUS"), QStringLiteral("G.711A"),
                                      QStringLiteral("G.711U")};
    return names;
}

std::vector<AppCodec> AppCodecsNotifier::defaultCodecs(const std::vector<EngineCodec>& engineCodecs) {
    std::vector<EngineCodec> unique;
    for (const EngineCodec& engine : engineCodecs) {
        const bool seen = std::any_of(unique.begin(), unique.end(),
                                      [&engine](const EngineCodec& e) { return e.id == engine.id; });
        // Ids become box keys, so an empty one is dropped and of equal ones only the first is
        // kept.
        if (!engine.id.isEmpty() && !seen) {
            unique.push_back(engine);
        }
    }
    std::vector<AppCodec> list;
    std::vector<bool> taken(unique.size(), false);
    for (const QString& name : defaultEnabled()) {
        for (std::size_t i = 0; i < unique.size(); ++i) {
            if (!taken[i] && getCodecName(unique[i].id) == name) {
                taken[i] = true;
                list.push_back(AppCodec{unique[i].id, unique[i].details, 0, 0});
                // One codec per default name: a second id with the same name stays untaken and
                // joins the disabled ones below.
                break;
            }
        }
    }
    // The boundary between enabled and disabled, fixed before the rest is appended.
    const std::size_t enabled = list.size();
    for (std::size_t i = 0; i < unique.size(); ++i) {
        if (!taken[i]) {
            list.push_back(AppCodec{unique[i].id, unique[i].details, 0, 0});
        }
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].newPosition = static_cast<int>(i);
        list[i].prio = i < enabled ? prioForPosition(static_cast<int>(i)) : 0;
    }
    return list;
}

void AppCodecsNotifier::seedFromEngine(const std::vector<EngineCodec>& engineCodecs) {
    // A second call cannot undo the user's order. If the engine lists nothing, the box stays empty
    // and a later call can still fill it.
    if (!_box.isEmpty()) {
        return;
    }
    std::vector<std::pair<platform::StoreKey, platform::StoreValue>> entries;
    for (AppCodec& codec : defaultCodecs(engineCodecs)) {
        // The key is made first because the next line moves the codec away.
        platform::StoreKey key(codec.id);
        entries.emplace_back(std::move(key), platform::StoreValue::record(std::move(codec)));
    }
    if (!entries.empty() && !_box.putAll(entries)) {
        _ref.logger().error(QStringLiteral("Codecs: the engine's codecs could not be stored"));
    }
    reload();
}

// The priority is stored as given, without a range check, and the codec keeps its place.
bool AppCodecsNotifier::changePrio(const platform::StoreKey& key, int prio) {
    const AppCodec* stored = _box.get(key).as<AppCodec>();
    if (stored == nullptr) {
        _ref.logger().warning(QStringLiteral("Codecs: no codec under %1").arg(key.describe()));
        return false;
    }
    AppCodec codec = *stored;
    codec.prio = prio;
    const bool saved = _box.put(key, platform::StoreValue::record(std::move(codec)));
    // Also done after a failed save, so the state shows what the box really holds.
    reload();
    return saved;
}

bool AppCodecsNotifier::setEnabled(const platform::StoreKey& key, bool enabled) {
    const AppCodec* stored = _box.get(key).as<AppCodec>();
    if (stored == nullptr) {
        _ref.logger().warning(QStringLiteral("Codecs: no codec under %1").arg(key.describe()));
        return false;
    }
    // Enabling the codec at place 2 gives 5. A different priority set through changePrio is not
    // restored after switching off and on.
    return changePrio(key, enabled ? prioForPosition(stored->newPosition) : 0);
}

void AppCodecsNotifier::move(int oldIndex, int newIndex) {
    std::vector<CodecListEntry> list = readBox();
    const int count = static_cast<int>(list.size());
    if (oldIndex < 0 || oldIndex >= count) {
        _ref.logger().warning(QStringLiteral("Codecs: no entry at %1 to move").arg(oldIndex));
        return;
    }
    newIndex = std::clamp(newIndex, 0, count);
    CodecListEntry moved = std::move(list[static_cast<std::size_t>(oldIndex)]);
    list.erase(list.begin() + oldIndex);
    // Taking the entry out shifts everything behind it down by one. In A B C D, moving 0 to 3
    // inserts at 2 and gives B C A D; moving 3 to 1 needs no correction and gives A D B C.
    const int target = oldIndex < newIndex ? newIndex - 1 : newIndex;
    list.insert(list.begin() + target, std::move(moved));
    // The entries still hold their old positions here; only their order in the list counts.
    recalculatePrios(list);
}

void AppCodecsNotifier::recalculatePrios(const std::vector<CodecListEntry>& list) {
    std::vector<std::pair<platform::StoreKey, platform::StoreValue>> entries;
    entries.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The record as stored now, found by its key: the list may be older than the box.
        const AppCodec* stored = _box.get(list[i].key).as<AppCodec>();
        // A codec deleted in the meantime is not brought back; its number stays unused until the
        // next renumbering.
        if (stored == nullptr) {
            continue;
        }
        AppCodec codec = *stored;
        const int position = static_cast<int>(i);
        // Disabled codecs move along but stay at 0; an enabled one loses any priority that did not
        // match its place.
        if (codec.prio != 0) {
            codec.prio = prioForPosition(position);
        }
        codec.newPosition = position;
        entries.emplace_back(list[i].key, platform::StoreValue::record(std::move(codec)));
    }
    // One transaction: a crash in between never leaves two codecs on one place.
    if (!entries.empty() && !_box.putAll(entries)) {
        _ref.logger().error(QStringLiteral("Codecs: the new order could not be stored"));
    }
    reload();
}

// There is no co_await inside, so the reset does not suspend halfway.
QCoro::Task<void> AppCodecsNotifier::loadDefaultCodecs() {
    const EngineCodecList engine = _ref.read(engineCodecListProvider);
    std::vector<EngineCodec> codecs = engine.read ? engine.read() : std::vector<EngineCodec>{};
    // Without an engine list the stored codecs stand in, in their present order; those outside the
    // default names therefore keep their relative order but become disabled.
    if (codecs.empty()) {
        for (const CodecListEntry& entry : readBox()) {
            codecs.push_back({entry.codec.id, entry.codec.details});
        }
    }
    std::vector<std::pair<platform::StoreKey, platform::StoreValue>> entries;
    std::set<platform::StoreKey> kept;
    for (AppCodec& codec : defaultCodecs(codecs)) {
        platform::StoreKey key(codec.id);
        kept.insert(key);
        entries.emplace_back(std::move(key), platform::StoreValue::record(std::move(codec)));
    }
    std::vector<platform::StoreKey> gone;
    // Every key outside the new list is collected, whatever its value is. Deleting waits until the
    // loop over the entries is done.
    for (const auto& [key, value] : _box.entries()) {
        if (kept.count(key) == 0) {
            gone.push_back(key);
        }
    }
    // The new list first: a failure in between leaves codecs to call with.
    if (!entries.empty() && !_box.putAll(entries)) {
        _ref.logger().error(QStringLiteral("Codecs: the default list could not be stored"));
    } else if (!gone.empty() && !_box.deleteAll(gone)) {
        _ref.logger().error(QStringLiteral("Codecs: codecs the engine no longer lists could not be removed"));
    }
    reload();
    co_return;
}

} // namespace talvano
