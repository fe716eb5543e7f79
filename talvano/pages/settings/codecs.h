#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "platform/state/view_watch.h"
#include "talvano/state/codec_list_entry.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace talvano {

class DraggableCodecs;

// One row of the codec list: the checkbox that enables the codec, its name and the drag
// handle; `dragged` marks the raised copy that follows the pointer.
class DraggableCodec : public QWidget {
public:
    DraggableCodec(platform::ProviderContainer& container, CodecListEntry codec, bool dragged, int index,
                   DraggableCodecs* list, QWidget* parent = nullptr);

    const CodecListEntry& codec() const { return _codec; }
    int index() const { return _index; }
    QCheckBox* checkBox() const { return _check; }
    QLabel* handle() const { return _handle; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CodecListEntry _codec;
    int _index;
    DraggableCodecs* _list;
    QCheckBox* _check;
    QLabel* _handle;
};

// The codec list in its stored order, reordered by dragging a row's handle; below it the
// warning while no codec is enabled. Redrawn on every change of the list.
class DraggableCodecs : public QWidget {
public:
    DraggableCodecs(platform::ProviderContainer& container, QWidget* parent = nullptr);

    const std::vector<DraggableCodec*>& rows() const { return _rows; }
    QLabel* warning() const { return _warning; }
    // The raised copy while a row is dragged.
    DraggableCodec* draggedCopy() const { return _copy; }

    // Drag steps from a row's handle, in this widget's coordinates.
    void startDrag(int index, QPoint at);
    void dragTo(QPoint at);
    void drop(QPoint at);

private:
    void rebuild(const std::vector<CodecListEntry>& list);
    // The list's new index for a drop at `y`: the count of rows whose middle lies above it.
    int dropIndex(int y) const;

    platform::ProviderContainer& _container;
    QVBoxLayout* _rowsLayout;
    std::vector<DraggableCodec*> _rows;
    QLabel* _warning;
    QPointer<DraggableCodec> _copy;
    int _draggedIndex = -1;
    int _grabOffset = 0;
    platform::ViewWatch _watch;
};

// "/settings/codecs": the list and the reset to the default list.
class Codecs : public QWidget {
public:
    explicit Codecs(platform::ProviderContainer& container, QWidget* parent = nullptr);

    DraggableCodecs* list() const { return _list; }
    QPushButton* defaultButton() const { return _default; }

private:
    DraggableCodecs* _list;
    QPushButton* _default;
};

} // namespace talvano
