// The one crossing between the program's cp1252 texts and Qt's strings.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace vorn::ui {

QString ToQString(std::string_view cp1252);
// Characters cp1252 lacks become '?'.
std::string FromQString(const QString& text);
// A file path chosen in a dialog, in the form the file system takes.
std::string PathFromQString(const QString& path);
// The chosen path with the extension (".png") added when its file name has
// none; a dot in a folder's name does not count.
QString WithExtension(const QString& path, const QString& extension);

}  // namespace vorn::ui
