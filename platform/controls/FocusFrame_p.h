#pragma once

#include <QWidget>

namespace controls {

// Shows which control has the keyboard focus: while it has it, a frame in the highlight
// colour lies over the control's own edge. The lists need it, as the style draws no focus of
// its own on them. The frame belongs to the control and takes no mouse events.
class FocusFrame : public QWidget
{
    Q_OBJECT
public:
    explicit FocusFrame(QWidget *control);

    static constexpr int Width = 2;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    QWidget *m_control;
};

} // namespace controls
