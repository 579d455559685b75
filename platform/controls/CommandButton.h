#pragma once

#include "runtime/Form.h"
#include "runtime/Twips.h"

#include <QPushButton>

#include <functional>

class QShortcut;

namespace controls {

// A push button. The skinned windows keep theirs hidden: their click handlers are the
// window's actions, which the hotspots call directly. The access key of the caption ("&P" in
// "播放(&P)": Alt+P) clicks the button while it is hidden too.
class CommandButton : public QPushButton
{
    Q_OBJECT
public:
    CommandButton(runtime::Form *window, runtime::TwipsRect rect, const QString &caption);

    std::function<void()> onClick;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Qt ignores the access key of a hidden button; the window holds it meanwhile (and only
    // then: two holders of one key would leave both without effect).
    QShortcut *m_hiddenAccessKey = nullptr;
};

} // namespace controls
