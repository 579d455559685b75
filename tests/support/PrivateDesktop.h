#pragma once

// A desktop of the test's own, under one folder: data, config and runtime folders whose only
// MP3 program is a shell script the test gives. A program started with environment() (or a
// test process after applyToThisProcess()) hands MP3 files to that script and to nothing else.

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

class PrivateDesktop
{
public:
    // Writes the folders, the handler script (`body` runs under /bin/sh with the file as $1),
    // its menu entry and the default association. False when a file could not be written.
    bool create(const QString &root, const QByteArray &body)
    {
        m_root = QDir(root);
        const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        if (!m_root.mkpath(QStringLiteral("data/applications")) || !m_root.mkpath(QStringLiteral("config"))
            || !m_root.mkpath(QStringLiteral("runtime")))
            return false;
        QFile::setPermissions(path(QStringLiteral("runtime")), ownerOnly);
        const QString handler = handlerPath();
        return write(handler, "#!/bin/sh\n" + body + "\n")
            && QFile::setPermissions(handler, ownerOnly)
            && write(path(QStringLiteral("data/applications/mp3handler.desktop")),
                     "[Desktop Entry]\nType=Application\nName=MP3 handler\nExec=" + QFile::encodeName(handler)
                         + " %f\nMimeType=audio/mpeg;\n")
            && write(path(QStringLiteral("config/mimeapps.list")),
                     "[Default Applications]\naudio/mpeg=mp3handler.desktop\n");
    }

    QString path(const QString &relative) const { return m_root.filePath(relative); }
    QString handlerPath() const { return path(QStringLiteral("mp3handler.sh")); }

    // The variables that point a client at this desktop; the system's MIME database stays
    // visible, its programs and defaults do not.
    void applyTo(QProcessEnvironment &env) const
    {
        env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        env.remove(QStringLiteral("DESKTOP_SESSION"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_DIRS"), path(QStringLiteral("data")) + QStringLiteral(":/usr/share"));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
    }

    // The same for the test process itself (before anything reads the desktop's folders).
    void applyToThisProcess() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        applyTo(env);
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("DESKTOP_SESSION");
        for (const QString &key : env.keys())
            if (key.startsWith(QLatin1String("XDG_")))
                qputenv(key.toLocal8Bit().constData(), env.value(key).toLocal8Bit());
    }

private:
    static bool write(const QString &file, const QByteArray &text)
    {
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(text) == text.size();
    }

    QDir m_root;
};
