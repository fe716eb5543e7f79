#pragma once

#include "talvano/icons/logos.h"
#include "talvano/icons/notification.h"
#include "talvano/icons/x16x16.h"
#include "talvano/icons/x24x24.h"
#include "talvano/icons/x64x64.h"
#include "talvano/icons/x8x8.h"

#include <memory>

namespace talvano {

// The icon sets installed in one window. Each application instance owns one; its
// theme build runs setDesign() before any view reads it.
class IconStorage {
public:
    IconStorage();
    ~IconStorage();
    IconStorage(const IconStorage&) = delete;
    IconStorage& operator=(const IconStorage&) = delete;

    // Installs the korvel sets in the order appLogos, appNotification, x8, x16,
    // x24, x64. Running it again keeps sets that are already korvel, so
    // references views hold stay valid.
    void setDesign();

    bool isInstalled() const;

    // Each throws std::logic_error before setDesign() has run.
    const icons::logos& appLogos() const;
    const icons::notification& appNotification() const;
    const icons::x8x8& x8() const;
    const icons::x16x16& x16() const;
    const icons::x24x24& x24() const;
    const icons::x64x64& x64() const;

private:
    std::unique_ptr<const icons::logos> _appLogos;
    std::unique_ptr<const icons::notification> _appNotification;
    std::unique_ptr<const icons::x8x8> _x8;
    std::unique_ptr<const icons::x16x16> _x16;
    std::unique_ptr<const icons::x24x24> _x24;
    std::unique_ptr<const icons::x64x64> _x64;
};

} // namespace talvano
