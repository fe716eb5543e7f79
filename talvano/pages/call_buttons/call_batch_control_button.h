#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "parlokit/models/call_state.h"
#include "platform/state/state.h"
#include "platform/state/view_watch.h"
#include "talvano/icons/svg_gen_image.h"
#include "talvano/state/call_details.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace talvano {

class WidgetScreenContext;

enum class CallBatchControlButtonType { answerAudio, answerVideo, hangup, makeCallAudio, makeCallVideo };

// A large round call button that finds its own target: the call buttons call their
// details or the dial number, hang-up its call or the earliest active call, the answer
// buttons their call or the earliest active call while it rings in.
class CallBatchControlButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int pictureSize = 64;

    CallBatchControlButton(platform::ProviderContainer& container, CallBatchControlButtonType type,
                           std::optional<CallDetails> details = std::nullopt,
                           std::optional<QString> callId = std::nullopt, QWidget* parent = nullptr);
    ~CallBatchControlButton() override;

    CallBatchControlButtonType type() const { return _type; }
    bool isDisabled() const { return _disabled; }
    // The call the hang-up and answer types act on now, if any.
    std::optional<QString> targetCallId() const { return _target; }
    // What a tap does (also when disabled nothing happens).
    void press();

    QSize sizeHint() const override { return {pictureSize, pictureSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setDisabled(bool disabled);
    void onActiveCalls(const QStringList& active);
    void bindCall(const std::optional<QString>& id);

    platform::ProviderContainer& _container;
    CallBatchControlButtonType _type;
    std::optional<CallDetails> _details;
    std::optional<QString> _callId;
    SvgGenImage _picture;
    std::optional<QString> _target;
    bool _disabled = true;
    std::unique_ptr<WidgetScreenContext> _screen;
    platform::ViewWatch _watch{this, _container};
    platform::ViewWatch _callWatch{this, _container};
};

// The dial pane's 60 px row: call with audio, call with video, hang up.
class BatchControlButtonsMainRow : public QWidget {
    Q_OBJECT
public:
    explicit BatchControlButtonsMainRow(platform::ProviderContainer& container, QWidget* parent = nullptr);

    CallBatchControlButton* button(CallBatchControlButtonType type) const;
};

} // namespace talvano
