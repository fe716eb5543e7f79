/*
 * Holds one icon set per slot and hands them out by reference. setDesign() fills the slots; until
 * then the getters throw through required() instead of dereferencing null. A reference stays valid
 * as long as its slot keeps the same object, which is why install() leaves a matching set alone.
 */
#include "talvano/icons/icon_storage.h"

#include "talvano/icons/asset_resources.h"
#include "talvano/icons/logos_korvel.h"
#include "talvano/icons/notification_korvel.h"
#include "talvano/icons/x16x16_korvel.h"
#include "talvano/icons/x24x24_korvel.h"
#include "talvano/icons/x64x64_korvel.h"
#include "talvano/icons/x8x8_korvel.h"

#include <stdexcept>
#include <string>

namespace talvano {

namespace {

// The sets hold no data, so an object of the same class is as good as a new one;
// replacing it would only leave views with dangling references.
template <typename Wanted, typename Base> void install(std::unique_ptr<const Base>& slot) {
    // The cast also yields null for an empty slot, so the first installation and a change of class
    // take the same path.
    if (dynamic_cast<const Wanted*>(slot.get()) == nullptr) {
        slot = std::make_unique<const Wanted>();
    }
}

// The field name goes into the exception text, so a read that came too early can be traced to its
// getter.
template <typename T> const T& required(const std::unique_ptr<const T>& slot, const char* field) {
    if (!slot) {
        throw std::logic_error(std::string("IconStorage.") + field + " read before IconStorage.setDesign()");
    }
    return *slot;
}

} // namespace

IconStorage::IconStorage() = default;
IconStorage::~IconStorage() = default;

void IconStorage::setDesign() {
    // Registers the compiled-in pictures before any set can be read.
    ensureAssetResources();
    install<icons::logos_korvel>(_appLogos);
    install<icons::notification_korvel>(_appNotification);
    install<icons::x8x8_korvel>(_x8);
    install<icons::x16x16_korvel>(_x16);
    install<icons::x24x24_korvel>(_x24);
    install<icons::x64x64_korvel>(_x64);
}

// True only when all six slots are filled, the state in which no getter throws.
bool IconStorage::isInstalled() const {
    return _appLogos && _appNotification && _x8 && _x16 && _x24 && _x64;
}

const icons::logos& IconStorage::appLogos() const {
    return required(_appLogos, "appLogos");
}

const icons::notification& IconStorage::appNotification() const {
    return required(_appNotification, "appNotification");
}

const icons::x8x8& IconStorage::x8() const {
    return required(_x8, "x8");
}

const icons::x16x16& IconStorage::x16() const {
    return required(_x16, "x16");
}

const icons::x24x24& IconStorage::x24() const {
    return required(_x24, "x24");
}

const icons::x64x64& IconStorage::x64() const {
    return required(_x64, "x64");
}

} // namespace talvano
