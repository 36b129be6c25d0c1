// The help window and the guide's pages: every topic and every window reaches
// a page, every link between pages resolves, and the window navigates and
// searches; F1 opens the page of the window it was pressed in.
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <algorithm>
#include <memory>

#include "app/AppWindows.h"
#include "app/FormKalimor.h"
#include "app/Session.h"
#include "core/HelpTopics.h"
#include "graph/FormNodara.h"
#include "ui/HelpWindow.h"
#include "ui/Prompts.h"

using namespace vorn::ui;

namespace {

bool PageExists(const QString& page) { return HelpPageNames().contains(page); }

}  // namespace

class HelpWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void everyTopicAndWindowHasAPage();
  void everyLinkResolves();
  void windowOpensNavigatesAndSearches();
  void contentsFollowTheReadingOrder();
  void searchIgnoresTheSpacing();
  void helpButtonsAndF1AskForTheirPage();
};

void HelpWindowTest::everyTopicAndWindowHasAPage() {
  QVERIFY(PageExists(QString::fromLatin1(vorn::kHelpIndexPage)));
  for (int topic : {59, 86, 153, 158, 182}) {
    const QString page = QString::fromStdString(vorn::HelpPageForTopic(topic));
    QVERIFY2(PageExists(page) && page != QLatin1String(vorn::kHelpIndexPage), qPrintable(page));
  }
  QVERIFY(PageExists(QString::fromStdString(vorn::HelpPageForSupportTopic(2))));
  for (const vorn::WindowHelp& window : vorn::WindowHelpPages())
    QVERIFY2(PageExists(QString::fromLatin1(window.Page)), window.Window);
  // A number no button asks for, and a window without a page of its own.
  QCOMPARE(vorn::HelpPageForTopic(4), std::string(vorn::kHelpIndexPage));
  QCOMPARE(vorn::HelpPageForWindow("NoSuchWindow"), std::string(vorn::kHelpIndexPage));
}

void HelpWindowTest::everyLinkResolves() {
  // Markdown links and pictures: [text](target) and ![text](target).
  const QRegularExpression link(QStringLiteral("\\]\\(([^)#\\s]+)(#[^)]*)?\\)"));
  int links = 0;
  for (const QString& page : HelpPageNames()) {
    QFile file(HelpPagesRoot() + page);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY2(text.startsWith(QLatin1String("# ")), qPrintable(page + " has no title"));
    for (auto it = link.globalMatch(text); it.hasNext();) {
      const QString target = it.next().captured(1);
      if (target.startsWith(QLatin1String("http"))) continue;
      ++links;
      QVERIFY2(QFile::exists(HelpPagesRoot() + target), qPrintable(page + " links to a missing " + target));
    }
  }
  QVERIFY(links > 50);
}

void HelpWindowTest::windowOpensNavigatesAndSearches() {
  THelpWindow help;
  help.ShowPage(QStringLiteral("graph-window.md"));
  QCOMPARE(help.CurrentPage(), QStringLiteral("graph-window.md"));
  QVERIFY(help.Browser->toPlainText().contains(QStringLiteral("The graph window")));
  QVERIFY(!help.BtBack->isEnabled());

  // A link to another page, then back and forward.
  help.Browser->setSource(QUrl(QStringLiteral("intersection-limit.md")), QTextDocument::MarkdownResource);
  QCOMPARE(help.CurrentPage(), QStringLiteral("intersection-limit.md"));
  QVERIFY(help.Browser->toPlainText().contains(QStringLiteral("smallest number of individuals")));
  QVERIFY(help.BtBack->isEnabled());
  help.BtBack->click();
  QCOMPARE(help.CurrentPage(), QStringLiteral("graph-window.md"));
  QVERIFY(help.BtForward->isEnabled());
  help.BtForward->click();
  QCOMPARE(help.CurrentPage(), QStringLiteral("intersection-limit.md"));
  help.BtContents->click();
  QCOMPARE(help.CurrentPage(), QStringLiteral("index.md"));
  // An unknown page opens the contents.
  help.ShowPage(QStringLiteral("no-such-page.md"));
  QCOMPARE(help.CurrentPage(), QStringLiteral("index.md"));

  // Search: every word must be on the page, case ignored; a result opens its page.
  help.EditSearch->setText(QStringLiteral("ochiai"));
  QTest::keyClick(help.EditSearch, Qt::Key_Return);
  QCOMPARE(help.ListResults->count(), 1);
  QCOMPARE(help.ListResults->item(0)->text(), QStringLiteral("Weight, affinity and distance"));
  help.ListResults->setCurrentRow(0);
  QCOMPARE(help.CurrentPage(), QStringLiteral("weight-affinity-distance.md"));
  help.Search(QStringLiteral("0.0001 likelihood"));
  QCOMPARE(help.ListResults->count(), 1);
  QCOMPARE(help.ListResults->item(0)->data(Qt::UserRole).toString(), QStringLiteral("chi-square-test.md"));
  help.ListResults->setCurrentRow(0);
  QCOMPARE(help.CurrentPage(), QStringLiteral("chi-square-test.md"));
  help.Search(QStringLiteral("zzzz-no-such-word"));
  QCOMPARE(help.ListResults->count(), 1);
  QVERIFY(help.ListResults->item(0)->data(Qt::UserRole).toString().isEmpty());
  help.ListResults->setCurrentRow(0);  // the "no page" line opens nothing
  QCOMPARE(help.CurrentPage(), QStringLiteral("chi-square-test.md"));
}

