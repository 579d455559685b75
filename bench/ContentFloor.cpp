// What showing the guide window's content costs on this stack, without the program: a plain
// Qt window of the guide's size with its skin picture as the background and the walkthrough
// text in a read-only text pane. run.py prints the guide window's memory against it, beside
// the bare bench-minimal reference, to show which part of the difference is the content.

#include "assets/AssetCatalog.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTextEdit>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const QImage skin = QImage::fromData(assets::bytes(assets::Asset::GuideSkin));
    QLabel window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setPixmap(QPixmap::fromImage(skin));
    window.setFixedSize(skin.size());
    QTextEdit text(&window);
    text.setReadOnly(true);
    text.setPlainText(assets::walkthroughText());
    text.setGeometry(skin.width() / 3, skin.height() / 5, skin.width() / 2, skin.height() * 3 / 5);
    window.show();
    return application.exec();
}
