#pragma once

#include <QWidget>

class QVariantAnimation;

namespace parlokit {

// A turning arc; stands still when TALVANO_INSTANT_ANIMATIONS=1 and turns only while shown.
class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    explicit ProgressSpinner(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* _turn = nullptr;
    qreal _angle = 0;
};

// Whether the views' animations jump to their end (tests, screenshots).
bool instantVideoAnimations();

} // namespace parlokit
