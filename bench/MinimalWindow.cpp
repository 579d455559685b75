// The reference for start-up time and memory: the least a Qt Widgets program does to put one
// window on the screen. It stays until it is ended (SIGTERM), like the program it is set
// against.

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.resize(151, 103);
    window.show();
    return application.exec();
}
