#pragma once

#include <QString>

#include <memory>
#include <string>

#include <sys/types.h>

namespace desktop {

// A folder the program made for itself (mode 0700, a fresh name), held open from the moment
// it was made. Removing it goes through the handles held: what is inside the very folder made
// is removed without following a link, and the folder itself only when its name still names
// it; a link put in its place goes as a link, and nothing the link points to is touched.
// Removing uses system calls only (no toolkit), so it may run while the program exits.
class PrivateFolder
{
public:
    // Makes a folder named `prefix` plus six random characters inside `base`; nullptr, with
    // the reason in *error, when it cannot.
    static std::unique_ptr<PrivateFolder> make(const QString &base, const QString &prefix, QString *error);
    ~PrivateFolder(); // lets go of the handles; removes nothing
    PrivateFolder(const PrivateFolder &) = delete;
    PrivateFolder &operator=(const PrivateFolder &) = delete;

    QString path() const { return m_path; }
    // Whether the folder's name still names the very folder made (not one made in its place
    // after a cleaner removed it, nor a link).
    bool isIntact() const;
    // Removes what is in the folder and then the folder (see above). Once only.
    void remove();

private:
    PrivateFolder() = default;

    QString m_path;
    std::string m_name; // in the base folder
    int m_base = -1;    // the base folder, held open
    int m_folder = -1;  // the folder made, held open
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

} // namespace desktop
