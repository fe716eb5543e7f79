/*
 * Declares the korvel version of the 16x16 set, which callers can use through the x16x16
 * interface. Only design() is defined here; the paths are in the source file, so changing one does
 * not recompile the users of this header. The class adds no accessors of its own, so nothing is
 * lost by holding it as the base type.
 */
#pragma once

#include "talvano/icons/x16x16.h"

namespace talvano::icons {

// Final, so another design has to derive from x16x16 itself and cannot borrow single pictures from
// this class by inheritance. It has no data members: all instances behave alike, and a handle
// taken from one remains usable after the instance is destroyed.
class x16x16_korvel final : public x16x16 {
public:
    // Has to agree with the "korvel" folder in the paths of the source file; the compiler does not
    // compare them.
    Design design() const override { return Design::korvel; }

    // With override on each accessor, renaming or removing one in x16x16 gives a compile error
    // here instead of leaving a stray method behind.
    SvgGenImage addressbook() const override;
    SvgGenImage asterisk() const override;
    SvgGenImage audio() const override;
    SvgGenImage callConference() const override;
    SvgGenImage callHangup() const override;
    SvgGenImage callPause() const override;
    SvgGenImage callRecording() const override;
    SvgGenImage callTransfer() const override;
    SvgGenImage campaign() const override;
    SvgGenImage clock() const override;
    SvgGenImage cross() const override;
    SvgGenImage dial() const override;
    SvgGenImage exit() const override;
    SvgGenImage eyeClosed() const override;
    SvgGenImage eyeOpened() const override;
    SvgGenImage folderChoose() const override;
    SvgGenImage headphonesMicro() const override;
    SvgGenImage historyIncoming() const override;
    SvgGenImage historyIncomingGroup() const override;
    SvgGenImage historyOutgoing() const override;
    SvgGenImage lattice() const override;
    SvgGenImage mainMenuAddressBook() const override;
    SvgGenImage mainMenuCallHistory() const override;
    SvgGenImage mainMenuHelp() const override;
    SvgGenImage mainMenuNumbers() const override;
    SvgGenImage mainMenuServices() const override;
    SvgGenImage mainMenuSettings() const override;
    SvgGenImage mainMenuUser() const override;
    SvgGenImage mainMenuUserGroup() const override;
    SvgGenImage menuSecondary() const override;
    SvgGenImage message() const override;
    SvgGenImage messageAttention() const override;
    SvgGenImage messageInfo() const override;
    SvgGenImage messageInfoBlack() const override;
    SvgGenImage messageQuestion() const override;
    SvgGenImage microOff() const override;
    SvgGenImage numberHome() const override;
    SvgGenImage numberMobile() const override;
    SvgGenImage numberOffice() const override;
    SvgGenImage numberPin() const override;
    SvgGenImage numberUnknown() const override;
    SvgGenImage operatorHeadphones() const override;
    SvgGenImage pause() const override;
    SvgGenImage play() const override;
    SvgGenImage rReady() const override;
    SvgGenImage reload() const override;
    SvgGenImage search() const override;
    SvgGenImage sort() const override;
    SvgGenImage statusOpAftercall() const override;
    SvgGenImage statusOpAlerting() const override;
    SvgGenImage statusOpAway() const override;
    SvgGenImage statusOpBreak() const override;
    SvgGenImage statusOpConnected() const override;
    SvgGenImage statusOpTalking() const override;
    SvgGenImage tickDown() const override;
    SvgGenImage userGroup() const override;
    SvgGenImage userMono() const override;
    SvgGenImage voiceMenu() const override;

    // Must be extended by hand whenever an accessor is added above.
    std::vector<SvgGenImage> values() const override;
};

} // namespace talvano::icons
