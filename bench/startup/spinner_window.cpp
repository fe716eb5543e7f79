// The call screen of the details pane as it stands with no call: the waiting card with its
// spinner over the screen's gradient, in a window of the home screen's size. Its idle CPU is
// what one running spinner costs.
#include "talvano/components/waiting_card.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

namespace {

// The call screen's background.
class Backdrop : public QWidget {
public:
    Backdrop() {
        card = new talvano::WaitingCard(QStringLiteral("Waiting for another participants for joining"),
                                        QColor(0xFF0068B4), this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, QColor(0x0D, 0x47, 0xA1));
        gradient.setColorAt(1, QColor(0x42, 0xA5, 0xF5));
        painter.fillRect(rect(), gradient);
    }
    void resizeEvent(QResizeEvent*) override {
        // Placed as the call screen places it: half the width, centred.
        const int w = width() / 2;
        const int h = card->sizeHint().height();
        card->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    }

private:
    QWidget* card;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Backdrop window;
    window.setWindowTitle(QStringLiteral("spinner window"));
    window.resize(1225, 768);
    window.show();
    return QApplication::exec();
}