void HelpWindowTest::contentsFollowTheReadingOrder() {
  // The order of the contents page's links, not of the file names; every
  // page is reached from the contents.
  const QStringList pages = HelpPageNames();
  QCOMPARE(pages.mid(0, 4),
           QStringList({QStringLiteral("index.md"), QStringLiteral("worked-study-titanic.md"),
                        QStringLiteral("main-window.md"), QStringLiteral("read-data.md")}));
  QVERIFY(pages.indexOf(QStringLiteral("graph-window.md")) <
          pages.indexOf(QStringLiteral("atoms-and-supports.md")));
  QFile index(HelpPagesRoot() + QStringLiteral("index.md"));
  QVERIFY(index.open(QIODevice::ReadOnly));
  const QString contents = QString::fromUtf8(index.readAll());
  for (const QString& page : pages.mid(1))
    QVERIFY2(contents.contains(QStringLiteral("](%1)").arg(page)),
             qPrintable(page + " is not in the contents"));

  // The list shows the pages' titles in that order, wide enough to read them.
  THelpWindow help;
  help.show();
  QVERIFY(QTest::qWaitForWindowExposed(&help));
  QCOMPARE(help.ListResults->count(), pages.size());
  QCOMPARE(help.ListResults->item(0)->text(), QStringLiteral("Vorn user guide"));
  QCOMPARE(help.ListResults->item(1)->text(), QStringLiteral("A worked study: who survived the Titanic?"));
  int widest = 0;
  for (int row = 0; row < help.ListResults->count(); ++row) {
    QCOMPARE(help.ListResults->item(row)->data(Qt::UserRole).toString(), pages[row]);
    widest = std::max(widest,
                      help.ListResults->fontMetrics().horizontalAdvance(help.ListResults->item(row)->text()));
  }
  QVERIFY2(help.ListResults->viewport()->width() >= widest,
           qPrintable(QStringLiteral("%1 < %2").arg(help.ListResults->viewport()->width()).arg(widest)));

  // The page shown is the one highlighted, however it was opened.
  help.ShowPage(QStringLiteral("degree.md"));
  QVERIFY(help.ListResults->currentItem());
  QCOMPARE(help.ListResults->currentItem()->data(Qt::UserRole).toString(), QStringLiteral("degree.md"));
  help.Browser->setSource(QUrl(QStringLiteral("residuals.md")), QTextDocument::MarkdownResource);
  QCOMPARE(help.ListResults->currentItem()->data(Qt::UserRole).toString(), QStringLiteral("residuals.md"));
  QCOMPARE(help.ListResults->selectedItems().size(), 1);

  // Esc closes the guide, from the page as from the list.
  help.Browser->setFocus();
  QTest::keyClick(help.Browser, Qt::Key_Escape);
  QVERIFY(!help.isVisible());
}

void HelpWindowTest::searchIgnoresTheSpacing() {
  // A caption as a window writes it, with its double blanks, a tab or a line
  // end, finds the page that writes it with single blanks; the page that holds
  // the whole phrase comes first.
  THelpWindow help;
  for (const QString& query : {QStringLiteral("Al  Nivel 0.05  :"), QStringLiteral("al nivel\t0.05"),
                               QStringLiteral("  Valores   Esperados\n<  5 ")}) {
    help.Search(query);
    QVERIFY2(help.ListResults->count() >= 1, qPrintable(query));
    QCOMPARE(help.ListResults->item(0)->data(Qt::UserRole).toString(), QStringLiteral("chi-square-test.md"));
  }
  // A caption split over two lines of a page's source is found too.
  help.Search(QStringLiteral("Cardinal  Of  Group"));
  QStringList found;
  for (int row = 0; row < help.ListResults->count(); ++row)
    found << help.ListResults->item(row)->data(Qt::UserRole).toString();
  QVERIFY2(found.contains(QStringLiteral("group-description.md")), qPrintable(found.join(u',')));
  QVERIFY(found.contains(QStringLiteral("description-window.md")));
}

void HelpWindowTest::helpButtonsAndF1AskForTheirPage() {
  vorn::Session session;
  ScriptedPrompts prompts;
  auto windows = CreateWindows(session, prompts);
  ShowHelpTopic(prompts, nullptr, 59);
  QCOMPARE(prompts.helpPages.back(), QStringLiteral("contingency-tables.md"));

  windows->FormKalimor->show();
  QVERIFY(QTest::qWaitForWindowExposed(windows->FormKalimor.get()));
  QTest::keyClick(windows->FormKalimor->BitBtn1, Qt::Key_F1);
  QCOMPARE(prompts.helpPages.back(), QStringLiteral("main-window.md"));
  TFormNodara& graph = *windows->FormNodara;
  graph.show();
  QVERIFY(QTest::qWaitForWindowExposed(&graph));
  QTest::keyClick(graph.Edit5, Qt::Key_F1);
  QCOMPARE(prompts.helpPages.back(), QStringLiteral("graph-window.md"));
  QCOMPARE(prompts.helpPages.size(), size_t{3});  // one page per press
}

QTEST_MAIN(HelpWindowTest)
#include "HelpWindowTest.moc"
