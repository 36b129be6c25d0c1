/*
 * Runs DOT text through RenderDot and GraphRender and looks at the picture file left on disk.
 * RenderDot has written the picture when it returns, or throws, while GraphRender works in the
 * background and is followed with Poll and Cancel. Where drawing fails or is cancelled, a file
 * filled with the word former beforehand shows that the earlier picture is untouched.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "TempDirTest.h"
#include "core/Errors.h"
#include "graph/Render.h"

namespace vorn {
namespace {

class RenderTest : public TempDirTest {};

TEST_F(RenderTest, DrawsASmallGraphAsGif) {
  const std::string out = PathOf("small.gif");
  // A leftover file would otherwise let the check below pass without a drawing.
  std::remove(out.c_str());
  RenderDot("Graph G  { \"(A = 1)\" --  \"(B = S\xC3\xA3o)\"}", "gif", out);
  EXPECT_EQ(ReadBytes(out).substr(0, 4), "GIF8");
}

TEST_F(RenderTest, AFailureKeepsTheFormerPictureAndSaysWhy) {
  const std::string out = PathOf("kept.gif");
  WriteBytes(out, "former");
  try {
    RenderDot("Graph G { this is not dot", "gif", out);
    FAIL() << "bad DOT was drawn";
  } catch (const VornError& e) {
    EXPECT_THAT(std::string(e.what()), ::testing::HasSubstr("syntax error"));
  }
  EXPECT_EQ(ReadBytes(out), "former");
}

TEST_F(RenderTest, NoTextIsNothingToDrawAndKeepsTheFormerPicture) {
  const std::string out = PathOf("image.gif");
  WriteBytes(out, "former");
  for (const char* text : {"", " \n"}) {
    try {
      RenderDot(text, "gif", out);
      // Unlike FAIL, this does not leave the test, so the file check and the next text still run.
      ADD_FAILURE() << "an empty text was drawn";
    } catch (const VornError& e) {
      EXPECT_THAT(std::string(e.what()), ::testing::HasSubstr("nothing to draw yet"));
    }
    EXPECT_EQ(ReadBytes(out), "former");
  }
}

TEST_F(RenderTest, ThePictureGoesThroughALinkToItsTarget) {
  WriteBytes(PathOf("real.gif"), "former");
  std::filesystem::create_symlink("real.gif", dir_ / "link.gif");
  RenderDot("Graph G { a -- b }", "gif", PathOf("link.gif"));
  // Renaming a new file over link.gif would replace the link itself and leave real.gif unchanged;
  // the two checks exclude that.
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.gif"));
  EXPECT_EQ(ReadBytes(PathOf("real.gif")).substr(0, 4), "GIF8");
}

TEST(PictureFormatTest, TheExtensionNamesTheFormatOrIsRefused) {
  const struct {
    const char* path;
    const char* format;
  } known[] = {{"a.gif", "gif"}, {"dir.v2/A.PNG", "png"}, {"x.jpeg", "jpg"},
               {"x.bmp", "bmp"}, {"x.svg", "svg"},        {"x.pdf", "pdf"}};
  for (const auto& c : known) EXPECT_EQ(PictureFormatOf(c.path), c.format) << c.path;
  // Only a dot in the last path component counts, so dir.png/picture has no extension, and x. has
  // an empty one.
  for (const char* refused : {"x.doc", "picture", "dir.png/picture", "x."}) {
    try {
      PictureFormatOf(refused);
      ADD_FAILURE() << refused << " was taken";
    } catch (const VornError& e) {
      EXPECT_THAT(std::string(e.what()), ::testing::HasSubstr(refused));
      EXPECT_THAT(std::string(e.what()), ::testing::HasSubstr("gif, png"));
    }
  }
}

TEST_F(RenderTest, ACancelledRenderStopsAtOnceAndKeepsTheFormerPicture) {
  // A dense graph that takes dot far longer than the test waits.
  std::string dot = "Graph G { ";
  // Each node is joined to every third later one, which makes 26733 edges among 400 nodes.
  for (int a = 0; a < 400; ++a)
    for (int b = a + 1; b < 400; b += 3) dot += "n" + std::to_string(a) + " -- n" + std::to_string(b) + " ";
  dot += "}";
  const std::string out = PathOf("cancelled.gif");
  WriteBytes(out, "former");
  GraphRender render(dot, "gif", out);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // A render that had already finished would leave nothing to cancel, so the test stops here.
  ASSERT_EQ(render.Poll(), GraphRender::State::Running);
  const auto start = std::chrono::steady_clock::now();
  render.Cancel();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(render.Poll(), GraphRender::State::Cancelled);
  EXPECT_EQ(ReadBytes(out), "former");
}

}  // namespace
}  // namespace vorn
