/*
 * Lets calling code get a picture without knowing which design's file stands behind it. Each
 * accessor returns an SvgGenImage handle by value, design() tells which design the set belongs to,
 * and values() gives the handles as a list. A concrete set such as x16x16_korvel overrides them
 * all with its own paths. Nothing is drawn here; drawing starts from the returned handle.
 */
#pragma once

#include "talvano/icons/svg_gen_image.h"
#include "talvano/styles/design.h"

#include <string_view>
#include <vector>

namespace talvano::icons {

// The 16x16 icon set of a design.
class x16x16 {
public:
    // The same text as the folder part of the asset paths, as in "assets/korvel/x16x16/sort.svg".
    // It belongs to the base class, so it does not vary by design.
    static constexpr std::string_view folder = "x16x16";

    // Virtual so that a concrete set can be deleted through a pointer to x16x16.
    virtual ~x16x16() = default;

    // Tells a caller that holds only a base reference which design it was given, with no cast.
    virtual Design design() const = 0;

    // The accessors are pure virtual, so a set that leaves one out stays abstract and cannot be
    // created. A new icon therefore needs a declaration here and an override in each concrete set.
    // It also needs an entry in that set's values(), which the compiler does not check.
    virtual SvgGenImage addressbook() const = 0;
    virtual SvgGenImage asterisk() const = 0;
    virtual SvgGenImage audio() const = 0;
    virtual SvgGenImage callConference() const = 0;
    virtual SvgGenImage callHangup() const = 0;
    virtual SvgGenImage callPause() const = 0;
    virtual SvgGenImage callRecording() const = 0;
    virtual SvgGenImage callTransfer() const = 0;
    virtual SvgGenImage campaign() const = 0;
    virtual SvgGenImage clock() const = 0;
    virtual SvgGenImage cross() const = 0;
    virtual SvgGenImage dial() const = 0;
    // Inside this class and its subclasses this name hides the C library's exit(), just as clock()
    // hides the library's clock(). Code there that means the library function must qualify it.
    virtual SvgGenImage exit() const = 0;
    virtual SvgGenImage eyeClosed() const = 0;
    virtual SvgGenImage eyeOpened() const = 0;
    virtual SvgGenImage folderChoose() const = 0;
    virtual SvgGenImage headphonesMicro() const = 0;
    virtual SvgGenImage historyIncoming() const = 0;
    virtual SvgGenImage historyIncomingGroup() const = 0;
    virtual SvgGenImage historyOutgoing() const = 0;
    virtual SvgGenImage lattice() const = 0;
    virtual SvgGenImage mainMenuAddressBook() const = 0;
    virtual SvgGenImage mainMenuCallHistory() const = 0;
    virtual SvgGenImage mainMenuHelp() const = 0;
    virtual SvgGenImage mainMenuNumbers() const = 0;
    virtual SvgGenImage mainMenuServices() const = 0;
    virtual SvgGenImage mainMenuSettings() const = 0;
    virtual SvgGenImage mainMenuUser() const = 0;
    virtual SvgGenImage mainMenuUserGroup() const = 0;
    virtual SvgGenImage menuSecondary() const = 0;
    virtual SvgGenImage message() const = 0;
    virtual SvgGenImage messageAttention() const = 0;
    virtual SvgGenImage messageInfo() const = 0;
    virtual SvgGenImage messageInfoBlack() const = 0;
    virtual SvgGenImage messageQuestion() const = 0;
    virtual SvgGenImage microOff() const = 0;
    virtual SvgGenImage numberHome() const = 0;
    virtual SvgGenImage numberMobile() const = 0;
    virtual SvgGenImage numberOffice() const = 0;
    virtual SvgGenImage numberPin() const = 0;
    virtual SvgGenImage numberUnknown() const = 0;
    virtual SvgGenImage operatorHeadphones() const = 0;
    virtual SvgGenImage pause() const = 0;
    virtual SvgGenImage play() const = 0;
    virtual SvgGenImage rReady() const = 0;
    virtual SvgGenImage reload() const = 0;
    virtual SvgGenImage search() const = 0;
    virtual SvgGenImage sort() const = 0;
    virtual SvgGenImage statusOpAftercall() const = 0;
    virtual SvgGenImage statusOpAlerting() const = 0;
    virtual SvgGenImage statusOpAway() const = 0;
    virtual SvgGenImage statusOpBreak() const = 0;
    virtual SvgGenImage statusOpConnected() const = 0;
    virtual SvgGenImage statusOpTalking() const = 0;
    virtual SvgGenImage tickDown() const = 0;
    virtual SvgGenImage userGroup() const = 0;
    virtual SvgGenImage userMono() const = 0;
    virtual SvgGenImage voiceMenu() const = 0;

    // Every picture of the set, in file-name order.
    virtual std::vector<SvgGenImage> values() const = 0;
};

} // namespace talvano::icons
