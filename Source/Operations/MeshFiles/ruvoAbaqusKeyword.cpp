/*
 * Breaks a joined keyword line into a name and a list of parameters in line order, which Has and
 * Get search by exact name; each Parse replaces what the last one held.
 */
#include "ruvoAbaqusKeyword.h"

#include "ruvoAbaqusFields.h"

void ruvoAbaqusKeyword::Parse(std::string_view text)
{
  std::vector<std::string_view> fields;
  ruvoAbaqusFields::SplitFields(text, fields);
  m_Name = ruvoAbaqusFields::Compact(fields[0]);
  m_Parameters.clear();
  for (size_t i = 1; i < fields.size(); ++i) {
    const std::string_view field = fields[i];
    // The first '=' divides the field, so later ones stay in the value.
    const size_t eq = field.find('=');
    std::string name =
      ruvoAbaqusFields::Compact(eq == std::string_view::npos ? field : field.substr(0, eq));
    if (name.empty()) {
      continue;
    }
    std::string value = eq == std::string_view::npos
                          ? std::string()
                          : ruvoAbaqusFields::Compact(field.substr(eq + 1));
    m_Parameters.emplace_back(std::move(name), std::move(value));
  }
}

bool ruvoAbaqusKeyword::Has(const char* name) const
{
  for (const auto& p : m_Parameters) {
    if (p.first == name) {
      return true;
    }
  }
  return false;
}

bool ruvoAbaqusKeyword::Get(const char* name, std::string& value) const
{
  // A parameter given twice is stored twice, and the first one is returned.
  for (const auto& p : m_Parameters) {
    if (p.first == name) {
      value = p.second;
      return true;
    }
  }
  return false;
}
