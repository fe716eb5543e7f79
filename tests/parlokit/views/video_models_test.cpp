// Records of the video state and the call-control buttons, and the call view's geometry.
#include "parlokit/models/conference_or_call_local_state.h"
#include "parlokit/models/renderer_state.h"
#include "parlokit/views/action_type.h"
#include "parlokit/views/video_geometry.h"

#include "host/plugins/parlokit/texture.h"

#include <gtest/gtest.h>

using namespace parlokit;

// A default-built state is the hidden one, and the text form prints all four numbers of a showing
// state. Equality takes the texture into account: two states that differ just in textureId, 4
// against 5, are unequal, so a texture change at the same size and rate still shows up as a new
// state.
TEST(RendererStateRecord, TextFormsAndEquality) {
    EXPECT_EQ(RendererState().toString(), QStringLiteral("RendererState.hidden()"));
    EXPECT_EQ(RendererState::loading().toString(), QStringLiteral("RendererState.loading()"));
    EXPECT_EQ(RendererState::showing(640, 480, 30, 7).toString(),
              QStringLiteral("RendererState.showing(w: 640, h: 480, fps: 30, textureId: 7)"));
    EXPECT_EQ(RendererState::showing(1, 2, 3, 4), RendererState::showing(1, 2, 3, 4));
    EXPECT_NE(RendererState::showing(1, 2, 3, 4), RendererState::showing(1, 2, 3, 5));
    EXPECT_NE(RendererState::hidden(), RendererState::loading());
}

// Two facts change form on the way from a call. Video is stored as muted, so isVideoSending false
// becomes videoMuted true, and the sharing mode shrinks to a flag that is true for local and false
// for remote. A call also gets grid as both its layout and its single available layout.
TEST(LocalStateOfButtons, BuiltFromACall) {
    Call call;
    call.callId = QStringLiteral("c1");
    call.callState = CallState::hold;
    call.isRecording = true;
    call.audioMuted = true;
    call.isVideoSending = false;
    call.audioPlaying = false;
    call.desktopSharing = CallDesktopSharingMode::local;
    const auto s = ConferenceOrCallLocalState::fromCall(call);
    EXPECT_TRUE(s.isRecording);
    EXPECT_TRUE(s.audioMuted);
    EXPECT_TRUE(s.videoMuted);
    EXPECT_FALSE(s.audioPlaying);
    EXPECT_TRUE(s.hold);
    EXPECT_FALSE(s.isConference);
    EXPECT_EQ(s.id, QStringLiteral("c1"));
    EXPECT_EQ(s.layout, ConferenceLayout::grid);
    EXPECT_EQ(s.availableLayouts, QList<ConferenceLayout>{ConferenceLayout::grid});
    EXPECT_TRUE(s.desktopSharing);

    // The same call is converted again with the three derived inputs flipped, to show that hold,
    // videoMuted and desktopSharing follow their sources and are not constants.
    call.callState = CallState::current;
    call.isVideoSending = true;
    call.desktopSharing = CallDesktopSharingMode::remote;
    const auto t = ConferenceOrCallLocalState::fromCall(call);
    EXPECT_FALSE(t.hold);
    EXPECT_FALSE(t.videoMuted);
    EXPECT_FALSE(t.desktopSharing);
}

// Here the muted flags are copied without inversion, unlike isVideoSending of a call, and the
// layouts come from the conference itself. The id is passed separately, and audioPlaying comes out
// true although the test sets no such value.
TEST(LocalStateOfButtons, BuiltFromAConference) {
    ConferenceState conf;
    conf.isRecording = true;
    conf.isLocalAudioMuted = true;
    conf.isLocalVideoMuted = false;
    conf.hold = true;
    conf.layout = ConferenceLayout::oneBig;
    conf.availableLayouts = {ConferenceLayout::oneBig, ConferenceLayout::oneBigWithSmall};
    conf.desktopSharing = true;
    const auto s = ConferenceOrCallLocalState::fromConference(QStringLiteral("conf-1"), conf);
    EXPECT_TRUE(s.isRecording);
    EXPECT_TRUE(s.audioMuted);
    EXPECT_FALSE(s.videoMuted);
    EXPECT_TRUE(s.audioPlaying);
    EXPECT_TRUE(s.hold);
    EXPECT_TRUE(s.isConference);
    EXPECT_EQ(s.id, QStringLiteral("conf-1"));
    EXPECT_EQ(s.layout, ConferenceLayout::oneBig);
    EXPECT_EQ(s.availableLayouts, conf.availableLayouts);
    EXPECT_TRUE(s.desktopSharing);
}

