/*
 * Lists a fresh temporary folder and compares the exact result, then checks that failed listings
 * leave the caller's vector alone.
 */
#include "ruvoFolderListing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <stdlib.h>

namespace fs = std::filesystem;

TEST(ruvoFolderListing, ListsEveryNameSortedAndAppends)
{
  // mkdtemp writes the final name over the X characters, so this must be a writable array.
  char pattern[] = "/tmp/ruvoListingXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path root = pattern;
  // Created out of order; the listing must not depend on it.
  for (const char* name : { "zeta",
                            "Alpha",
                            "beta",
                            "\x7f"
                            "del",
                            "-dash" }) {
    // The unnamed stream is closed at the end of the statement, so the file is complete before the
    // listing.
    std::ofstream(root / name) << "x";
  }
  std::vector<std::string> names{ "earlier" };
  ASSERT_TRUE(ruvoFolderListing::List(root.c_str(), names));
  // Names sort by byte value: '-' is 45, '.' 46, 'A' 65, 'b' 98 and 0x7f 127. The earlier entry
  // stays in front, so only the added names are sorted.
  EXPECT_EQ(names,
            (std::vector<std::string>{ "earlier",
                                       "-dash",
                                       ".",
                                       "..",
                                       "Alpha",
                                       "beta",
                                       "zeta",
                                       "\x7f"
                                       "del" }));

  std::vector<std::string> untouched{ "kept" };
  EXPECT_FALSE(ruvoFolderListing::List((root / "missing").c_str(), untouched));
  // This path exists but is a regular file.
  EXPECT_FALSE(ruvoFolderListing::List((root / "zeta").c_str(), untouched));
  EXPECT_FALSE(ruvoFolderListing::List(nullptr, untouched));
  EXPECT_EQ(untouched, std::vector<std::string>{ "kept" });
  fs::remove_all(root);
}
