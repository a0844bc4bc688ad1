/*
 * Turns the text lines of a message into one screen table. CharsetKludge passes them in order to
 * CharsetOf, which has NameIn cut out the set name and CharsetNamed look it up, and stops at the
 * first that yields a page. NameIn returns a view into the line it is given, so the name lives no
 * longer than that text.
 */
#include "message/charset_kludge.h"

#include <string>

#include "core/text.h"

namespace zephanor::message {

namespace {

using screen::CodePage;

struct Named {
  std::string_view name;  // upper case
  CodePage page;
};

constexpr Named kCharsets[] = {
    {"CP437", CodePage::Cp437},   {"IBMPC", CodePage::Cp437},    {"CP850", CodePage::Cp850},
    {"CP852", CodePage::Cp852},   {"CP865", CodePage::Cp865},    {"CP866", CodePage::Cp866},
    {"+7_FIDO", CodePage::Cp866}, {"LATIN-1", CodePage::Latin1},
};

constexpr std::string_view kKludges[] = {"CHRS:", "CHARSET:"};

bool Blank(char c) { return c == ' ' || c == '\t'; }

// The name a CHRS or CHARSET kludge line gives; "" for any other line.
std::string_view NameIn(std::string_view line) {
  if (line.empty() || (line[0] != '\x01' && line[0] != '@')) return {};
  line.remove_prefix(1);
  for (std::string_view kludge : kKludges) {
    // The colon belongs to the compared text, so "CHRSX: CP866" matches neither kludge.
    if (!core::BeginsWithFolded(line, kludge)) continue;
    std::size_t at = kludge.size();
    while (at < line.size() && Blank(line[at])) ++at;
    // With "CHRS: CP866 2" the name runs from 6 to 11, which leaves the level out.
    std::size_t end = at;
    while (end < line.size() && !Blank(line[end])) ++end;
    return line.substr(at, end - at);
  }
  return {};
}

}  // namespace

std::optional<CodePage> CharsetNamed(std::string_view name) {
  for (const Named& n : kCharsets) {
    if (core::EqualFolded(name, n.name)) return n.page;
  }
  return std::nullopt;
}

std::optional<CodePage> CharsetOf(std::string_view line) {
  const std::string_view name = NameIn(line);
  if (name.empty()) return std::nullopt;
  return CharsetNamed(name);
}

CodePage CharsetKludge(const MessageLines& lines) {
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (const auto page = CharsetOf(lines[i])) return *page;
  }
  return CodePage::Screen;
}

}  // namespace zephanor::message
