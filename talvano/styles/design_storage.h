#pragma once

#include "talvano/styles/base_colors.h"
#include "talvano/styles/base_text_styles.h"

#include <memory>

namespace talvano {

// The colour and text-style sets installed in one window. Each application
// instance owns one; its theme build runs setDesign() before any view reads it.
class DesignStorage {
public:
    DesignStorage();
    ~DesignStorage();
    DesignStorage(const DesignStorage&) = delete;
    DesignStorage& operator=(const DesignStorage&) = delete;

    // Installs the korvel text styles, then the korvel colours. Running it again
    // keeps sets that are already korvel, so references views hold stay valid.
    void setDesign();

    bool isInstalled() const { return _colors && _textStyles; }

    // Both throw std::logic_error before setDesign() has run.
    const BaseColors& colors() const;
    const BaseTextStyles& textStyles() const;

private:
    std::unique_ptr<const BaseColors> _colors;
    std::unique_ptr<const BaseTextStyles> _textStyles;
};

} // namespace talvano
