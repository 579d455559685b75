// The one loop that builds a window's controls from its layout table: the columns' orders
// apply whatever the order of the rows, and a row that cannot be built says which.

#include "LayoutCheck.h"
#include "TestApplication.h"

#include "controls/Layout.h"
#include "runtime/RuntimeError.h"

using enum controls::ControlKind;

namespace {

// Made in one order, stacked, tabbed and read in three others.
constexpr controls::ControlRow kScrambled[] = {
    // name        kind           rect (twips)            shown  tab stack read  text
    {u"Pane",      TextPane,      {150, 150, 1500, 1500}, true,   3,  1,  1, u"窗格"},
    {u"Hot(2)",    Hotspot,       {0, 0, 300, 300},       true,   4,  3,  0, u"热点"},
    {u"Button",    CommandButton, {0, 1800, 750, 375},    false,  1,  0, -1, u"按钮(&B)"},
    {u"Caption",   Caption,       {1800, 0, 600, 255},    true,   2,  2,  2, u"标题："},
    {u"Box",       TextBox,       {1800, 300, 900, 300},  true,   0,  4, -1, {}},
};

} // namespace

class TestLayout : public QObject
{
    Q_OBJECT
private slots:
    void columnsApplyWhateverTheRowOrder()
    {
        runtime::Form window(3000, 3000);
        const QList<QWidget *> built = controls::buildControls(&window, kScrambled);
        QCOMPARE(built.size(), qsizetype(std::size(kScrambled)));
        for (qsizetype i = 0; i < built.size(); ++i)
            QCOMPARE(built[i]->objectName(), kScrambled[i].name.toString());
        layoutcheck::compare(window, kScrambled);
        QCOMPARE(qobject_cast<controls::Label *>(built[1])->index(), 2);
        QCOMPARE(qobject_cast<controls::Label *>(built[3])->index(), -1);
    }

    void arrayIndex_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::newRow("member of an array") << "Label1(7)" << 7;
        QTest::newRow("plain control") << "Label1" << -1;
        QTest::newRow("no number") << "Label1()" << -1;
        QTest::newRow("not at the end") << "Label1(3)x" << -1;
    }

    void arrayIndex()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        QCOMPARE(controls::arrayIndex(name), index);
    }

    void aListWithoutAReaderIsAnError()
    {
        runtime::Form window(3000, 3000);
        constexpr controls::ControlRow lists[] = {
            {u"File1", FileList, {0, 0, 1500, 1500}, true, 0, 0, -1, u"文件"},
        };
        try {
            controls::buildControls(&window, lists);
            QFAIL("built a list with nothing to read");
        } catch (const runtime::RuntimeError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("File1")), qPrintable(error.message()));
        }
    }
};

WUXIA_TEST_MAIN(TestLayout)
#include "tst_layout.moc"
