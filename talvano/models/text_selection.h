#pragma once

#include <algorithm>

namespace talvano {

// Which side of a caret position the caret belongs to.
enum class TextAffinity { upstream, downstream };

// A range of a text field's characters; all offsets -1 means no cursor at all.
struct TextSelection {
    int baseOffset = -1;
    int extentOffset = -1;
    TextAffinity affinity = TextAffinity::downstream;
    bool isDirectional = false;

    int start() const { return std::min(baseOffset, extentOffset); }
    int end() const { return std::max(baseOffset, extentOffset); }
    bool isValid() const { return baseOffset >= 0 && extentOffset >= 0; }
    bool isCollapsed() const { return baseOffset == extentOffset; }

    static TextSelection collapsed(int offset, TextAffinity affinity = TextAffinity::downstream) {
        return TextSelection{offset, offset, affinity, false};
    }

    bool operator==(const TextSelection&) const = default;
};

} // namespace talvano
