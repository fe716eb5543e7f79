#pragma once

#include "talvano/styles/text_style_pair.h"

// The text styles views share, each with its form in both designs.
namespace talvano::typography {

inline constexpr std::string_view korvelFamily = "Inter";
inline constexpr std::string_view velmorFamily = "HelveticaNeueCyr";

inline constexpr TextStylePair title{
    {korvelFamily, 14.0, 600, 0.26, std::nullopt},
    {velmorFamily, 14.0, 500, 0.56, 0xFF000000},
};
inline constexpr TextStylePair subtitle{
    {korvelFamily, 11.0, 500, 0.22, std::nullopt},
    {velmorFamily, 11.0, 800, 0.44, std::nullopt},
};
inline constexpr TextStylePair caption{
    {korvelFamily, 10.0, 500, 0.2, std::nullopt},
    {velmorFamily, 10.0, 400, 0.6, std::nullopt},
};

} // namespace talvano::typography
