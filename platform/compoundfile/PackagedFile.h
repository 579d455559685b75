#pragma once

#include "CompoundFile.h"
#include "FormatError.h"

#include <QByteArray>
#include <QString>

namespace compoundfile {

// The file the object packager keeps in its Ole10Native stream:
//
//   u32 count of the bytes that follow
//   u16 kind
//   label, code page 936, zero-terminated
//   source path, code page 936, zero-terminated
//   u16, u16
//   u32 length, then a path of that many bytes, zero-terminated
//   u32 file length, then the file
//   whatever else the count covers (not part of the file)
struct PackagedFile
{
    quint32 count = 0;
    quint16 kind = 0;
    QByteArray label;       // without its zero
    QByteArray sourcePath;  // without its zero
    quint16 reserved = 0;
    quint16 pathKind = 0;
    QByteArray shortPath;   // without its zero
    QByteArray contents;    // exactly the stated file length
    qint64 contentsOffset = 0;  // where the file starts in the stream
    qint64 trailingBytes = 0;   // covered by the count after the file

    // Parses an Ole10Native stream. Throws FormatError.
    static PackagedFile parse(const QByteArray &stream);

    // The label decoded from code page 936 (empty when it does not decode).
    QString labelText() const;
};

// The stored package object: an optional header (its own length, the compound file's length,
// two FILETIMEs) in front of a compound file whose root holds the Ole10Native stream.
struct Package
{
    bool hasHeader = false;
    quint16 headerLength = 0;
    quint64 firstStamp = 0;
    quint64 secondStamp = 0;
    QByteArray compoundFile;

    // Accepts the stored object with its header or a bare compound file. Throws FormatError.
    static Package split(const QByteArray &object);
};

// Opens a stored object (with or without its header) and parses its Ole10Native stream.
// Throws FormatError.
PackagedFile openPackagedFile(const QByteArray &object);

} // namespace compoundfile
