#include "talvano/styles/design_storage.h"

#include "talvano/styles/korvel_colors.h"
#include "talvano/styles/korvel_text_styles.h"

#include <stdexcept>

namespace talvano {

namespace {

// The sets hold no data, so an object of the same class is as good as a new one;
// replacing it would only leave views with dangling references.
template <typename Wanted, typename Base> void install(std::unique_ptr<const Base>& slot) {
    if (dynamic_cast<const Wanted*>(slot.get()) == nullptr) {
        slot = std::make_unique<const Wanted>();
    }
}

} // namespace

DesignStorage::DesignStorage() = default;
DesignStorage::~DesignStorage() = default;

void DesignStorage::setDesign() {
    install<KorvelTextStyles>(_textStyles);
    install<KorvelColors>(_colors);
}

const BaseColors& DesignStorage::colors() const {
    if (!_colors) {
        throw std::logic_error("DesignStorage.colors read before DesignStorage.setDesign()");
    }
    return *_colors;
}

const BaseTextStyles& DesignStorage::textStyles() const {
    if (!_textStyles) {
        throw std::logic_error("DesignStorage.textStyles read before DesignStorage.setDesign()");
    }
    return *_textStyles;
}

} // namespace talvano
