// The line blocks under the mesh readers: a text cut into blocks at line
// ends, a file read in blocks of whole lines on the worker threads, and a
// named pipe read through and handed out in the same blocks.

#include "ruvoLineBlocks.h"
#include "ruvoMeshReaderBlocksTestSupport.h"
#include "ruvoMeshTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

using namespace ruvoMeshBlocksTest;
using ruvoMeshTest::TempFolder;
using ruvoMeshTest::WriteText;

namespace {

// 3000 short lines, every hundredth longer than a block of 4096 bytes.
std::string ManyLines()
{
  std::string many;
  for (int n = 0; n < 3000; ++n) {
    many += std::to_string(n) + (n % 100 == 0 ? std::string(5000, ' ') : "") + " 1 2\n";
  }
  return many;
}

} // namespace

TEST(MeshReaderBlocks, CutsEndAtLineEndsAndWindowsHoldTheWholeFile)
{
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const std::string text =
    "a\n\nlonger line here\n" + std::string(300, 'x') + "\nlast, no line feed";
  ASSERT_TRUE(WriteText(folder.File("lines.txt"), text));
  for (const size_t size : { 1, 2, 5, 64, 1000 }) {
    SCOPED_TRACE(size);
    BlocksScope scope(2, size);
    const std::vector<ruvoLineBlocks::Block> blocks =
      ruvoLineBlocks::Cut(text.data(), text.data() + text.size());
    std::string joined;
    for (const ruvoLineBlocks::Block& block : blocks) {
      ASSERT_LT(block.Begin, block.End);
      EXPECT_TRUE(block.End == text.data() + text.size() || block.End[-1] == '\n');
      EXPECT_TRUE(block.End == text.data() + text.size() ||
                  static_cast<size_t>(block.End - block.Begin) <
                    size + 1 + std::string(300, 'x').size());
      joined.append(block.Begin, block.End);
    }
    EXPECT_EQ(joined, text);
    EXPECT_EQ(blocks.size() > 1, size < text.size());

    ruvoLineBlocks::Reader reader;
    ASSERT_TRUE(reader.Open(folder.File("lines.txt")));
    const char* begin = nullptr;
    const char* end = nullptr;
    joined.clear();
    while (reader.Next(begin, end)) {
      EXPECT_TRUE(end[-1] == '\n' || joined.size() + (end - begin) == text.size());
      joined.append(begin, end);
    }
    EXPECT_FALSE(reader.Failed());
    EXPECT_EQ(joined, text);
  }
}

// A file read in blocks is handed out in whole lines, every line in the
// block it starts in, its last line with or without a line feed, also
// where lines are longer than blocks.
TEST(MeshReaderBlocks, FilesReadInBlocksGiveEveryLineInTheBlockItStartsIn)
{
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const std::string many = ManyLines();
  const std::string texts[] = {
    "", "\n", "1 2 3", "a\nb\n", "a\r\n\r\nlast without feed", many, many + "end",
  };
  for (const size_t size : { 1, 7, 4096 }) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(std::to_string(size) + " bytes a block, " + std::to_string(text.size()) +
                   " bytes");
      ASSERT_TRUE(WriteText(folder.File("lines.txt"), text));
      for (const int threads : { 1, 4 }) {
        BlocksScope scope(threads, size);
        ruvoLineBlocks::BlockFile file;
        ASSERT_TRUE(file.Open(folder.File("lines.txt")));
        ASSERT_EQ(file.GetNumberOfBlocks(), (text.size() + size - 1) / size);
        std::vector<std::string> blocks(file.GetNumberOfBlocks());
        size_t failed = 0;
        ASSERT_TRUE(file.ForEach(
          [&](size_t b, const char* begin, const char* end) { blocks[b].assign(begin, end); },
          failed));
        std::string joined;
        for (size_t b = 0; b < blocks.size(); ++b) {
          const std::string& block = blocks[b];
          if (!block.empty()) {
            // Its first line starts in it, its last line ends in a line
            // feed or the file, and no line but its first starts after it.
            EXPECT_TRUE(joined.empty() || joined.back() == '\n');
            EXPECT_GE(joined.size(), b * size);
            EXPECT_LT(joined.size(), (b + 1) * size);
            EXPECT_TRUE(block.back() == '\n' || joined.size() + block.size() == text.size());
            const size_t inner =
              block.size() >= 2 ? block.rfind('\n', block.size() - 2) : std::string::npos;
            EXPECT_LT(joined.size() + (inner == std::string::npos ? 0 : inner + 1), (b + 1) * size);
          }
          joined += block;
        }
        EXPECT_EQ(joined, text);
      }
    }
  }
  ruvoLineBlocks::BlockFile absent;
  EXPECT_FALSE(absent.Open(folder.File("absent.txt")));
  EXPECT_FALSE(absent.Open(folder.Path()));
}

// A file that is not regular (a named pipe) is read through when opened
// and handed out in blocks of whole lines, in order, one block at a time
// or all on the worker threads; a folder opens but fails its reading.
TEST(MeshReaderBlocks, PipesReadThroughGiveTheirLinesInBlocks)
{
  TempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const std::string many = ManyLines();
  const std::string path = folder.File("pipe");
  for (const std::string& text : { std::string(), std::string("1 2 3"), many, many + "end" }) {
    for (const Setting& s : { Setting{ 1, 0 }, Setting{ 4, 7 } }) {
      SCOPED_TRACE(std::to_string(s.Threads) + " threads, " + std::to_string(text.size()) +
                   " bytes");
      BlocksScope scope(s.Threads, s.BlockSize);
      Pipes pipe;
      ASSERT_TRUE(pipe.Put(path, text));
      ruvoLineBlocks::BlockFile file;
      ASSERT_TRUE(file.OpenOrRead(path));
      pipe.Finish();
      std::vector<std::string> blocks(file.GetNumberOfBlocks());
      size_t failed = 0;
      ASSERT_TRUE(file.ForEach(
        [&](size_t b, const char* begin, const char* end) { blocks[b].assign(begin, end); },
        failed));
      std::string joined, inOrder;
      for (size_t b = 0; b < blocks.size(); ++b) {
        EXPECT_FALSE(blocks[b].empty());
        EXPECT_TRUE(blocks[b].back() == '\n' || b + 1 == blocks.size());
        joined += blocks[b];
        ASSERT_TRUE(file.ReadBlock(
          b, [&](const char* begin, const char* end) { inOrder.append(begin, end); }));
      }
      EXPECT_EQ(joined, text);
      EXPECT_EQ(inOrder, text);
      ::unlink(path.c_str());
    }
  }
  ruvoLineBlocks::BlockFile directory;
  ASSERT_TRUE(directory.OpenOrRead(folder.Path()));
  size_t failed = 1;
  EXPECT_FALSE(directory.ForEach([](size_t, const char*, const char*) {}, failed));
  EXPECT_EQ(failed, 0u);
  EXPECT_FALSE(directory.OpenOrRead(folder.File("absent.txt")));
}
