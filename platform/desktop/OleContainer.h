#pragma once

#include "DesktopOpener.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace desktop {

class HandOverFolder;

// The hidden OLE container of a window, holding one object of the object packager (class
// "Package"): the stored package object whose Ole10Native stream carries a file. It is never
// drawn; its only action is the default verb, which opens the packaged file in the program the
// desktop associates with it.
class OleContainer : public QObject
{
public:
    using MessageSink = std::function<void(const QString &prompt, int style, const QString &title)>;

    explicit OleContainer(QObject *parent = nullptr);
    ~OleContainer() override;

    // The stored object (with its header, or a bare compound file).
    void setObject(const QByteArray &storedObject);
    const QByteArray &object() const { return m_object; }
    QString objectClass() const { return QStringLiteral("Package"); }
    // The file the object was made from; kept as a setting, never read.
    void setSourceDoc(const QString &path) { m_sourceDoc = path; }
    const QString &sourceDoc() const { return m_sourceDoc; }

    // Carries out the object's default verb: writes the packaged file into the private
    // hand-over folder (again only when the copy there is gone), and hands it to the desktop.
    // Returns at once. When the desktop cannot play it, a message box says so later, unless
    // its program already had the file; the program goes on. The copy stays after this
    // container has gone, until the program it was handed to had its chance to open it (see
    // HandOverFolder). A malformed object throws RuntimeError.
    void DoVerb();

    void setDesktopOpener(std::unique_ptr<DesktopOpener> opener);
    void setMessageSink(MessageSink sink);
    // The folder the copies go to: the application's, or (without the program's application
    // object, or when given) one of the caller's; by default one of this container's own.
    void setHandOverFolder(HandOverFolder *folder);

private:
    bool isExtractedFileIntact() const;
    void extract();
    void report(const QString &prompt, int style);

    QByteArray m_object;
    QString m_sourceDoc;
    std::unique_ptr<HandOverFolder> m_ownFolder;
    HandOverFolder *m_folder = nullptr;
    QString m_extractedPath;
    quint64 m_extractedDevice = 0;
    quint64 m_extractedInode = 0;
    std::unique_ptr<DesktopOpener> m_opener;
    MessageSink m_messages;
};

} // namespace desktop
