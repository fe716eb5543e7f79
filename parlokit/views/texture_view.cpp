/*
 * Shows one engine renderer as a video surface, or a spinner while there is nothing to draw. The
 * engine's renderer list drives check, which starts watching the renderer's state and asks for it
 * to be shown; each state then reaches showState, which creates, keeps or drops the surface.
 * Layout and labels are derived from the last state and the widget's size, so they are redone on a
 * new state and on a resize. Destroying the view sends an unregister call for a renderer that is
 * still listed.
 */
#include "parlokit/views/texture_view.h"

#include "parlokit/bindings/binding_trace.h"
#include "parlokit/providers/parlokit_channel.h"
#include "parlokit/providers/video_providers.h"
#include "parlokit/views/progress_spinner.h"
#include "parlokit/views/video_geometry.h"
#include "parlokit/views/video_surface.h"

#include "platform/async/spawn.h"

#include <QLabel>

namespace parlokit {

namespace {

// Null when there is no plug-in registrar, so the caller has to pass on a possibly empty pointer.
std::shared_ptr<platform::TextureRegistry> texturesOf(platform::ProviderContainer& container) {
    const platform::PluginRegistrar* registrar = container.read(pluginRegistrarProvider);
    return registrar ? registrar->textures() : nullptr;
}

// The answer may come after the window and its log are gone, so its outcome is not logged.
QCoro::Task<void> unregisterQuietly(platform::MethodChannel channel, QString rendererId) {
    try {
        // The channel and the id are by-value parameters, so the coroutine owns them and can
        // finish after the view is gone.
        auto calling = rendererUnregisterTexture(std::move(channel), std::move(rendererId));
        co_await std::move(calling);
    } catch (...) {
    }
}

} // namespace

TextureView::TextureView(platform::ProviderContainer& container, QString rendererId, QString selfLabel,
                         bool fill, QList<ConferenceParticipant> participants, QWidget* parent)
    : QWidget(parent), _container(container), _watch(this, container), _rendererId(std::move(rendererId)),
      _selfLabel(std::move(selfLabel)), _fill(fill), _participants(std::move(participants)),
      _spinner(new ProgressSpinner(this)) {
    // The listener fires during this call and can lead to showState, which needs the spinner and
    // the other members in place.
    watchRenderers();
}

TextureView::~TextureView() {
    if (_present) {
        // Not waited for, and the renderer's state stays as it is.
        try {
            // Getting the channel may throw, and an exception leaving a destructor would end the
            // program, hence the catch below.
            auto unregistering =
                unregisterQuietly(parlokitChannel(_container.read(pluginRegistrarProvider)), *_present);
            (void)unregistering; // ends on its own
        } catch (...) {
            platform::logFailure(_container.logger(), QStringLiteral("RendererUnregisterTexture"),
                                 std::current_exception());
        }
    }
}

void TextureView::watchRenderers() {
    // Checked on every change of the list; the view is not rebuilt on it.
    // Without the video state (no engine) the view stays on its spinner.
    platform::guarded(_container.logger(), QStringLiteral("TextureView"), [this] {
        _renderers = _container.listen(
            appVideoStateProvider, [](const AppVideoState& s) { return s.renderers; },
            [this](const QStringList&, const QStringList& renderers) { check(renderers); },
            {.fireImmediately = true});
    });
}

// The order matters: the old state is forgotten and both subscriptions are ended before showState,
// which then finds no shown renderer, drops the surface and brings back the spinner. Only then
// does watchRenderers check the list for the new id.
void TextureView::setRendererId(const QString& rendererId) {
    if (rendererId == _rendererId) {
        return;
    }
    _rendererId = rendererId;
    _shown.reset();
    _present.reset();
    _showRequested = false;
    _watch.clear();
    _renderers.cancel();
    showState(RendererState::hidden());
    watchRenderers();
}

// Only the labels depend on the participants, so the surface and the renderer's subscription are
// left alone.
void TextureView::setParticipants(QList<ConferenceParticipant> participants) {
    if (participants == _participants) {
        return;
    }
    _participants = std::move(participants);
    rebuildLabels();
}

// _present follows the list, while _shown stays set once the renderer has been seen, until
// setRendererId resets it. If the renderer appears, leaves and appears again, its state is watched
// once but showing is requested twice, because leaving clears _showRequested.
void TextureView::check(const QStringList& renderers) {
    bindingTrace(QStringLiteral("TextureView dbgr check for renderer ") + _rendererId);
    _present = renderers.contains(_rendererId) ? std::optional<QString>(_rendererId) : std::nullopt;
    if (!_shown && _present) {
        _shown = _present;
        _watch.watch(rendererControllerProvider(*_shown), [this](const RendererState& s) { showState(s); });
    }
    // _shown can be dereferenced here: the block above has set it whenever _present is set. The
    // flag keeps other changes of the list from requesting again.
    if (_present && !_showRequested) {
        _showRequested = true;
        platform::spawn(_container.notifier(rendererControllerProvider, *_shown).startShowing(),
                        _container.logger(), QStringLiteral("startShowing"));
    }
    if (!_present && _showRequested) {
        _showRequested = false;
    }
}

bool TextureView::showsSpinner() const {
    // isHidden reports the spinner's own flag; isVisible would also be false whenever a parent is
    // not on screen.
    return !_spinner->isHidden();
}

void TextureView::showState(const RendererState& state) {
    _state = state;
    const RendererState::Showing* showing = _shown ? state.showingValue() : nullptr;
    // A renderer without a size has nothing to show yet.
    const bool drawable = showing && (_fill || (showing->w > 0 && showing->h > 0));
    // A surface is tied to one texture id, so a new id needs a new surface. Deleting it nulls the
    // guarded pointer, which lets the next block create the replacement.
    if (!drawable || (_surface && _surface->textureId() != showing->textureId)) {
        delete _surface.data();
    }
    if (drawable && !_surface) {
        _surface = new VideoSurface(texturesOf(_container), showing->textureId, this);
        // The surface is created after the spinner, so without this it would cover it; it also
        // needs an explicit show when the view is already visible.
        _surface->lower();
        _surface->show();
    }
    _spinner->setVisible(!drawable);
    // Needed even if the surface was kept, since the video's size may change under the same
    // texture id. The labels come after the surface because they are made only when one exists.
    layoutContent();
    rebuildLabels();
}

void TextureView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutContent();
    rebuildLabels();
}

