/*
 * Maps each accessor of the 16x16 set to a fixed path under assets/korvel/x16x16. The accessors
 * read no state and open no file: they return a handle that holds only a view of its path, and the
 * picture is looked up through that handle later. values() is built from the accessors, so each
 * path is written once. Adding a picture takes the asset itself, a declaration in both headers, a
 * definition here and an entry in values().
 */
#include "talvano/icons/x16x16_korvel.h"

namespace talvano::icons {

// The path has to be a literal because the SvgGenImage constructor is consteval; a path joined
// together at run time would not compile. The literal lives as long as the program, so the view
// inside the handle stays valid in every copy.
SvgGenImage x16x16_korvel::addressbook() const {
    return SvgGenImage("assets/korvel/x16x16/addressbook.svg");
}

SvgGenImage x16x16_korvel::asterisk() const {
    return SvgGenImage("assets/korvel/x16x16/asterisk.svg");
}

SvgGenImage x16x16_korvel::audio() const {
    return SvgGenImage("assets/korvel/x16x16/audio.svg");
}

// File names are the accessor name in snake case: callConference gives call_conference.svg. A
// misspelt path still compiles, and shows up only when exists() is asked or the drawing comes out
// null.
SvgGenImage x16x16_korvel::callConference() const {
    return SvgGenImage("assets/korvel/x16x16/call_conference.svg");
}

SvgGenImage x16x16_korvel::callHangup() const {
    return SvgGenImage("assets/korvel/x16x16/call_hangup.svg");
}

// The 24x24 set has an accessor of the same name with a file of its own. The two handles differ in
// their folder and so compare unequal.
SvgGenImage x16x16_korvel::callPause() const {
    return SvgGenImage("assets/korvel/x16x16/call_pause.svg");
}

SvgGenImage x16x16_korvel::callRecording() const {
    return SvgGenImage("assets/korvel/x16x16/call_recording.svg");
}

SvgGenImage x16x16_korvel::callTransfer() const {
    return SvgGenImage("assets/korvel/x16x16/call_transfer.svg");
}

SvgGenImage x16x16_korvel::campaign() const {
    return SvgGenImage("assets/korvel/x16x16/campaign.svg");
}

SvgGenImage x16x16_korvel::clock() const {
    return SvgGenImage("assets/korvel/x16x16/clock.svg");
}

// The 8x8 set has a cross() too, with a separate file in its own folder.
SvgGenImage x16x16_korvel::cross() const {
    return SvgGenImage("assets/korvel/x16x16/cross.svg");
}

SvgGenImage x16x16_korvel::dial() const {
    return SvgGenImage("assets/korvel/x16x16/dial.svg");
}

// Being a member, this is what an unqualified exit() means in the methods of this class, including
// the call in values().
SvgGenImage x16x16_korvel::exit() const {
    return SvgGenImage("assets/korvel/x16x16/exit.svg");
}

SvgGenImage x16x16_korvel::eyeClosed() const {
    return SvgGenImage("assets/korvel/x16x16/eye_closed.svg");
}

SvgGenImage x16x16_korvel::eyeOpened() const {
    return SvgGenImage("assets/korvel/x16x16/eye_opened.svg");
}

SvgGenImage x16x16_korvel::folderChoose() const {
    return SvgGenImage("assets/korvel/x16x16/folder_choose.svg");
}

SvgGenImage x16x16_korvel::headphonesMicro() const {
    return SvgGenImage("assets/korvel/x16x16/headphones_micro.svg");
}

// Sorts before history_incoming_group.svg when whole file names are compared, because "." comes
// before "_" in ASCII.
SvgGenImage x16x16_korvel::historyIncoming() const {
    return SvgGenImage("assets/korvel/x16x16/history_incoming.svg");
}

SvgGenImage x16x16_korvel::historyIncomingGroup() const {
    return SvgGenImage("assets/korvel/x16x16/history_incoming_group.svg");
}

SvgGenImage x16x16_korvel::historyOutgoing() const {
    return SvgGenImage("assets/korvel/x16x16/history_outgoing.svg");
}

SvgGenImage x16x16_korvel::lattice() const {
    return SvgGenImage("assets/korvel/x16x16/lattice.svg");
}

// Here "address_book" is two words, while addressbook() uses the single word "addressbook" in its
// file name. The two are separate assets, so changing one leaves the other as it was.
SvgGenImage x16x16_korvel::mainMenuAddressBook() const {
    return SvgGenImage("assets/korvel/x16x16/main_menu_address_book.svg");
}

SvgGenImage x16x16_korvel::mainMenuCallHistory() const {
    return SvgGenImage("assets/korvel/x16x16/main_menu_call_history.svg");
}

SvgGenImage x16x16_korvel::mainMenuHelp() const {
    return SvgGenImage("assets/korvel/x16x16/main_menu_help.svg");
}

SvgGenImage x16x16_korvel::mainMenuNumbers() const {
    return SvgGenImage("assets/korvel/x16x16/main_menu_numbers.svg");
}

SvgGenImage x16x16_korvel::mainMenuServices() const {
    return SvgGenImage("assets/korvel/x16x16/main_menu_services.svg");
}

SvgGenImage x16x16_korvel::mainMenuSettings() const {
    return SvgGenImage("assets/korvel/x16x16/main_menu_settings.svg");
}

SvgGenImage x16x16_korvel::mainMenuUser() const {
    return SvgGenImage("assets/korvel/x16x16/main_menu_user.svg");
}

// A different file from the one behind userGroup(), so the menu picture can change on its own.
SvgGenImage x16x16_korvel::mainMenuUserGroup() const {
    return SvgGenImage("assets/korvel/x16x16/main_menu_user_group.svg");
}

SvgGenImage x16x16_korvel::menuSecondary() const {
    return SvgGenImage("assets/korvel/x16x16/menu_secondary.svg");
}

SvgGenImage x16x16_korvel::message() const {
    return SvgGenImage("assets/korvel/x16x16/message.svg");
}

SvgGenImage x16x16_korvel::messageAttention() const {
    return SvgGenImage("assets/korvel/x16x16/message_attention.svg");
}

SvgGenImage x16x16_korvel::messageInfo() const {
    return SvgGenImage("assets/korvel/x16x16/message_info.svg");
}

// Has its own file and is not messageInfo() drawn with a tint. Passing a colour when drawing would
// still tint either of them.
SvgGenImage x16x16_korvel::messageInfoBlack() const {
    return SvgGenImage("assets/korvel/x16x16/message_info_black.svg");
}

SvgGenImage x16x16_korvel::messageQuestion() const {
    return SvgGenImage("assets/korvel/x16x16/message_question.svg");
}

// This set has no microOn(); the 24x24 set has both states.
SvgGenImage x16x16_korvel::microOff() const {
    return SvgGenImage("assets/korvel/x16x16/micro_off.svg");
}

SvgGenImage x16x16_korvel::numberHome() const {
    return SvgGenImage("assets/korvel/x16x16/number_home.svg");
}

SvgGenImage x16x16_korvel::numberMobile() const {
    return SvgGenImage("assets/korvel/x16x16/number_mobile.svg");
}

SvgGenImage x16x16_korvel::numberOffice() const {
    return SvgGenImage("assets/korvel/x16x16/number_office.svg");
}

SvgGenImage x16x16_korvel::numberPin() const {
    return SvgGenImage("assets/korvel/x16x16/number_pin.svg");
}

SvgGenImage x16x16_korvel::numberUnknown() const {
    return SvgGenImage("assets/korvel/x16x16/number_unknown.svg");
}

SvgGenImage x16x16_korvel::operatorHeadphones() const {
    return SvgGenImage("assets/korvel/x16x16/operator_headphones.svg");
}

SvgGenImage x16x16_korvel::pause() const {
    return SvgGenImage("assets/korvel/x16x16/pause.svg");
}

SvgGenImage x16x16_korvel::play() const {
    return SvgGenImage("assets/korvel/x16x16/play.svg");
}

// The single leading letter counts as a word of its own, which gives r_ready.svg. In ASCII "_"
// comes before "e", so this file sorts ahead of reload.svg.
SvgGenImage x16x16_korvel::rReady() const {
    return SvgGenImage("assets/korvel/x16x16/r_ready.svg");
}

SvgGenImage x16x16_korvel::reload() const {
    return SvgGenImage("assets/korvel/x16x16/reload.svg");
}

SvgGenImage x16x16_korvel::search() const {
    return SvgGenImage("assets/korvel/x16x16/search.svg");
}

SvgGenImage x16x16_korvel::sort() const {
    return SvgGenImage("assets/korvel/x16x16/sort.svg");
}

// The accessors starting with statusOp share the file prefix status_op_. There is no lookup from a
// status value to a picture here, so a caller has to choose the accessor itself.
SvgGenImage x16x16_korvel::statusOpAftercall() const {
    return SvgGenImage("assets/korvel/x16x16/status_op_aftercall.svg");
}

SvgGenImage x16x16_korvel::statusOpAlerting() const {
    return SvgGenImage("assets/korvel/x16x16/status_op_alerting.svg");
}

SvgGenImage x16x16_korvel::statusOpAway() const {
    return SvgGenImage("assets/korvel/x16x16/status_op_away.svg");
}

SvgGenImage x16x16_korvel::statusOpBreak() const {
    return SvgGenImage("assets/korvel/x16x16/status_op_break.svg");
}

SvgGenImage x16x16_korvel::statusOpConnected() const {
    return SvgGenImage("assets/korvel/x16x16/status_op_connected.svg");
}

SvgGenImage x16x16_korvel::statusOpTalking() const {
    return SvgGenImage("assets/korvel/x16x16/status_op_talking.svg");
}

// Only the downward tick exists at this size; the 8x8 set has all four directions.
SvgGenImage x16x16_korvel::tickDown() const {
    return SvgGenImage("assets/korvel/x16x16/tick_down.svg");
}

SvgGenImage x16x16_korvel::userGroup() const {
    return SvgGenImage("assets/korvel/x16x16/user_group.svg");
}

SvgGenImage x16x16_korvel::userMono() const {
    return SvgGenImage("assets/korvel/x16x16/user_mono.svg");
}

SvgGenImage x16x16_korvel::voiceMenu() const {
    return SvgGenImage("assets/korvel/x16x16/voice_menu.svg");
}

// Builds a new vector on each call and returns it by value, so a caller may sort or filter it
// freely. A caller that needs the list often does better to keep it. The handles in it stay valid
// after this set object is gone, since they point at literals.
std::vector<SvgGenImage> x16x16_korvel::values() const {
    // The order is kept by hand and must follow the file names, not the accessor names: rReady()
    // stands before reload() because of "r_ready". A picture left out here still works through its
    // accessor but is absent from the list, and nothing reports it. The calls to clock(), exit()
    // and pause() reach the members, because class scope is searched before the global one.
    return {
        addressbook(),
        asterisk(),
        audio(),
        callConference(),
        callHangup(),
        callPause(),
        callRecording(),
        callTransfer(),
        campaign(),
        clock(),
        cross(),
        dial(),
        exit(),
        eyeClosed(),
        eyeOpened(),
        folderChoose(),
        headphonesMicro(),
        historyIncoming(),
        historyIncomingGroup(),
        historyOutgoing(),
        lattice(),
        mainMenuAddressBook(),
        mainMenuCallHistory(),
        mainMenuHelp(),
        mainMenuNumbers(),
        mainMenuServices(),
        mainMenuSettings(),
        mainMenuUser(),
        mainMenuUserGroup(),
        menuSecondary(),
        message(),
        messageAttention(),
        messageInfo(),
        messageInfoBlack(),
        messageQuestion(),
        microOff(),
        numberHome(),
        numberMobile(),
        numberOffice(),
        numberPin(),
        numberUnknown(),
        operatorHeadphones(),
        pause(),
        play(),
        rReady(),
        reload(),
        search(),
        sort(),
        statusOpAftercall(),
        statusOpAlerting(),
        statusOpAway(),
        statusOpBreak(),
        statusOpConnected(),
        statusOpTalking(),
        tickDown(),
        userGroup(),
        userMono(),
        voiceMenu(),
    };
}

} // namespace talvano::icons
