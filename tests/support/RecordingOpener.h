#pragma once

#include "desktop/DesktopOpener.h"

#include <QStringList>

// Records the files handed to the desktop instead of opening them.
class RecordingOpener : public desktop::DesktopOpener
{
public:
    explicit RecordingOpener(QStringList *opened) : m_opened(opened) {}
    void open(const QString &path, FailureHandler) override { m_opened->append(path); }

private:
    QStringList *m_opened;
};
