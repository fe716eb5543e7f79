/*
 * Ties the shared palette to its korvel values through design().
 */
#pragma once

#include "talvano/styles/base_colors.h"

namespace talvano {

class KorvelColors final : public BaseColors {
public:
    Design design() const override { return Design::korvel; }
};

} // namespace talvano
