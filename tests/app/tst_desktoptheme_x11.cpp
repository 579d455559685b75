// The real program on a desktop whose dark colour scheme Qt follows (KDE's kdeglobals, read by
// Qt itself when XDG_CURRENT_DESKTOP is KDE): the walkthrough pane, the player's lists and the
// message boxes keep the program's own light look, dark text on white, read off the screen.

#include "Waits.h"
#include "X11Session.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

constexpr QSize kGuideSize(570, 378);
constexpr QSize kPlayerSize(501, 398);
// The pane without its scroll bar and edge.
constexpr QRect kPaneText(300, 116, 186, 169);
constexpr QPoint kMinimiseHotspot(532, 16);
constexpr QPoint kPlayerHotspotInGuide(124, 308);
constexpr QRect kFileListInside(228, 204, 145, 178);
constexpr QRect kDirListInside(60, 228, 137, 152);

const char kProbeArgument[] = "--print-text-colour";

struct Tones {
    int light = 0; // near white: the ground
    int dark = 0;  // dark enough to read on it: the text
    int total = 0;
    // Mostly light ground, with at least `darkPixels` of text on it.
    bool darkOnWhite(int darkPixels) const { return light > total / 2 && dark > darkPixels; }
};

Tones tonesOf(const QImage &image)
{
    Tones tones;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int lightness = QColor(image.pixel(x, y)).lightness();
            tones.light += lightness >= 225;
            tones.dark += lightness <= 100;
            ++tones.total;
        }
    return tones;
}

QByteArray describe(const Tones &t)
{
    return QByteArray::number(t.light) + " light and " + QByteArray::number(t.dark) + " dark of "
           + QByteArray::number(t.total) + " pixels";
}

} // namespace

class TestDesktopThemeX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        const QDir home(m_home.path());
        QVERIFY(home.mkpath(QStringLiteral("config")) && home.mkpath(QStringLiteral("runtime")));
        // A dark scheme as the desktop's settings write it.
        QVERIFY(QFile::copy(QStringLiteral(WUXIA_DARK_SCHEME), home.filePath(QStringLiteral("config/kdeglobals"))));
        // Something for the player's lists to show.
        QVERIFY(home.mkpath(QStringLiteral("江湖曲")));
        QFile track(home.filePath(QStringLiteral("墨剑出鞘.mp3")));
        QVERIFY(track.open(QIODevice::WriteOnly));
        track.close();
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_dark.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
        m_dark.insert(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5"));
        m_dark.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        m_dark.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));

        m_x = std::make_unique<X11Session>(true);
        QVERIFY2(m_x->isRunning(), "Xvfb did not start");
        QVERIFY(m_x->hasWindowManager());
    }

    void cleanupTestCase()
    {
        X11Session::stopProcess(m_program);
        m_x.reset();
    }

    // The desktop really is dark for a Qt program that takes its colours from it.
    void theDesktopDarkensAPlainQtProgram()
    {
        QProcess probe;
        QProcessEnvironment env = m_x->environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(m_dark);
        probe.setProcessEnvironment(env);
        probe.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kProbeArgument)});
        QVERIFY(probe.waitForFinished(30000));
        QCOMPARE(probe.readAllStandardOutput().trimmed(), QByteArray("#fcfcfc"));
    }

    void theWalkthroughIsDarkOnWhite()
    {
        QVERIFY(m_x->startProgram(m_program, QString::fromUtf8(WUXIA_PROGRAM), m_home.path(), m_dark));
        m_guide = m_x->findWindow(QStringLiteral("^Form1$"), kGuideSize, 30000, {}, &m_program);
        QVERIFY2(!m_guide.isEmpty(), "the guide window did not appear");
        Tones pane;
        waits::until([&] {
            pane = tonesOf(m_x->screen().copy(kPaneText.translated(m_x->geometry(m_guide).topLeft())));
            return pane.darkOnWhite(400);
        });
        QVERIFY2(pane.darkOnWhite(400), describe(pane));
    }

    void aMessageBoxIsLight()
    {
        QVERIFY(!m_guide.isEmpty());
        m_x->clickAt(m_x->geometry(m_guide).topLeft() + kMinimiseHotspot);
        QString box;
        waits::until([&] {
            box = QString::fromUtf8(m_x->run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^注意$"})).trimmed();
            return !box.isEmpty();
        });
        QVERIFY2(!box.isEmpty(), "the warning did not appear");
        Tones tones;
        waits::until([&] {
            tones = tonesOf(m_x->screen().copy(m_x->geometry(box)));
            return tones.darkOnWhite(40);
        });
        // The box has the focus: Enter closes it.
        m_x->run(QStringLiteral("xdotool"), {"key", "Return"});
        QVERIFY(waits::until([&] { return !m_x->isViewable(box); }));
        QVERIFY2(tones.darkOnWhite(40), describe(tones));
    }

    void thePlayersListsAreDarkOnWhite()
    {
        QVERIFY(!m_guide.isEmpty());
        QThread::msleep(300);
        m_x->clickAt(m_x->geometry(m_guide).topLeft() + kPlayerHotspotInGuide);
        const QString player = m_x->findWindow(QStringLiteral("^MP3 音乐播放器$"), kPlayerSize, 15000);
        QVERIFY2(!player.isEmpty(), "the player did not appear");
        for (const QRect &list : {kFileListInside, kDirListInside}) {
            Tones tones;
            waits::until([&] {
                tones = tonesOf(m_x->screen().copy(list.translated(m_x->geometry(player).topLeft())));
                return tones.darkOnWhite(30);
            });
            QVERIFY2(tones.darkOnWhite(30), describe(tones));
        }
    }

private:
    QTemporaryDir m_home;
    QProcessEnvironment m_dark;
    std::unique_ptr<X11Session> m_x;
    QProcess m_program;
    QString m_guide;
};

int main(int argc, char **argv)
{
    // The probe: a plain Qt program that prints the text colour the desktop gives it.
    if (argc > 1 && qstrcmp(argv[1], kProbeArgument) == 0) {
        QApplication application(argc, argv);
        std::printf("%s\n", qPrintable(QApplication::palette().color(QPalette::Text).name()));
        return 0;
    }
    QCoreApplication application(argc, argv);
    TestDesktopThemeX11 test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktoptheme_x11.moc"
