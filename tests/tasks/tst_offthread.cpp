// Work done off the receiver's thread: the result comes back on the receiver's thread, runs on
// the pool it is given, and is dropped when the receiver has gone.

#include "tasks/OffThread.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <future>
#include <optional>

class TestOffThread : public QObject
{
    Q_OBJECT

private slots:
    void resultComesBackOnTheReceiversThread_data()
    {
        QTest::addColumn<bool>("onPool");
        QTest::newRow("a thread of its own") << false;
        QTest::newRow("a pool's thread") << true;
    }
    void resultComesBackOnTheReceiversThread()
    {
        QFETCH(bool, onPool);
        QThreadPool pool;
        QObject receiver;
        std::atomic<QThread *> workedOn{nullptr};
        std::optional<QString> result;
        QThread *answeredOn = nullptr;
        tasks::runOffThread<QString>(
                [&] {
                    workedOn = QThread::currentThread();
                    return QStringLiteral("江湖");
                },
                &receiver,
                [&](const QString &value) {
                    answeredOn = QThread::currentThread();
                    result = value;
                },
                onPool ? &pool : nullptr);
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, QStringLiteral("江湖"));
        QCOMPARE(answeredOn, receiver.thread());
        QVERIFY(workedOn.load() != receiver.thread());
        if (onPool)
            QVERIFY(pool.waitForDone(0)); // it ran there, and is done
    }

    // A receiver gone before the work ends hears nothing, and going did not wait for it.
    void aGoneReceiverHearsNothing()
    {
        QThreadPool pool;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        bool answered = false;
        {
            QObject receiver;
            tasks::runOffThread<int>(
                    [released] {
                        released.wait();
                        return 1;
                    },
                    &receiver, [&](const int &) { answered = true; }, &pool);
        } // gone while the work still waits
        release.set_value();
        QVERIFY(pool.waitForDone(10000));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(!answered);
    }
};

QTEST_GUILESS_MAIN(TestOffThread)
#include "tst_offthread.moc"
