// Where the program's help answers: the page of the user guide (docs/help)
// for each help topic number the windows ask for, and for each window.
//
// The pages are Markdown files, named here without their folder; the help
// window shows them and the repository holds them as the user guide.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vorn {

inline constexpr const char* kHelpIndexPage = "index.md";

struct HelpTopic {
  int Number;
  const char* Page;
};
// The numbered topics of the program's help buttons.
std::span<const HelpTopic> HelpTopics();
// The page of a topic number; the index for a number no button asks for.
std::string HelpPageForTopic(int topic);
// The workbench's support text has topics of its own.
std::string HelpPageForSupportTopic(int topic);

struct WindowHelp {
  const char* Window;  // the window's object name
  const char* Page;
};
// The page that describes each window (F1, help buttons without a topic).
std::span<const WindowHelp> WindowHelpPages();
// The page of the window with this object name; the index for any other.
std::string HelpPageForWindow(std::string_view objectName);

}  // namespace vorn
