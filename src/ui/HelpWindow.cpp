#include "ui/HelpWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "core/HelpTopics.h"
#include "ui/Controls.h"
#include "ui/Keyboard.h"
#include "ui/Prompts.h"

namespace vorn::ui {

namespace {

QString PageText(const QString& page) {
  QFile file(HelpPagesRoot() + page);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// A page's title: the first heading of its text, or its file name.
QString PageTitle(const QString& page, const QString& text) {
  const QRegularExpression heading(QStringLiteral("^#\\s+(.+)$"), QRegularExpression::MultilineOption);
  const QRegularExpressionMatch match = heading.match(text);
  return match.hasMatch() ? match.captured(1).trimmed() : page;
}

// The text a reader sees on a page, every run of white space (line ends
// included) made one blank, so that a caption is found whatever its spacing.
QString ReadableText(const QString& markdown) {
  QTextDocument document;
  document.setMarkdown(markdown);
  return document.toPlainText().simplified();
}

// F1 on any window: the page of the window that has the keyboard.
class HelpKeyFilter : public QObject {
 public:
  HelpKeyFilter(QObject* owner, Prompts& prompts) : QObject(owner), prompts_(prompts) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || !watched->isWidgetType()) return false;
    QWidget* window = static_cast<QWidget*>(watched)->window();
    // Nothing may leave an event handler by an exception.
    RunHandler(prompts_, window, [this, window] { ShowWindowHelp(prompts_, window); });
    return true;
  }

 private:
  Prompts& prompts_;
};

}  // namespace

QString HelpPagesRoot() { return QStringLiteral(":/help/"); }

QStringList HelpPageNames() {
  // Reading order: the contents page, then the pages in the order its
  // sections link to them (the introduction above the first section only
  // points ahead); a page the contents do not name comes last.
  const QString index = QString::fromLatin1(vorn::kHelpIndexPage);
  const QStringList files =
      QDir(HelpPagesRoot()).entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name);
  QStringList pages;
  if (files.contains(index)) pages << index;
  const QRegularExpression link(QStringLiteral("\\]\\(([^)#\\s/]+\\.md)[)#]"));
  const QString contents = PageText(index);
  const qsizetype sections = contents.indexOf(QLatin1String("\n## "));
  for (auto it = link.globalMatch(contents, std::max<qsizetype>(sections, 0)); it.hasNext();) {
    const QString page = it.next().captured(1);
    if (files.contains(page) && !pages.contains(page)) pages << page;
  }
  for (const QString& page : files)
    if (!pages.contains(page)) pages << page;
  return pages;
}

THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("HelpWindow"));
  CloseOnEscape(*this);
  setWindowTitle(QStringLiteral("Vorn - Help"));
  InstallCloseKeys(*this, true);
  resize(1040, 680);

  BtBack = new QPushButton(QStringLiteral("< Back"), this);
  BtBack->setObjectName(QStringLiteral("BtBack"));
  BtBack->setShortcut(QKeySequence::Back);
  BtForward = new QPushButton(QStringLiteral("Forward >"), this);
  BtForward->setObjectName(QStringLiteral("BtForward"));
  BtForward->setShortcut(QKeySequence::Forward);
  BtContents = new QPushButton(QStringLiteral("Contents"), this);
  BtContents->setObjectName(QStringLiteral("BtContents"));
  EditSearch = new QLineEdit(this);
  EditSearch->setObjectName(QStringLiteral("EditSearch"));
  EditSearch->setPlaceholderText(QStringLiteral("Search the guide (Enter)"));
  EditSearch->setClearButtonEnabled(true);

  ListResults = new QListWidget(this);
  ListResults->setObjectName(QStringLiteral("ListResults"));
  Browser = new QTextBrowser(this);
  Browser->setObjectName(QStringLiteral("Browser"));
  Browser->setOpenLinks(true);
  Browser->setOpenExternalLinks(true);
  Browser->setSearchPaths({HelpPagesRoot()});

  auto* bar = new QHBoxLayout();
  bar->addWidget(BtBack);
  bar->addWidget(BtForward);
  bar->addWidget(BtContents);
  bar->addSpacing(12);
  bar->addWidget(EditSearch, 1);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->addWidget(ListResults);
  splitter->addWidget(Browser);
  splitter->setStretchFactor(1, 1);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 6, 6, 6);
  column->addLayout(bar);
  column->addWidget(splitter, 1);

  connect(BtBack, &QPushButton::clicked, Browser, &QTextBrowser::backward);
  connect(BtForward, &QPushButton::clicked, Browser, &QTextBrowser::forward);
  connect(Browser, &QTextBrowser::backwardAvailable, BtBack, &QPushButton::setEnabled);
  connect(Browser, &QTextBrowser::forwardAvailable, BtForward, &QPushButton::setEnabled);
  connect(BtContents, &QPushButton::clicked, this,
          [this] { ShowPage(QString::fromLatin1(vorn::kHelpIndexPage)); });
  connect(EditSearch, &QLineEdit::returnPressed, this, [this] { Search(EditSearch->text()); });
  connect(ListResults, &QListWidget::currentRowChanged, this, &THelpWindow::OpenResult);
  // The browser tells of a new page before its source() returns it.
  connect(Browser, &QTextBrowser::sourceChanged, this,
          [this](const QUrl& url) { MarkCurrentPage(url.fileName()); });
  BtBack->setEnabled(false);
  BtForward->setEnabled(false);

  // Until a search is made the list holds every page, so that it doubles as
  // a table of contents; it is made wide enough for the longest title.
  Search(QString());
  int widest = 0;
  for (int row = 0; row < ListResults->count(); ++row)
    widest = std::max(widest, ListResults->fontMetrics().horizontalAdvance(ListResults->item(row)->text()));
  const int listWidth = widest + 2 * ListResults->frameWidth() + 36;  // room for a scroll bar
  ListResults->setMinimumWidth(std::min(listWidth, 420));
  splitter->setSizes({listWidth, 1040 - listWidth});
}

