#ifndef ruvoAbaqusKeyword_h
#define ruvoAbaqusKeyword_h

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A keyword line of an Abaqus input file: the keyword without white space
// ("*SOLIDSECTION") and its parameters by name ("ELSET" = "EALL"), names
// and values without white space outside double quotes. The text is taken
// as the line reader delivers it (upper-cased), a continued keyword line
// joined into one.
class ruvoAbaqusKeyword
{
public:
  // Reads the keyword and the parameters of `text`; a parameter without
  // "=" has an empty value, a field without a name is passed over.
  void Parse(std::string_view text);

  const std::string& GetName() const { return m_Name; }
  // Whether parameter `name` is given.
  bool Has(const char* name) const;
  // The value of parameter `name`; false when it is absent.
  bool Get(const char* name, std::string& value) const;

private:
  std::string m_Name;
  std::vector<std::pair<std::string, std::string>> m_Parameters;
};

#endif
