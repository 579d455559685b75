// The real program under a window manager, asked to close each of its windows the ways a
// desktop asks (a task bar's _NET_CLOSE_WINDOW, Alt+F4): the intro ignores the request during
// its sweep and the guide window follows as always; the player goes back to the guide; the
// guide ends the program.

#include "ProgramWindows.h"
#include "Waits.h"
#include "X11Session.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

using namespace programwindows;

class TestCloseRequestsX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_x = std::make_unique<X11Session>(true);
        QVERIFY2(m_x->isRunning(), "Xvfb did not start");
        QVERIFY(m_x->hasWindowManager());
        QVERIFY(m_x->startProgram(m_program, QString::fromUtf8(WUXIA_PROGRAM), m_home.path()));
    }

    void cleanupTestCase()
    {
        X11Session::stopProcess(m_program);
        m_x.reset();
    }

    void introIgnoresCloseRequestsDuringItsSweep()
    {
        const QString intro = m_x->findWindow(kGuideTitle, kIntroSize, 30000, {}, &m_program);
        QVERIFY2(!intro.isEmpty(), "the intro did not appear");
        // Ask again and again while the rays sweep, until the intro hands over.
        int askedWhileShown = 0;
        QElapsedTimer clock;
        clock.start();
        while (m_x->isViewable(intro) && clock.elapsed() < 30000) {
            QVERIFY(m_x->requestClose(intro));
            ++askedWhileShown;
            QThread::msleep(20);
        }
        QVERIFY(askedWhileShown > 0);
        m_guide = m_x->findWindow(kGuideTitle, kGuideSize, 30000, {}, &m_program);
        QVERIFY2(!m_guide.isEmpty(), "the guide window did not follow the intro");
        QCOMPARE(m_program.state(), QProcess::Running);
    }

    void playerGoesBackToTheGuide()
    {
        QVERIFY(!m_guide.isEmpty());
        m_x->clickAt(m_x->geometry(m_guide).topLeft() + kPlayerHotspotInGuide);
        const QString player = m_x->findWindow(kPlayerTitle, kPlayerSize, 15000, {}, &m_program);
        QVERIFY2(!player.isEmpty(), "the player window did not appear");
        QVERIFY(m_x->requestClose(player));
        QVERIFY(waits::until([&] { return !m_x->isViewable(player); }));
        QCOMPARE(m_program.state(), QProcess::Running);
        QVERIFY(m_x->isViewable(m_guide));
    }

    void guideEndsTheProgramOnAltF4()
    {
        QVERIFY(!m_guide.isEmpty());
        m_x->run(QStringLiteral("xdotool"), {"windowactivate", "--sync", m_guide});
        m_x->run(QStringLiteral("xdotool"), {"key", "alt+F4"});
        QVERIFY2(m_program.waitForFinished(15000), "Alt+F4 did not end the program");
        QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_program.exitCode(), 0);
    }

private:
    QTemporaryDir m_home;
    std::unique_ptr<X11Session> m_x;
    QProcess m_program;
    QString m_guide;
};

QTEST_GUILESS_MAIN(TestCloseRequestsX11)
#include "tst_closerequests_x11.moc"