void THelpWindow::MarkCurrentPage(const QString& page) {
  const QSignalBlocker quiet(ListResults);
  ListResults->clearSelection();
  ListResults->setCurrentRow(-1);
  for (int row = 0; row < ListResults->count(); ++row) {
    QListWidgetItem* item = ListResults->item(row);
    if (item->data(Qt::UserRole).toString() != page) continue;
    ListResults->setCurrentItem(item);
    ListResults->scrollToItem(item);
    break;
  }
}

void THelpWindow::ShowPage(const QString& page) {
  const QString name = HelpPageNames().contains(page) ? page : QString::fromLatin1(vorn::kHelpIndexPage);
  Browser->setSource(QUrl(HelpPagesRoot().prepend(QStringLiteral("qrc")) + name),
                     QTextDocument::MarkdownResource);
}

QString THelpWindow::CurrentPage() const { return Browser->source().fileName(); }

void THelpWindow::Search(const QString& query) {
  // White space counts alike on both sides: a caption copied from a window
  // with two blanks in it finds the page that writes it with one.
  const QString phrase = query.simplified();
  const QStringList words = phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  const QSignalBlocker quiet(ListResults);
  ListResults->clear();
  // The pages that hold the whole phrase come first, then those that hold
  // every word of it somewhere; each list in reading order.
  QList<QPair<QString, QString>> whole, scattered;  // (page, title)
  for (const QString& page : HelpPageNames()) {
    const QString source = PageText(page);
    const QString text = words.isEmpty() ? QString() : ReadableText(source);
    bool all = true;
    for (const QString& word : words) all = all && text.contains(word, Qt::CaseInsensitive);
    if (!all) continue;
    const bool inOne = words.isEmpty() || text.contains(phrase, Qt::CaseInsensitive);
    (inOne ? whole : scattered).append({page, PageTitle(page, source)});
  }
  for (const auto& [page, title] : whole + scattered) {
    auto* item = new QListWidgetItem(title, ListResults);
    item->setData(Qt::UserRole, page);
  }
  if (!words.isEmpty() && ListResults->count() == 0)
    new QListWidgetItem(QStringLiteral("No page holds \"%1\".").arg(phrase), ListResults);
  if (words.isEmpty()) MarkCurrentPage(CurrentPage());
}

void THelpWindow::OpenResult(int row) {
  QListWidgetItem* item = ListResults->item(row);
  if (!item || item->data(Qt::UserRole).toString().isEmpty()) return;
  ShowPage(item->data(Qt::UserRole).toString());
  // Put the first match in sight: the whole phrase, or else its first word.
  const QString phrase = EditSearch->text().simplified();
  if (phrase.isEmpty()) return;
  if (!Browser->find(phrase)) Browser->find(phrase.section(QLatin1Char(' '), 0, 0));
}

void ShowHelpTopic(Prompts& prompts, QWidget* parent, int topic) {
  prompts.ShowHelp(parent, QString::fromStdString(vorn::HelpPageForTopic(topic)));
}

void ShowWindowHelp(Prompts& prompts, QWidget* window) {
  std::string page = vorn::kHelpIndexPage;
  if (window) {
    // By the window's object name, or else by its class without the leading T.
    QWidget* top = window->window();
    QString className = QString::fromLatin1(top->metaObject()->className()).section(QStringLiteral("::"), -1);
    if (className.startsWith(QLatin1Char('T'))) className.remove(0, 1);
    for (const QString& name : {top->objectName(), className}) {
      page = vorn::HelpPageForWindow(name.toStdString());
      if (page != vorn::kHelpIndexPage) break;
    }
  }
  prompts.ShowHelp(window, QString::fromStdString(page));
}

void InstallHelpKey(QObject* owner, Prompts& prompts) {
  if (qApp) qApp->installEventFilter(new HelpKeyFilter(owner, prompts));
}

}  // namespace vorn::ui
