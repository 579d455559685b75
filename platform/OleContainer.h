#pragma once

#include "DesktopOpener.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace platform {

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

    // Carries out the object's default verb: the first time, writes the packaged file into a
    // private folder that lives as long as this container; every time, hands that file to the
    // desktop. Returns at once. When the desktop cannot play it, a message box says so later;
    // the program goes on. A malformed object throws RuntimeError.
    void DoVerb();

    // Where the packaged file was written (empty before the first DoVerb).
    const QString &extractedPath() const { return m_extractedPath; }

    void setDesktopOpener(std::unique_ptr<DesktopOpener> opener);
    void setMessageSink(MessageSink sink);

private:
    bool isExtractedFileIntact() const;
    void extract();
    void report(const QString &prompt, int style);
    void dropFolder();

    QByteArray m_object;
    QString m_sourceDoc;
    std::unique_ptr<QTemporaryDir> m_folder;
    // The application's cleanup that removes the folder when the program ends through the
    // fatal report, which skips this container's destructor (0: none registered).
    int m_folderCleanup = 0;
    QString m_extractedPath;
    quint64 m_extractedDevice = 0;
    quint64 m_extractedInode = 0;
    std::unique_ptr<DesktopOpener> m_opener;
    MessageSink m_messages;
};

} // namespace platform