// Two buttons work against the sense of their field: soundMute is lit when audioPlaying is false,
// and videoOn when videoMuted is false. That is why the "on" state sets both of these fields to
// false while the other flags are true.
TEST(ActionButtons, ActivatedFlagPerAction) {
    ConferenceOrCallLocalState on;
    on.audioMuted = true;
    on.audioPlaying = false;
    on.videoMuted = false;
    on.hold = true;
    on.isRecording = true;
    on.desktopSharing = true;
    // The values are positional, so they depend on the field order of the record. The two true
    // entries have to land on videoMuted and audioPlaying, the resting values of the inverted
    // buttons; moving a field would light the wrong ones.
    const ConferenceOrCallLocalState off{false, false, true, true, false, false, {}, ConferenceLayout::grid,
                                         {},    false};
    struct Case {
        ActionType type;
        bool whenOn;
    };
    // The last three actions stay unlit even with all the flags on, since they start something and
    // have no state of their own to show.
    const Case cases[] = {
        {ActionType::microMute, true}, {ActionType::soundMute, true}, {ActionType::videoOn, true},
        {ActionType::hold, true},      {ActionType::rec, true},       {ActionType::desktop, true},
        {ActionType::transfer, false}, {ActionType::dtmf, false},     {ActionType::layout, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(isActivated(c.type, on), c.whenOn) << toString(c.type).toStdString();
        EXPECT_FALSE(isActivated(c.type, off)) << toString(c.type).toStdString();
    }
}

// The list order is part of the expectation, since QList compares element by element. Transfer
// appears for a plain call and in neither conference row, while layout, placed between desktop and
// hold, needs a conference that is also hosted.
TEST(ActionButtons, OrderForACallAndForConferences) {
    using A = ActionType;
    struct Case {
        bool conference;
        bool hosted;
        QList<A> expected;
    };
    const Case cases[] = {
        {false,
         false,
         {A::microMute, A::soundMute, A::videoOn, A::desktop, A::hold, A::rec, A::transfer, A::dtmf}},
        {true,
         true,
         {A::microMute, A::soundMute, A::videoOn, A::desktop, A::layout, A::hold, A::rec, A::dtmf}},
        {true, false, {A::microMute, A::soundMute, A::videoOn, A::desktop, A::hold, A::rec, A::dtmf}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(callControllerActions(c.conference, c.hosted), c.expected) << c.conference << c.hosted;
    }
    EXPECT_EQ(toString(A::videoOn), QStringLiteral("ActionType.videoOn"));
}

// The expected numbers fit a seventh of the window height, held within 70 to 110 for the header
// and 80 to 130 for the controls. A window of 420 gives 60, raised to 70 and 80; 840 gives 120,
// which cuts the header to 110 but leaves the controls at 120; 1400 gives 200, so both reach their
// upper bound.
TEST(CallViewGeometry, BandHeightsFollowTheWindowWithinTheirBounds) {
    struct Case {
        int window, header, controls;
    };
    const Case cases[] = {{700, 100, 100}, {1400, 110, 130}, {420, 70, 80}, {560, 80, 80}, {840, 110, 120}};
    for (const Case& c : cases) {
        EXPECT_EQ(headerBandHeight(c.window), c.header) << c.window;
        EXPECT_EQ(controlsBandHeight(c.window), c.controls) << c.window;
    }
}

// Without fill, the tighter side sets the scale and the box is centred along the other. For
// 640x480 in 400x100 the height decides: 100/480 gives a width of about 133.3, starting at x of
// about 133.3. In 200x300 the width decides, giving a height of 150 from y = 75. With fill the box
// is the whole area and the scale is 1. A zero on either side, of the video or of the area, gives
// no box.
TEST(CallViewGeometry, VideoBoxKeepsTheAspectRatioAndRefusesEmptySizes) {
    struct Case {
        QSizeF available;
        int w, h;
        bool fill;
        bool some;
        QRectF rect;
        double scale;
    };
    const Case cases[] = {
        {{400, 300}, 640, 480, false, true, {0, 0, 400, 300}, 300.0 / 480},
        {{400, 100},
         640,
         480,
         false,
         true,
         {400.0 / 2 - 100 * 640.0 / 480 / 2, 0, 100 * 640.0 / 480, 100},
         100.0 / 480},
        {{200, 300}, 640, 480, false, true, {0, (300 - 150) / 2.0, 200, 150}, 150.0 / 480},
        {{200, 300}, 640, 480, true, true, {0, 0, 200, 300}, 1.0},
        {{200, 300}, 0, 0, false, false, {}, 0},
        {{200, 300}, 640, 0, false, false, {}, 0},
        {{0, 300}, 640, 480, false, false, {}, 0},
    };
    for (const Case& c : cases) {
        const auto box = videoBox(c.available, c.w, c.h, c.fill);
        ASSERT_EQ(box.has_value(), c.some) << c.w << "x" << c.h;
        if (box) {
            EXPECT_EQ(box->rect, c.rect) << c.w << "x" << c.h;
            EXPECT_DOUBLE_EQ(box->scale, c.scale);
        }
    }
}

TEST(CallViewGeometry, ParticipantLabels) {
    struct Case {
        const char* uri;
        const char* label;
    };
    const Case cases[] = {
        {"", "me"},
        {"\"Anna\" <sip:201@demo.example>", "201"},
        {"Anna <sip:201@x@demo.example>", "201@x"},
        {"sip:202@demo.example", "sip:202"},
        {"203", "203"},
        {"<b>bold</b>", "<b>bold</b>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(participantLabel(QString::fromUtf8(c.uri), QStringLiteral("me")),
                  QString::fromUtf8(c.label))
            << c.uri;
    }
}

// Both sides must lie in 1 to 8192, and the result is four bytes per pixel of width: 1280 gives
// 5120. The INT32_MAX row would overflow a 32-bit product, so the range has to be tested before
// multiplying.
TEST(TextureFrames, SizesAreCheckedBeforeAnyCopy) {
    struct Case {
        int32_t w, h;
        bool taken;
    };
    const Case cases[] = {{1280, 720, true},  {1, 1, true},
                          {0, 720, false},    {1280, 0, false},
                          {-4, 720, false},   {1280, -1, false},
                          {8192, 8192, true}, {8193, 2, false},
                          {2, 8193, false},   {INT32_MAX, INT32_MAX, false}};
    for (const Case& c : cases) {
        const auto stride = host::Texture::frameStride(c.w, c.h);
        EXPECT_EQ(stride.has_value(), c.taken) << c.w << "x" << c.h;
        if (stride) {
            EXPECT_EQ(*stride, static_cast<qsizetype>(c.w) * 4);
        }
    }
}
