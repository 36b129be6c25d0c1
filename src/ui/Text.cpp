#include "ui/Text.h"

#include <QFile>
#include <QFileInfo>

#include "core/Format.h"

namespace vorn::ui {

namespace {

bool InC1(unsigned c) { return c >= 0x80 && c < 0xA0; }

}  // namespace

// cp1252 is Latin-1 except for 0x80..0x9F; texts without those bytes (nearly
// all grid cells) are taken as Latin-1 at once, the rest through core's one
// cp1252 table.
QString ToQString(std::string_view cp1252) {
  if (cp1252.empty()) return {};
  bool plain = true;
  for (unsigned char b : cp1252) plain = plain && !InC1(b);
  if (plain) return QString::fromLatin1(cp1252.data(), static_cast<qsizetype>(cp1252.size()));
  QString out(static_cast<qsizetype>(cp1252.size()), Qt::Uninitialized);
  QChar* p = out.data();
  for (unsigned char b : cp1252)
    *p++ = QChar(static_cast<char16_t>(vorn::Cp1252CodePoint(b)));  // all in the BMP
  return out;
}

// What cp1252 lacks becomes '?', as everywhere in the program's texts.
std::string FromQString(const QString& text) {
  if (text.isEmpty()) return {};
  bool plain = true;
  for (QChar c : text) plain = plain && c.unicode() <= 0xFF && !InC1(c.unicode());
  if (plain) return text.toLatin1().toStdString();
  std::string out;
  out.reserve(static_cast<size_t>(text.size()));
  for (char32_t c : text.toUcs4()) out.push_back(vorn::CodePointToCp1252(c));
  return out;
}

std::string PathFromQString(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString WithExtension(const QString& path, const QString& extension) {
  return QFileInfo(path).suffix().isEmpty() ? path + extension : path;
}

}  // namespace vorn::ui
