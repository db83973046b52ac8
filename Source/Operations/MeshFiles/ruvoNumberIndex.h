#ifndef ruvoNumberIndex_h
#define ruvoNumberIndex_h

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Position of each number (node or element number) in a list, and the first
// number that repeats an earlier one: a direct table when the numbers are
// dense, else a sorted list. The first position of a number that repeats is
// kept. The readers use it to look numbers up and to find a number defined
// twice.
class ruvoNumberIndex
{
public:
  explicit ruvoNumberIndex(const std::vector<int>& numbers)
    : ruvoNumberIndex(numbers.data(), numbers.size())
  {
  }
  ruvoNumberIndex(const int* numbers, std::size_t count)
  {
    if (count == 0) {
      return;
    }
    const auto range = std::minmax_element(numbers, numbers + count);
    m_Min = *range.first;
    const int64_t span = static_cast<int64_t>(*range.second) - m_Min + 1;
    if (span <= 4 * static_cast<int64_t>(count) + 1024) {
      m_Table.assign(static_cast<std::size_t>(span), -1);
      for (std::size_t i = 0; i < count; ++i) {
        int& slot = m_Table[static_cast<std::size_t>(static_cast<int64_t>(numbers[i]) - m_Min)];
        if (slot < 0) {
          slot = static_cast<int>(i);
        } else if (m_Repeat < 0) {
          m_Repeat = static_cast<int>(i);
        }
      }
      m_Direct = true;
      return;
    }
    m_Sorted.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      m_Sorted.emplace_back(numbers[i], static_cast<int>(i));
    }
    std::sort(m_Sorted.begin(), m_Sorted.end());
    for (std::size_t i = 1; i < m_Sorted.size(); ++i) {
      if (m_Sorted[i].first == m_Sorted[i - 1].first &&
          (m_Repeat < 0 || m_Sorted[i].second < m_Repeat)) {
        m_Repeat = m_Sorted[i].second;
      }
    }
  }
  // The first position of `number`, or -1.
  int Find(int number) const
  {
    if (m_Direct) {
      const int64_t at = static_cast<int64_t>(number) - m_Min;
      return at >= 0 && at < static_cast<int64_t>(m_Table.size())
               ? m_Table[static_cast<std::size_t>(at)]
               : -1;
    }
    const auto it = std::lower_bound(m_Sorted.begin(), m_Sorted.end(), std::make_pair(number, -1));
    return it != m_Sorted.end() && it->first == number ? it->second : -1;
  }
  // Position of the first number that repeats an earlier one, or -1.
  int Repeat() const { return m_Repeat; }

private:
  bool m_Direct = false;
  int64_t m_Min = 0;
  std::vector<int> m_Table;
  std::vector<std::pair<int, int>> m_Sorted;
  int m_Repeat = -1;
};

#endif
