// The help window: the user guide's Markdown pages, compiled into the program,
// shown with links between them, back and forward, a contents page and a
// search over every page's text. One window for the whole program, shown
// without waiting beside the window that asked.
//
// Its handlers call core/HelpTopics.h.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTextBrowser;

namespace vorn::ui {

class Prompts;

class THelpWindow : public QWidget {
  Q_OBJECT
 public:
  explicit THelpWindow(QWidget* parent = nullptr);

  // Opens a page of the guide by its file name ("graph-window.md"); an
  // unknown name opens the contents.
  void ShowPage(const QString& page);
  // The file name of the page shown.
  QString CurrentPage() const;
  // Lists the pages whose text holds every word of the query (case and the
  // amount of white space ignored), those holding the whole query first; an
  // empty query lists every page in reading order, as a table of contents.
  void Search(const QString& query);

  QPushButton* BtBack;
  QPushButton* BtForward;
  QPushButton* BtContents;
  QLineEdit* EditSearch;
  QListWidget* ListResults;
  QTextBrowser* Browser;

 private:
  void OpenResult(int row);
  // Highlights the page (a file name) in the list, when the list holds it.
  void MarkCurrentPage(const QString& page);
};

// Where the guide's pages are, as a Qt resource path ending in "/".
QString HelpPagesRoot();
// The file names of every page of the guide in reading order: the contents
// page, then the pages in the order it links to them.
QStringList HelpPageNames();

// A help button that names a topic number opens its page.
void ShowHelpTopic(Prompts& prompts, QWidget* parent, int topic);
// A help button without a topic, and F1, open the page of their window.
void ShowWindowHelp(Prompts& prompts, QWidget* window);
// F1 anywhere in the program opens the help page of the active window.
// Installed once, on the application; it lives as long as owner.
void InstallHelpKey(QObject* owner, Prompts& prompts);

}  // namespace vorn::ui
