// The empty window with one label and one text field in the application's typeface: what any
// window showing text pays on top of the empty one (the font configuration, the font list and
// one font), the floor of a sign-in page.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("Inter"));
    QApplication::setFont(font);
    QWidget window;
    window.setWindowTitle(QStringLiteral("text window"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Sign in"), &window));
    layout->addWidget(new QLineEdit(&window));
    layout->addStretch();
    window.resize(360, 550);
    window.show();
    return QApplication::exec();
}
