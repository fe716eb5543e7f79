/*
 * Makes the inherited style getters pick each pair's korvel form.
 */
#pragma once

#include "talvano/styles/base_text_styles.h"

namespace talvano {

class KorvelTextStyles final : public BaseTextStyles {
public:
    Design design() const override { return Design::korvel; }
};

} // namespace talvano
