#include "ui/ListBoxes.h"

#include <QClipboard>
#include <QCollator>
#include <QGuiApplication>
#include <QListWidget>
#include <algorithm>

#include "ui/GridModel.h"
#include "ui/Text.h"

namespace vorn::ui {

namespace {

// Sorted list boxes keep their entries in the locale's order, ignoring case.
// The entries of one filling share its collator (copies of a QCollator share
// their data), which stays with them for as long as the list keeps sorting.
class SortedEntry : public QListWidgetItem {
 public:
  SortedEntry(const QString& text, const QCollator& collator) : QListWidgetItem(text), collator_(collator) {}
  bool operator<(const QListWidgetItem& other) const override {
    return collator_.compare(text(), other.text()) < 0;
  }

 private:
  QCollator collator_;
};

void Fill(QListWidget& list, bool sorted, bool multiple, const std::vector<QString>& entries) {
  list.clear();
  // Sorting stays off while filling: sorted insertion one by one would cost
  // a quadratic time on long lists.
  list.setSortingEnabled(false);
  // Multiple selection as desktop lists have it: Ctrl+click adds an entry,
  // Shift+click a range, Ctrl+A all of them.
  list.setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  for (const QString& text : entries) list.addItem(new SortedEntry(text, collator));
  if (sorted) {
    list.sortItems(Qt::AscendingOrder);
    list.setSortingEnabled(true);
  }
  list.clearSelection();
  list.setCurrentRow(-1, QItemSelectionModel::NoUpdate);
}

// The separators after a cell of the clipboard text, by separator mode.

}  // namespace

void FillListBoxFromList(QListWidget& list, bool sorted, bool multiple,
                         const std::vector<std::string>& texts) {
  std::vector<QString> entries;
  entries.reserve(texts.size());
  for (const std::string& t : texts) entries.push_back(ToQString(t));
  Fill(list, sorted, multiple, entries);
}

void FillListBoxFromVectS(QListWidget& list, bool sorted, bool multiple, const vorn::VectS& texts) {
  std::vector<QString> entries;
  const int32_t n = vorn::UsableCount(texts);
  for (int32_t i = 1; i <= n; ++i) entries.push_back(ToQString(texts[static_cast<size_t>(i)]));
  Fill(list, sorted, multiple, entries);
}

void FillListBoxNameKind(QListWidget& list, bool sorted, bool multiple, const vorn::VectS& names,
                         const vorn::VectS& kinds) {
  std::vector<QString> entries;
  const int32_t n = vorn::UsableCount(names);
  for (int32_t i = 1; i <= n; ++i) {
    const size_t k = static_cast<size_t>(i);
    const std::string kind = k < kinds.size() ? kinds[k] : std::string();
    entries.push_back(ToQString(names[k] + " ( " + kind + ")"));
  }
  Fill(list, sorted, multiple, entries);
}

std::string FirstSelectedItem(const QListWidget& list, int32_t& position) {
  const int count = list.count();
  for (int i = 0; i < count; ++i) {
    if (list.item(i)->isSelected()) {
      position = i + 1;
      return FromQString(list.item(i)->text());
    }
  }
  if (count == 0) {
    position = 0;
    return {};
  }
  position = 1;
  return FromQString(list.item(0)->text());
}

vorn::VectS SelectedItems(const QListWidget& list) {
  vorn::VectS texts;
  vorn::VectI positions;
  SelectedItemsWithIndex(list, texts, positions);
  return texts;
}

void SelectedItemsWithIndex(const QListWidget& list, vorn::VectS& texts, vorn::VectI& positions) {
  texts = vorn::EmptyVectS();
  positions = vorn::EmptyVectI();
  const int count = list.count();
  for (int i = 0; i < count; ++i) {
    if (!list.item(i)->isSelected()) continue;
    vorn::AppendCounted(texts, FromQString(list.item(i)->text()));
    vorn::AppendCounted(positions, i);
  }
}

void CopyGridToClipboard(const vorn::StringGrid& grid, const vorn::ClipboardSettings& settings) {
  // Built whole first: a refused copy leaves the clipboard as it was.
  const QString text = ToQString(vorn::GridClipboardText(grid, settings));
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

}  // namespace vorn::ui