void TextureView::layoutContent() {
    const QSize spin = _spinner->sizeHint();
    // In a 640 x 480 view the 36 x 36 spinner goes to (302, 222).
    _spinner->setGeometry((width() - spin.width()) / 2, (height() - spin.height()) / 2, spin.width(),
                          spin.height());
    if (_surface) {
        _surface->setGeometry(rect());
        const RendererState::Showing* showing = _state.showingValue();
        const auto box = showing ? videoBox(size(), showing->w, showing->h, _fill) : std::nullopt;
        // Without a box the surface gets an empty rectangle.
        _surface->setVideoRect(box ? box->rect : QRectF());
    }
}

// Participant tiles are given in the video's own pixels, so each is scaled by K and moved by the
// box's corner. A 640 x 480 video in a 1280 x 720 view has K 1.5 and starts at x 160; a 320 x 240
// tile at (320, 0) gets its label at (640, 0), sized 480 x 360.
void TextureView::rebuildLabels() {
    // The list holds plain pointers, so it must be emptied along with the labels, also when the
    // method returns early.
    qDeleteAll(_labels);
    _labels.clear();
    const RendererState::Showing* showing = _state.showingValue();
    if (!_surface || !showing || _participants.isEmpty()) {
        return;
    }
    const auto box = videoBox(size(), showing->w, showing->h, _fill);
    if (!box) {
        return;
    }
    const double k = box->scale;
    for (const ConferenceParticipant& participant : _participants) {
        const QString text = participantLabel(participant.uri, _selfLabel);
        const double left = participant.x * k;
        const double top = participant.y * k;
        const double w = participant.w * k;
        const double h = participant.h * k;
        bindingTrace(
            QStringLiteral("confdbgr -> rendering renderer original %1x%2 (computed %3x%4) participant ")
                .arg(showing->w)
                .arg(showing->h)
                .arg(static_cast<int>(box->rect.width()))
                .arg(static_cast<int>(box->rect.height())) +
            text +
            QStringLiteral(" original %1x%2, x %3 y %4 to %5x%6, x %7 y %8. K is %9!!!")
                .arg(participant.w)
                .arg(participant.h)
                .arg(participant.x)
                .arg(participant.y)
                .arg(w)
                .arg(h)
                .arg(left)
                .arg(top)
                .arg(k));
        // A far end's address: never rich text.
        auto* label = new QLabel(text, this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        QFont font = label->font();
        font.setPixelSize(10);
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(palette);
        // Clicks on a name go through to the view below.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setGeometry(QRectF(box->rect.left() + left, box->rect.top() + top, w, h).toRect());
        label->show();
        _labels.append(label);
    }
}

} // namespace parlokit
