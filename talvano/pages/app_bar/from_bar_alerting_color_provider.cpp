/*
 * Supplies the starting value of the alerting colour: the primary colour of the installed design,
 * or a fixed palette entry when there is no design or it is not installed.
 */
#include "talvano/pages/app_bar/from_bar_alerting_color_provider.h"

#include "talvano/state/design_providers.h"
#include "talvano/styles/palette.h"

namespace talvano {

const platform::StateProvider<QColor> fromBarAlertingColorProvider{
    "fromBarAlertingColorProvider", [](platform::Ref& ref) {
        const auto design = ref.read(designStorageProvider);
        return design && design->isInstalled() ? design->colors().primary()
                                               : palette::primary.colorFor(Design::korvel);
    }};

} // namespace talvano
