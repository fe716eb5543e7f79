// An empty Widgets window of the main window's size and title kind: the floor that the
// application's start-up is compared with.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("empty window"));
    window.resize(360, 550);
    window.show();
    return QApplication::exec();
}
