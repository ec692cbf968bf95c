#pragma once
// WScript.Shell's SpecialFolders names mapped to this system's folders: the XDG user
// directories ("Desktop", "MyDocuments", "Templates" from user-dirs.dirs, with the usual
// defaults under the home folder) and the XDG data and configuration folders for the
// others that have a counterpart ("Programs", "Startup", "Fonts", ...). Names without a
// counterpart, and unknown names, give "".

#include <QString>
#include <QStringList>

namespace orval::script::host {

QString specialFolder(const QString& name);
// The names with a counterpart here, in a fixed order (For Each and Count).
QStringList specialFolderNames();

} // namespace orval::script::host
