// The message box the program shows, the real dialog: a message that names a very long path
// (no spaces to wrap at) fits on the screen and shows all of its text, wrapped.

#include "runtime/MessageBoxes.h"
#include "TestApplication.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>

class TestMessageBoxes : public QObject
{
    Q_OBJECT

private slots:
    void aLongPathWrapsAndFitsTheScreen_data()
    {
        QTest::addColumn<QString>("part"); // repeated until the path is long enough
        QTest::addColumn<int>("length");
        // One name with nothing to wrap at, as a file name can be.
        QTest::newRow("1,000 characters in one name") << "Long_Name_0123456789" << 1000;
        QTest::newRow("6,000 characters in Chinese folders") << "/很长的文件夹名称" << 6000;
    }

    void aLongPathWrapsAndFitsTheScreen()
    {
        QFETCH(QString, part);
        QFETCH(int, length);
        QString path = QStringLiteral("/media/usb/");
        while (path.size() < length)
            path += part;
        const QString prompt = QStringLiteral("找不到文件“%1”。").arg(path);

        QRect shown;
        QString text;
        bool seen = false;
        // Looks at the box once it is up, then closes it as the user would.
        std::function<void()> look = [&] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box || !box->isVisible()) {
                QTimer::singleShot(20, look);
                return;
            }
            seen = true;
            shown = box->frameGeometry();
            for (const QLabel *label : box->findChildren<QLabel *>())
                text += label->text();
            for (const QPlainTextEdit *pane : box->findChildren<QPlainTextEdit *>())
                text += pane->toPlainText();
            box->close();
        };
        QTimer::singleShot(0, look);
        runtime::Application::current()->setMessageBoxes(nullptr); // the real dialog
        runtime::showMessage(prompt, runtime::MessageWarning, QStringLiteral("MP3 音乐播放器"), nullptr);

        QVERIFY(seen);
        const QRect screen = QApplication::primaryScreen()->availableGeometry();
        QVERIFY2(screen.contains(shown),
                 qPrintable(QStringLiteral("box %1x%2 at %3,%4 on a %5x%6 screen")
                                .arg(shown.width()).arg(shown.height()).arg(shown.x()).arg(shown.y())
                                .arg(screen.width()).arg(screen.height())));
        QVERIFY2(text.contains(path), "the box does not hold the whole path");
    }
};

WUXIA_TEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
