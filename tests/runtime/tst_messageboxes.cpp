// The message box the program shows, the real dialog: a message that names a very long path
// (no spaces to wrap at) fits on the screen and shows all of its text, wrapped.

#include "runtime/MessageBoxes.h"
#include "TestApplication.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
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
        QVERIFY(showAndLook(prompt, [&](QWidget *box) {
            shown = box->frameGeometry();
            for (const QLabel *label : box->findChildren<QLabel *>())
                text += label->text();
            for (const QPlainTextEdit *pane : box->findChildren<QPlainTextEdit *>())
                text += pane->toPlainText();
        }));
        const QRect screen = QApplication::primaryScreen()->availableGeometry();
        QVERIFY2(screen.contains(shown),
                 qPrintable(QStringLiteral("box %1x%2 at %3,%4 on a %5x%6 screen")
                                .arg(shown.width()).arg(shown.height()).arg(shown.x()).arg(shown.y())
                                .arg(screen.width()).arg(screen.height())));
        QVERIFY2(text.contains(path), "the box does not hold the whole path");
    }

    // A short message shows whole, without a scroll bar.
    void aShortMessageHasNoScrollBar()
    {
        bool scrollBar = true;
        QString unseen;
        const QString prompt = QStringLiteral("无法播放“/home/用户/音乐/歌.mp3”：连接不上声音服务器。\n"
                                              "请确认系统的声音服务正在运行。\n然后再试一次。");
        QVERIFY(showAndLook(prompt, [&](QWidget *box) {
            QPlainTextEdit *pane = box->findChild<QPlainTextEdit *>();
            scrollBar = pane->verticalScrollBar()->isVisible();
            // The end of the last line lies within the pane.
            QTextCursor end(pane->document());
            end.movePosition(QTextCursor::End);
            if (pane->cursorRect(end).bottom() > pane->viewport()->height())
                unseen = QStringLiteral("the last line ends at %1 in a pane %2 high")
                                 .arg(pane->cursorRect(end).bottom()).arg(pane->viewport()->height());
        }));
        QVERIFY(!scrollBar);
        QVERIFY2(unseen.isEmpty(), qPrintable(unseen));
    }

private:
    // Shows the real dialog with the prompt, hands it to `look` once it is up, then closes it
    // as the user would; false when it never came up.
    static bool showAndLook(const QString &prompt, const std::function<void(QWidget *)> &look)
    {
        bool seen = false;
        std::function<void()> wait = [&] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box || !box->isVisible()) {
                QTimer::singleShot(20, wait);
                return;
            }
            seen = true;
            look(box);
            box->close();
        };
        QTimer::singleShot(0, wait);
        runtime::Application::current()->setMessageBoxes(nullptr); // the real dialog
        runtime::showMessage(prompt, runtime::MessageWarning, QStringLiteral("MP3 音乐播放器"), nullptr);
        return seen;
    }
};

WUXIA_TEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
