#include "ui/Text.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include "core/Format.h"

namespace vorn::ui {

namespace {

// The table form, for a Qt built without the codec.
QString DecodeByTable(std::string_view bytes) {
  QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* p = out.data();
  for (unsigned char b : bytes) {
    *p++ = QChar(static_cast<char16_t>(vorn::Cp1252CodePoint(b)));  // cp1252 is all in the BMP
  }
  return out;
}

std::string EncodeByTable(const QString& text) {
  std::string out;
  out.reserve(static_cast<size_t>(text.size()));
  for (char32_t c : text.toUcs4()) out.push_back(vorn::CodePointToCp1252(c));
  return out;
}

bool InC1(unsigned c) { return c >= 0x80 && c < 0xA0; }

}  // namespace

// cp1252 is Latin-1 except for 0x80..0x9F; texts without those bytes (nearly
// all grid cells) skip the codec, which would be opened for every cell.
QString ToQString(std::string_view cp1252) {
  if (cp1252.empty()) return {};
  bool plain = true;
  for (unsigned char b : cp1252) plain = plain && !InC1(b);
  if (plain) return QString::fromLatin1(cp1252.data(), static_cast<qsizetype>(cp1252.size()));
  QStringDecoder decoder("windows-1252");
  if (!decoder.isValid()) return DecodeByTable(cp1252);
  return decoder(QByteArrayView(cp1252.data(), static_cast<qsizetype>(cp1252.size())));
}

std::string FromQString(const QString& text) {
  if (text.isEmpty()) return {};
  bool plain = true;
  for (QChar c : text) plain = plain && c.unicode() <= 0xFF && !InC1(c.unicode());
  if (plain) return text.toLatin1().toStdString();
  QStringEncoder encoder("windows-1252");
  if (!encoder.isValid()) return EncodeByTable(text);
  QByteArray bytes = encoder(text);
  if (!encoder.hasError()) return bytes.toStdString();
  // The codec marks what cp1252 lacks with its own substitute (SUB, 0x1A);
  // the program's texts use '?'. One byte stands for each code point, so the
  // code points tell a substitute from a real SUB character.
  const QList<uint> points = text.toUcs4();
  if (points.size() != bytes.size()) return EncodeByTable(text);
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1A' && points[i] != 0x1A) bytes[i] = '?';
  }
  return bytes.toStdString();
}

std::string PathFromQString(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString WithExtension(const QString& path, const QString& extension) {
  return QFileInfo(path).suffix().isEmpty() ? path + extension : path;
}

}  // namespace vorn::ui
