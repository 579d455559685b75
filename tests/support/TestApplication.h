#pragma once

// Test entry for tests that need the program's application object (handlers, message
// boxes, event pump) and a recorder in place of modal message boxes.

#include "runtime/Application.h"

#include <QList>
#include <QPointer>
#include <QTest>

#include <functional>

struct RecordedMessageBox {
    QString prompt;
    int style = 0;
    QString title;
    QPointer<QWidget> owner;
};

class MessageBoxRecorder : public runtime::MessageBoxes
{
public:
    void show(const QString &prompt, int style, const QString &title, QWidget *owner) override
    {
        shown.append({prompt, style, title, owner});
        if (whileShown)
            whileShown();
    }
    QList<RecordedMessageBox> shown;
    // Runs while a box is up, as a real box's event loop would let the program do.
    std::function<void()> whileShown;
};

#define WUXIA_TEST_MAIN(TestObject)                                                          \
    int main(int argc, char **argv)                                                          \
    {                                                                                        \
        runtime::Application app(argc, argv);                                               \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                             \
        TestObject tc;                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                           \
        return QTest::qExec(&tc, argc, argv);                                                \
    }
