#pragma once

// Waiting for the folder and file lists, which read folders on worker threads.

#include <QTest>

#include <memory>
#include <optional>

// Points the list (folder or file list) at the folder and waits until it says whether the
// folder opened: true when it did.
template <typename List>
bool openAndWait(List &list, const QString &folder)
{
    // Shared with the callback, which may outlive a wait that gave up.
    auto opened = std::make_shared<std::optional<bool>>();
    list.setPath(folder, [opened](bool ok) { *opened = ok; });
    return QTest::qWaitFor([&] { return opened->has_value(); }) && opened->value();
}
