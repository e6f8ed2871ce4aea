#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZantriViewer"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("ZantriViewer"));
    window.resize(1188, 720);
    window.setMinimumSize(1188, 720);
    window.show();
    return app.exec();
}
