#pragma once

#include "Variant.h"

#include <QList>
#include <QObject>

namespace media {

// A component reached only through numbered members: a property is assigned with put, a
// method is run with call. It belongs to the object it was created under and goes away with
// it. An unknown member or an argument of the wrong type is an error (RuntimeError).
class Dispatch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void put(int memberId, const Variant &value) = 0;
    virtual Variant call(int memberId, const QList<Variant> &arguments = {}) = 0;
};

} // namespace media
